// Mode --trafego: the day's traffic, volumes, peak hour, speeds, categories and
// directions of one day's counted passages, as text, CSV or a picture; what the
// three share.
#pragma once

#include "status/calendar.h"
#include "status/figures.h"
#include "status/health.h"
#include "status/limits.h"
#include "status/modes.h"

#include <string>
#include <vector>

// What one lane (or a sum of lanes) counted in one sample interval, as its
// record counts it.
struct Intervalo {
  long long volume;
  long long cat[MAX_CATEGORIAS];
  long long classe[N_CLASSES];
  int velocidade, comprimento; // the record's means: km/h and m, cut to whole numbers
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

// The day's traffic: text and CSV on stdout, or the picture written to
// arquivo; livro: the day book's place.
int trafego(const char *dia, Saida saida, const char *arquivo, const Limites &lim,
            const std::string &livro);
