// Mode --ano: its pipeline (--ano AAAA).
#pragma once

#include "status/limits.h"
#include "status/modes.h"

#include <string>

// The sheet or CSV on stdout, or the picture written to arquivo; livro: the
// day book's place.
int ano(const char *ano, Saida saida, const char *arquivo, const Limites &lim,
        const std::string &livro);
