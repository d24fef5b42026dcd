// Rules: what the facts mean, every problem with its severity, for the report,
// the check and the metrics.
#pragma once

#include "status/facts.h"

#include <string>
#include <vector>

enum Gravidade { AVISO = 1, CRITICO = 2 };
enum Secao { S_CONFIG, S_PENDENCIAS, S_REGISTROS, S_LISTAS, S_PISTAS, S_ARQUIVOS, S_SAUDE,
             S_RELOGIO, S_BANCO };

struct Problema {
  Gravidade gravidade;
  Secao secao;
  std::string texto;
};

// Every problem the facts show, worst first.
std::vector<Problema> problemas(const Fatos &f, const Configuracao &c, const Limites &lim);

// The lag range of a warning, in minutes, for a period of T minutes.
Limiar limiarAtrasoAviso(const Limites &lim, int T);
