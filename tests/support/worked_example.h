// The worked example of a consolidation record: identifier 37, two lanes, the
// interval of 6 December 2026 21:45 with a period of 15 minutes, and the counts
// that give it.
#pragma once

#include "cycle/state.h"

inline const char *const WORKED_EXAMPLE =
    "#0001#0037#06/12/2026#21:45:00#15"
    "|00#0014,0003,0000,0000,0001,0000,0000,0000,0000,0002#0000,0002,0006,0009,0002,0001,0000,"
    "0000,0000,0000#0078#0005#0001#0000"
    "|01#0009,0001,0000,0000,0000,0000,0000,0000,0000,0000#0000,0000,0001,0004,0004,0001,0000,"
    "0000,0000,0000#0092#0004#0000#0000#";

// Resets the process-wide state, then sets the worked example's counted interval.
inline void loadWorkedExample() {
  resetState();
  nrMsg = 1;
  idVK = 37;
  g_day = 6, g_month = 12, g_year = 26, g_hour = 21, g_min = 45;
  TimeAmostra = 15;
  nr_pistas = 2;
  const int cat0[10] = {14, 3, 0, 0, 1, 0, 0, 0, 0, 2}, vel0[10] = {0, 2, 6, 9, 2, 1};
  const int cat1[10] = {9, 1}, vel1[10] = {0, 0, 1, 4, 4, 1};
  for (int k = 0; k < 10; ++k) {
    categorias[0][k] = cat0[k], velocidades[0][k] = vel0[k];
    categorias[1][k] = cat1[k], velocidades[1][k] = vel1[k];
  }
  velocMedia[0] = 78, comprMedio[0] = 5, gapMedio[0] = 1;
  velocMedia[1] = 92, comprMedio[1] = 4, gapMedio[1] = 0;
}
