// Day reader: one day's passages in the order the program counted them, each
// classified once by the program's own rules, and where a run takes its ended
// days from (the day book, else the database).
#pragma once

#include "engine/engine.h"
#include "status/book.h"
#include "status/config_value.h"
#include "status/health.h"

#include <ctime>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

// One passage of a day as the reader hands it on.
struct PassagemDia {
  bool contada;      // the program counts it; then p holds its classification
  PassagemContada p;
  int hora, minuto;  // of DATAHORA
};

// Reads every passage of dia (consol 0 and 1) with the (consol, DATAHORA)
// index named indice (empty: none), from one snapshot where the table's engine
// keeps one, takes each into *resumo (its intervals of c.T minutes) and hands
// it to cada when given.
void leDia(const std::string &dia, const Configuracao &c, const std::string &indice,
           const Limites &lim, ResumoDia *resumo,
           const std::function<void(const PassagemDia &)> &cada = nullptr);

// Whether leDia reads a day of passagens in the engine motor (ENGINE of
// information_schema.TABLES) from one snapshot: only InnoDB keeps one.
bool leituraConsistente(const std::string &motor);

// Where a run takes ended days from: the day book, else the database.
struct FonteDias {
  std::string indice;  // the (consol, DATAHORA) index, empty when none
  time_t agora;
  const Configuracao *config;
  const Limites *lim;
  Livro livro;
  bool gravavel;       // the run may keep days in the book
  // Days the book lacks are read from the database: every one the run needs
  // (todos: the report, the traffic view), or only those in lerDoBanco (a
  // monitoring run's bounded share); any other is missing.
  bool todos;
  std::set<std::string> lerDoBanco;
  // The run's step that keeps a final day read whole, called as soon as it is
  // read so that an interrupted run loses nothing it finished; may be empty.
  std::function<void(const ResumoDia &)> guarda;
};
// The source at agora of the book at lugar for the key of c and lim, every
// final day read whole kept in it at once; indice as above. Days the book
// lacks are read as todos says.
FonteDias fonteDosDias(const Configuracao &c, const Limites &lim, const std::string &lugar,
                       const std::string &indice, time_t agora, bool todos);

// The summary of dia: from the day book when it holds it, otherwise read from
// the database when the source may (a final day is then handed to guarda).
// False, with *r empty, when it is missing.
bool resumoDoDia(const FonteDias &f, const std::string &dia, ResumoDia *r);

// The figures of a day that the volume rule and the database's growth need.
struct TotaisDia {
  long long linhas;                // rows, any lane
  long long contadas[MAX_PISTAS];  // counted passages per lane
  SemanaDia horas;                 // what the gap rule takes of it as an earlier week
};
// Those of the days of dias that the source has: from the book's summaries,
// from whole reads of the days it would keep, and for a source of every day the
// rest in one count grouped by the server. A missing day is left out.
std::map<std::string, TotaisDia> totaisDosDias(const FonteDias &f,
                                               const std::vector<std::string> &dias);
TotaisDia totaisDe(const ResumoDia &r);
// The volume rule's weeks of s's day (the same weekday 1 to 4 weeks before it)
// from totais: their counted passages, and how many totais lacks; and the
// same weeks' days for the gap rule.
void semanasAntes(const std::map<std::string, TotaisDia> &totais, SaudeDia *s);
