/*
 * Defines the process-wide configuration and counting state shared by start-up, the readers and
 * each pass. resetState returns every variable here to zero.
 */
#include "cycle/state.h"

#include <cstring>

int idVK;
int nr_pistas;
int work_w_imgfile;
// startUp treats an entry of exactly 1 as an active camera on that lane.
int ipcamativa[MAX_PISTAS];
// Set by lePeriodo at start-up. A pass goes on only while it is nonzero and supported.
int TimeAmostra;
Faixa faixas[MAX_PISTAS];
Categoria categoria[MAX_CATEGORIAS];
int p_eixos;
int fator_me40, fator_40_60, fator_60_80, fator_80_100, fator_100_120, fator_120_140,
    fator_ma140;
int myTimeCons[MAX_TIME_CONS];
int DtAtual[6];
int data2[6];
int g_day, g_month, g_year, g_hour, g_min, g_sec;
int categorias[MAX_PISTAS][10];
int velocidades[MAX_PISTAS][10];
int velocMedia[MAX_PISTAS];
int comprMedio[MAX_PISTAS];
int gapMedio[MAX_PISTAS];
char myGlobalFiltro[FILTRO_SIZE];
// pass reads this when consPass gives no sample, to tell an interval with unusable passages from
// an empty one.
int passagensLidas;
int imgfile_created;
int imgfile_fresh;
int nrMsg;

// Zeroes each variable defined above, scalars by assignment and arrays by memset over their full
// size, matching their zero starting value as globals.
void resetState() {
  idVK = nr_pistas = work_w_imgfile = TimeAmostra = p_eixos = 0;
  std::memset(ipcamativa, 0, sizeof ipcamativa);
  std::memset(faixas, 0, sizeof faixas);
  std::memset(categoria, 0, sizeof categoria);
  fator_me40 = fator_40_60 = fator_60_80 = fator_80_100 = fator_100_120 = fator_120_140 =
      fator_ma140 = 0;
  std::memset(myTimeCons, 0, sizeof myTimeCons);
  std::memset(DtAtual, 0, sizeof DtAtual);
  std::memset(data2, 0, sizeof data2);
  g_day = g_month = g_year = g_hour = g_min = g_sec = 0;
  std::memset(categorias, 0, sizeof categorias);
  std::memset(velocidades, 0, sizeof velocidades);
  std::memset(velocMedia, 0, sizeof velocMedia);
  std::memset(comprMedio, 0, sizeof comprMedio);
  std::memset(gapMedio, 0, sizeof gapMedio);
  std::memset(myGlobalFiltro, 0, sizeof myGlobalFiltro);
  passagensLidas = 0;
  imgfile_created = imgfile_fresh = nrMsg = 0;
}
