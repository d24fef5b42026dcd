// The day reader: one day's passages in the order the program counted them,
// each classified once by the program's own rules, and where a run takes its
// ended days from (the day book, else the database).
#pragma once

#include "engine/engine.h"
#include "status/health.h"

#include <ctime>
#include <functional>
#include <map>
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
// keeps one, takes each into *resumo (its intervals of T minutes) and hands it
// to cada when given.
void leDia(const std::string &dia, int T, const std::string &indice, const Limites &lim,
           ResumoDia *resumo, const std::function<void(const PassagemDia &)> &cada = nullptr);

// Whether leDia reads a day of passagens in the engine motor (ENGINE of
// information_schema.TABLES) from one snapshot: only InnoDB keeps one.
bool leituraConsistente(const std::string &motor);

// Where a run takes ended days from.
struct FonteDias {
  std::string indice;  // the (consol, DATAHORA) index, empty when none
  time_t agora;
  const Limites *lim;
  int novos;           // days the run may still add to the book; -1: every one it reads
};

// The summary of dia: from the day book when it holds it, otherwise read from
// the database and, when dia is final, added to the book if the run may.
void resumoDoDia(FonteDias &f, const std::string &dia, ResumoDia *r);

// The figures of a day that the volume rule and the database's growth need.
struct TotaisDia {
  long long linhas;                // rows, any lane
  long long contadas[MAX_PISTAS];  // counted passages per lane
};
// Those of each day of dias: from the book's summaries, from full reads while the
// run may add days, the rest in one count grouped by the server.
std::map<std::string, TotaisDia> totaisDosDias(FonteDias &f, const std::vector<std::string> &dias);
TotaisDia totaisDe(const ResumoDia &r);

// The day judged by default: yesterday once it is final, else the day before.
std::string ultimoDiaFinal(time_t agora);
