// Presentation: the facts as Prometheus metrics, in a file replaced whole or
// on standard output.
#pragma once

#include "record/record.h"
#include "status/problems.h"

#include <string>

// Where the metrics go: the file named on the command line (empty: standard
// output) and the temporary file beside it that becomes it.
struct SaidaPrometheus {
  std::string destino;
  ArquivoNovo novo;
};

// Creates the temporary file beside arquivo (nullptr: standard output) into
// *saida; false, after saying why, when it cannot.
bool abrePrometheus(const char *arquivo, SaidaPrometheus *saida);
// Writes the metrics of the facts read with the configuration c and puts the
// file in place; prometheusSemBanco does so with vkr_up 0 alone. Both return
// the exit status: 0 written, 2 not.
int prometheus(SaidaPrometheus &saida, const Fatos &f, const Configuracao &c, const Limites &lim);
int prometheusSemBanco(SaidaPrometheus &saida);
