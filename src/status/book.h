// The day book: each ended day's summary, made once and read many times, one
// plain text file a day. A summary holds facts, not verdicts, so that every run
// judges them with its own thresholds.
#pragma once

#include "status/health.h"

#include <ctime>
#include <string>

// The book's place: the build's default, or the one --livro named (not empty).
void usaLivro(const std::string &dir);
// A day is final, and may enter the book, once it ended this long ago: its last
// passages have then reached the database.
constexpr int MARGEM_FINAL_S = 15 * 60;
bool diaFinal(const std::string &dia, time_t agora);
// What a summary made now depends on: the counting configuration in force, the
// limits that shape it and the format's version.
std::string chaveDoLivro(const Limites &lim);
// The text of r's file: pistas lanes, its intervals those of r.T.
std::string textoDoLivro(const ResumoDia &r, const std::string &chave, int pistas);
// Reads a file's text into *r (untouched on false) for a counter of pistas lanes
// and period T. Only a text that textoDoLivro would write back byte for byte, and
// whose counts agree with each other as the day reader makes them, is taken: a
// damaged file is remade, never believed.
bool analisaLivro(const std::string &texto, const std::string &dia, const std::string &chave,
                  int pistas, int T, ResumoDia *r);
// dia's summary, when the book holds one with this key.
bool leDoLivro(const std::string &dia, const std::string &chave, ResumoDia *r);
// Keeps r in the book. False, saying nothing, when the place cannot be written:
// a run as another user still reads the book.
bool gravaNoLivro(const ResumoDia &r, const std::string &chave);
