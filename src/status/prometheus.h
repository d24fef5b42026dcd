// Presentation: the facts as Prometheus metrics, in a file replaced whole or
// on standard output.
#pragma once

#include "status/problems.h"

#include <string>

// Where the metrics go: the file named on the command line (empty: standard
// output), replaced whole through a temporary file beside it (so that the
// rename stays on its file system; node_exporter reads only names ending in
// ".prom").
struct SaidaPrometheus {
  std::string destino;
};

// Sets arquivo (nullptr: standard output) as *saida's, once this user may
// write it; false, after saying why, when it may not.
bool abrePrometheus(const char *arquivo, SaidaPrometheus *saida);
// Writes the metrics of the facts read with the configuration c and puts the
// file in place; prometheusSemBanco does so with vkr_up 0 alone. Both return
// the exit status: 0 written, 2 not.
int prometheus(SaidaPrometheus &saida, const Fatos &f, const Configuracao &c, const Limites &lim);
int prometheusSemBanco(SaidaPrometheus &saida);
