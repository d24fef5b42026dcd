// Rules: what the facts mean, every problem with its severity, for the report,
// the check and the metrics.
#pragma once

#include "status/facts.h"

#include <string>
#include <vector>

// A note is a fact worth knowing with nothing to mend: it leaves the check OK.
enum Gravidade { NOTA = 0, AVISO = 1, CRITICO = 2 };
enum Secao { S_CONFIG, S_PENDENCIAS, S_REGISTROS, S_LISTAS, S_PISTAS, S_ARQUIVOS, S_SAUDE,
             S_RELOGIO, S_BANCO };

struct Problema {
  Gravidade gravidade;
  Secao secao;
  std::string texto;
};

// Every problem the facts show, worst first.
std::vector<Problema> problemas(const Fatos &f, const Configuracao &c, const Limites &lim);

// The lag ranges of a warning and of a critical state, in minutes, for a
// period of T minutes: the options given, or the defaults, the warning always
// below the critical.
Limiar limiarAtrasoAviso(const Limites &lim, int T);
Limiar limiarAtrasoCritico(const Limites &lim, int T);

// A threshold in minutes as the problems name it: "limite 1 h 00 min" for a
// plain upper bound, the range itself otherwise ("faixa @20:40 min").
std::string limite(const Limiar &min);
