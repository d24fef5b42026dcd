// Reading: the day reader, one day's passages from the database in the order
// the program counted them, each classified once by the program's own rules
// into the day's summary.
#pragma once

#include "engine/engine.h"
#include "status/config_value.h"
#include "status/day_summary.h"
#include "status/limits.h"

#include <functional>
#include <string>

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

// The condition on DATAHORA of dia's passages.
std::string condicaoDoDia(const std::string &dia);

// Whether leDia reads a day of passagens in the engine motor (ENGINE of
// information_schema.TABLES) from one snapshot: only InnoDB keeps one.
bool leituraConsistente(const std::string &motor);
