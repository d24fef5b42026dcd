// Presentation: the monitoring check's one line.
#pragma once

#include "status/problems.h"

// Prints the line of the facts read with the configuration c; returns the
// plugin status: 0 OK, 1 WARNING, 2 CRITICAL.
int imprimeVerificacao(const Fatos &f, const Configuracao &c, const Limites &lim);
