// Reading: the day health of the judged day, from the day book where it can,
// and the board checks: the clock, the index, the database's disk.
#pragma once

#include "status/facts.h"

// The day health of f.diaPedido (the newest final day when empty) and the
// board checks; needs the clock and f.placa.indice.
void leSaude(Fatos &f, const Configuracao &c, const Limites &lim, const Leitura &o);
