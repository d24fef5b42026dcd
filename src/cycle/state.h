// Process-wide state: every value that procedures hand to each other.
// Zero at process start; touched only by the program's single thread.
// Only the program's own files include this header. The status tool's sources
// compile with VKR_STATUS_TOOL and reach the configuration through its one
// copy (src/status/config_value.cpp, compiled with VKR_STATUS_STATE_COPY).
#pragma once

#if defined(VKR_STATUS_TOOL) && !defined(VKR_STATUS_STATE_COPY)
#error "cycle/state.h: the status tool takes the configuration from its Configuracao value, never from the program's process-wide variables"
#endif

#include "cycle/state_types.h"

// Configuration.
extern int idVK;           // equipment identifier, 0 when absent
extern int nr_pistas;      // lanes in use, at most MAX_PISTAS
extern int work_w_imgfile; // above 0: IP cameras present
extern int ipcamativa[MAX_PISTAS];
extern int TimeAmostra;    // sample period, minutes
extern Faixa faixas[MAX_PISTAS];
extern Categoria categoria[MAX_CATEGORIAS];
extern int p_eixos;        // nonzero: axles are detected
// Speed correction per band, percent.
extern int fator_me40, fator_40_60, fator_60_80, fator_80_100, fator_100_120,
    fator_120_140, fator_ma140;

// Schedule: minute at which the i-th interval of the hour ends.
extern int myTimeCons[MAX_TIME_CONS];

// Six-field times: day, month, two-digit year, hour, minute, second.
extern int DtAtual[6]; // the clock at its last reading
extern int data2[6];   // end of the interval being consolidated
// Start of the interval being consolidated.
extern int g_day, g_month, g_year, g_hour, g_min, g_sec;

// Results of one interval, indexed by lane - 1.
extern int categorias[MAX_PISTAS][10];
extern int velocidades[MAX_PISTAS][10];
extern int velocMedia[MAX_PISTAS]; // km/h
extern int comprMedio[MAX_PISTAS]; // m
extern int gapMedio[MAX_PISTAS];   // passages per minute
extern char myGlobalFiltro[FILTRO_SIZE];
extern int passagensLidas;         // rows the last interval's statement gave, valid or not
extern int imgfile_created;        // 1 once the picture list was ever created
extern int imgfile_fresh;          // 1 when the last consolidation created the list
extern int nrMsg;                  // message number of every record

// Back to the all-zero state of process start (tests).
void resetState();
