// Options: the thresholds and limits of the tool's rules, all changeable by option.
#pragma once

#include "status/threshold.h"

#include <string>

// A range alerts where the plugin guidelines say (a plain number: above it, or
// below it for a figure that warns when it falls).
// The hours a stopped lane is looked for in, from PARADA_DE to PARADA_ATE:
// traffic is too thin at night to tell a dead detector from an empty road.
constexpr int PARADA_DE = 5, PARADA_ATE = 22;
constexpr int PARADA_HORAS_PADRAO = 4; // whole hours in that window without a passage

struct Limites {
  Limiar atrasoAviso;                       // minutes late for a warning...
  bool atrasoAvisoDado = false;             // ...unless given: above 1 period + 1
  Limiar atrasoCritico;                     // minutes late for a critical state...
  bool atrasoCriticoDado = false;           // ...unless given: above max(60, 2 periods + 1)
  Limiar registroAviso = limiarAte(60);     // minutes a record may wait for its sender
  Limiar listaAviso = limiarAte(60);        // minutes a picture list may wait for its sender
  int silencioMin = 120;                    // minutes without a passage that make a lane silent...
  int silencioOutras = 50;                  // ...while the other lanes together counted this many
  Limiar discoAviso = limiarDesde(10);      // free disk, percent

  // Day health: each lane's first failing state.
  int paradaHoras = PARADA_HORAS_PADRAO; // whole hours of that window a lane counted nothing...
  int paradaOutras = 20;        // ...while the other lanes together counted this many in each
  int sequenciaConstante = 20;  // passages in a row with the same TVEL and TOCUP
  Limiar implausivelPct = limiarAte(5); // counted passages beyond the speed or length below, %
  int velocidadeMax = 200;      // corrected speed, km/h
  int comprimentoMax = 3000;    // length, cm
  Limiar invalidasPct = limiarAte(5); // passages the program does not count, percent
  int noiteMin = 10;            // the night hour must count this many to outdo the day hour
  Limiar volumePct = limiarAte(50);   // day total against the median of earlier weeks, %
  int volumeSemanas = 3;        // earlier weeks with traffic the median needs
  int lacunaMin = 20;           // passages the weeks must lead one to expect over a silent run for a gap
  int calibracaoMin = 100;      // car-band passages a lane needs to be judged on calibration
  Limiar calibracaoPct = limiarAte(10);        // median car length against the lanes' median, %
  Limiar calibracaoSozinhaPct = limiarAte(20); // ...against comprimentoCarro, a lane judged alone
  int comprimentoCarro = 430;   // expected median car length, cm

  // Board checks.
  int futuroMin = 5;            // a passage this many minutes past the clock is future-dated
  Limiar discoDias = limiarDesde(30); // days left on the database's disk
  bool relogioAviso = false;    // an unsynchronized clock is a warning
};

// Every option that changes a figure of the day health or the year, with its
// value in force, defaults included, as the command line takes them:
// "--zero-hours 4 --zero-others 20 ...".
std::string opcoesDasFiguras(const Limites &lim);
