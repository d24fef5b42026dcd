// Presentation: the monitoring check's one line.
#pragma once

#include "status/problems.h"

// What one check judges: everything, only the judged day's lane states (the
// day health), or everything but them, so that a monitoring server can keep
// the day health, which holds for a whole day, as a service of its own.
enum Escopo { ESCOPO_TUDO, ESCOPO_SO_SAUDE, ESCOPO_SEM_SAUDE };

// Prints the line of the facts read with the configuration c; returns the
// plugin status: 0 OK, 1 WARNING, 2 CRITICAL.
int imprimeVerificacao(const Fatos &f, const Configuracao &c, const Limites &lim,
                       Escopo escopo = ESCOPO_TUDO);
