// The day book: each ended day's summary, made once and read many times, one
// plain text file a day. A summary holds facts, not verdicts, so that every run
// judges them with its own thresholds.
#pragma once

#include "status/health.h"

#include <ctime>
#include <string>

// The book's place: the build's default, or the one --livro named (not empty).
void usaLivro(const std::string &dir);
// What a summary made now depends on: the counting configuration in force, the
// limits that shape it and the format's version.
std::string chaveDoLivro(const Limites &lim);
// dia's summary, when the book holds one with this key.
bool leDoLivro(const std::string &dia, const std::string &chave, ResumoDia *r);
// Keeps r in the book. False, saying nothing, when the place cannot be written:
// a run as another user still reads the book.
bool gravaNoLivro(const ResumoDia &r, const std::string &chave);
