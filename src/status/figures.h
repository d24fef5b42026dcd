// Rules: the traffic figures engineers use, each defined in this one place.
#pragma once

#include <string>
#include <vector>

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
// "HH:MM" of the start of interval k.
std::string horaDoIntervalo(int k, int T);
