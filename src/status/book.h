// Reading: the day book, each ended day's summary, made once and read many
// times, one plain text file a day. A summary holds facts, not verdicts, so
// that every run judges them with its own thresholds. Each key (the
// configuration and the limits a summary depends on) has a folder of its own
// under the book's place, so that runs with different options never remake each
// other's days.
#pragma once

#include "status/config_value.h"
#include "status/health.h"

#include <ctime>
#include <string>

// A key in use is never pruned; one that no run has read or written for this
// long is removed, days and folder, by the run that keeps the book.
constexpr int DIAS_SEM_USO_LIVRO = 60;

// One key's book: its folder under the book's place.
struct Livro {
  std::string lugar; // the place, ending in "/"
  std::string chave;
  std::string pasta; // lugar + "chave-" + the key's hash + "/"
  int pistas, T;     // the lanes and period its days are written and read with
};
// The book of the key of c and lim at lugar.
Livro livroDe(const std::string &lugar, const Configuracao &c, const Limites &lim);

// What a summary made now depends on: the counting configuration c, the
// limits that shape it and the format's version.
std::string chaveDoLivro(const Configuracao &c, const Limites &lim);

// The text of r's file: pistas lanes, its intervals those of r.T.
std::string textoDoLivro(const ResumoDia &r, const std::string &chave, int pistas);
// Reads a file's text into *r (untouched on false) for a counter of pistas lanes
// and period T. Only a text that textoDoLivro would write back byte for byte, and
// whose counts agree with each other as the day reader makes them, is taken: a
// damaged file is remade, never believed.
bool analisaLivro(const std::string &texto, const std::string &dia, const std::string &chave,
                  int pistas, int T, ResumoDia *r);

// dia's summary, when the book holds one with its key. Reads only.
bool leDoLivro(const Livro &l, const std::string &dia, ResumoDia *r);
// Whether this user may keep days in the book's place. A place another account
// can write is refused, and said once a run on standard error: that account
// could put links where the days are written.
bool livroGravavel(const Livro &l);
// Keeps r in the book. False, saying nothing, when it cannot be written: a run
// as another user still reads the book.
bool guardaNoLivro(const Livro &l, const ResumoDia &r);
// Marks the key as in use at agora (at most once a day) and then removes the
// keys unused for DIAS_SEM_USO_LIVRO days, with their days. Only where the
// place can be written; a link in it is never followed.
void cuidaDoLivro(const Livro &l, time_t agora);
