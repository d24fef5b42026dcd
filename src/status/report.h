// Presentation: the report for a technician.
#pragma once

#include "status/problems.h"

// Prints the facts read with the configuration c and their problems.
void imprimeRelatorio(const Fatos &f, const Configuracao &c, const Limites &lim);
