// The day's traffic (--trafego): the figures engineers use, and what the
// text, the CSV and the picture share.
#pragma once

#include "cycle/state.h"
#include "status/health.h"

#include <string>
#include <vector>

// ---- Definitions, each in this one place ----

// Nearest-rank percentile p (0 < p <= 100) of n speeds in ascending order: the
// value at rank ceil(p/100 x n), counting from 1, cut to whole km/h. -1 when n is 0.
int percentilProximo(const std::vector<float> &ordenadas, int p);

// The peak hour: the run of 60/T consecutive sample intervals of the day with
// the most passages, the earliest on a tie.
struct HoraPico {
  int inicio;         // first interval of the run, 0-based
  long long volume;   // passages in the run
  long long maior;    // passages in its busiest interval
};
// Over n intervals of T minutes (n = 24 x 60 / T).
HoraPico horaPico(const long long *porIntervalo, int n, int T);
// The peak hour factor: volume / (60/T x busiest interval). False when it is
// not defined: for T = 60, or a peak hour without passages.
bool fatorHoraPico(const HoraPico &h, int T, double *fhp);

// "0.88", or "-" when not defined.
std::string textoFhp(const HoraPico &h, int T);
// "HH:MM-HH:MM" of the peak hour ("23:00-24:00" at the end of the day).
std::string textoPico(const HoraPico &h, int T);

// ---- The counted day ----

// What one lane (or a sum of lanes) counted in one sample interval, as its
// record counts it.
struct Intervalo {
  long long volume;
  long long cat[MAX_CATEGORIAS];
  long long classe[N_CLASSES];
  int velocMedia, comprMedio; // the record's means: km/h and m, cut to whole numbers
};

// The figures of one block of the text: a lane, the road or a direction.
struct Bloco {
  std::string nome;             // "Pista 2", "Todas as pistas", "Sentido 1 (pistas 1, 2)"
  long long volume = 0;
  long long hora[24] = {};
  std::vector<long long> porIntervalo;
  HoraPico pico = {0, 0, 0};
  int v15 = -1, v50 = -1, v85 = -1;
  double somaVel = 0, somaCompr = 0; // km/h and m, for the day's means
  long long cat[MAX_CATEGORIAS] = {};
  long long classe[N_CLASSES] = {};
  long long barraVel[N_BARRAS_VEL] = {}; // 10 km/h bars of the cut corrected speed
};

// The state of one calendar day.
enum EstadoDia { DIA_SEM_PASSAGENS, DIA_OK, DIA_FALHA, DIA_SEM_REGISTRO, N_ESTADOS_DIA };

struct DiaCalendario {
  std::string dia;      // AAAA-MM-DD
  int semana;           // 0 Sunday .. 6 Saturday
  long long volume;     // counted passages
  EstadoDia estado;
  std::string detalhe;  // the failing lanes' states or the intervals without record
};

struct DiaTrafego {
  std::string dia;
  int semana = 0; // 0 Sunday .. 6 Saturday
  int T = 0, pistas = 0, id = 0;
  int nIntervalos = 0;
  std::vector<Bloco> pistasB;             // lane 1 to pistas
  Bloco total;                            // the whole road
  std::vector<Bloco> sentidos;            // only when SENTIDO takes more than one value
  std::vector<Intervalo> intervalos;      // [lane - 1][interval], lanes x nIntervalos
  std::vector<DiaCalendario> calendario;  // the 31 days up to this one, oldest first
  SaudeDia saude{};                       // this day's health, for the picture
  const Intervalo &em(int pista, int k) const {
    return intervalos[static_cast<size_t>(pista - 1) * nIntervalos + k];
  }
};

struct FonteDias;
// The calendar: a state for each of its days, every one judged by all the
// rules of the day health, the days before this one from the day book where it
// can; mostrado is this day's summary, read with its passages.
void leCalendario(DiaTrafego &d, const FonteDias &fonte, const ResumoDia &mostrado);

// "domingo" .. "sabado".
extern const char *const NOME_SEMANA[7];

// "HH:MM" of the start of interval k.
std::string horaDoIntervalo(int k, int T);

// The SVG picture of the day, as text.
std::string svgDoDia(const DiaTrafego &d);
