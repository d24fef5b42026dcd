// Consolidation engine: passage classification and the counting of one interval.
#pragma once

#include "cycle/state_types.h"

#include <cstddef>

// The picture list of the last counted interval. The engine writes it into the
// consolidation directory by its full path; the publication opens and copies it
// by this bare name, so the program must run with the consolidation directory
// as its working directory.
constexpr const char *LISTA_IMAGENS = "sndpct.txt";

constexpr int N_FATORES = 7; // speed bands of the correction

// Everything the counting of a passage depends on. The functions that take it
// are pure; the program's versions without it fill it from the process-wide
// configuration (parametrosDoPrograma), the status tool from its copy.
struct ParametrosContagem {
  int pistas;                           // lanes in use, at most MAX_PISTAS
  int T;                                // sample period, minutes
  int eixos;                            // nonzero: axles are detected
  int distancia[MAX_PISTAS];            // faixas.DISTANCIA per lane, cm
  Categoria categorias[MAX_CATEGORIAS]; // the categorias table, in order
  // Speed correction, percent: <40, 40-60, 60-80, 80-100, 100-120, 120-140, >=140 km/h.
  int fatores[N_FATORES];
};
// The program's process-wide configuration as counting parameters.
ParametrosContagem parametrosDoPrograma();

// Measured speed (km/h) corrected by the factor of its speed band.
float calcFactor(const ParametrosContagem &k, float x);
float calcFactor(float x);
// Speed class 1 to 7 of a speed in whole km/h; 0 for 0 or less.
int classVel(int v);
// Category 1 to 10 of a length (whole cm) and an axle count.
int classCat(const ParametrosContagem &k, int comprimento, int eixos);
int classCat(int comprimento, int eixos);

// Float to int, cut toward zero; out-of-range values are clamped, NaN gives 0.
int cutToInt(float f);

// Sums of one lane over one interval, for its means.
struct SomaPista {
  int cont;
  float somaVel;   // corrected speeds, km/h
  float somaCompr; // lengths, m
};

// One counted passage, as the console shows it.
struct PassagemContada {
  int pista, eixos, cat, classe;
  float velocidade; // corrected, km/h
  float compr;      // m
};

// Classifies one passage from its column texts (lane, TVEL, NR_EIXOS, TOCUP;
// NULL allowed) into *p, writing nothing else. Returns false for a row the
// consolidation does not count.
bool classificaPassagem(const ParametrosContagem &k, const char *pista, const char *tvel,
                        const char *eixos, const char *tocup, PassagemContada *p);
bool classificaPassagem(const char *pista, const char *tvel, const char *eixos, const char *tocup,
                        PassagemContada *p);
// Clears categorias, velocidades and the sums of all lanes (somas: MAX_PISTAS entries).
void zeraContagem(SomaPista *somas);
// classificaPassagem, then counts the passage into categorias, velocidades and
// somas; false, with nothing counted, for a row the consolidation does not count.
bool contaPassagem(const char *pista, const char *tvel, const char *eixos, const char *tocup,
                   SomaPista *somas, PassagemContada *p);
bool contaPassagem(const ParametrosContagem &k, const char *pista, const char *tvel,
                   const char *eixos, const char *tocup, SomaPista *somas, PassagemContada *p);
// Size of the condicaoContada text, with its terminator.
constexpr size_t CONDICAO_SIZE = 128;
// The SQL condition that selects exactly the passages classificaPassagem
// counts with k's lanes, for counts grouped by the server.
void condicaoContada(const ParametrosContagem &k, char *out, size_t size);
void condicaoContada(char *out, size_t size);
// The record's means of one lane's sums: km/h and m cut to whole numbers, and
// passages per minute of the period.
struct MediasPista {
  int velocMedia, comprMedio, gapMedio;
};
MediasPista mediasDe(const ParametrosContagem &k, const SomaPista &a);
// Means of lanes 1 to nr_pistas into velocMedia, comprMedio and gapMedio;
// returns the passages counted over those lanes.
int mediasPistas(const SomaPista *somas);

// Counts one ended interval into the process-wide results: the one that has just
// ended (wait nonzero) or the one holding the oldest unconsolidated passage
// (wait 0). Returns the number of passages counted; 0 when there is nothing to
// publish. Writes nothing to the database: an interval whose rows are all
// invalid returns 0 with passagensLidas above 0, for the caller to clear.
int consPass(int wait);
