// Rules: the traffic figures engineers ask for, as they define them.
#include "status/figures.h"

#include "engine/engine.h"

#include <cstdio>

int percentilProximo(const std::vector<float> &ordenadas, int p) {
  const long long n = static_cast<long long>(ordenadas.size());
  if (n == 0) return -1;
  // ceil(p/100 x n) in whole numbers: no rounding of p/100 can move the rank.
  long long rank = (p * n + 99) / 100;
  if (rank < 1) rank = 1;
  if (rank > n) rank = n;
  return cutToInt(ordenadas[static_cast<size_t>(rank - 1)]);
}

HoraPico horaPico(const long long *v, int n, int T) {
  const int w = T > 0 ? 60 / T : 1;
  HoraPico best = {0, -1, 0};
  long long soma = 0;
  for (int k = 0; k < n; ++k) {
    soma += v[k];
    if (k >= w) soma -= v[k - w];
    if (k + 1 < w) continue;
    // Strictly more: the earliest run keeps a tie.
    if (soma > best.volume) best = {k + 1 - w, soma, 0};
  }
  if (best.volume < 0) best = {0, 0, 0}; // fewer intervals than a run: not a day
  for (int k = best.inicio; k < best.inicio + w && k < n; ++k)
    if (v[k] > best.maior) best.maior = v[k];
  return best;
}

bool fatorHoraPico(const HoraPico &h, int T, double *fhp) {
  if (T <= 0 || T >= 60 || h.maior <= 0) return false;
  *fhp = static_cast<double>(h.volume) / (static_cast<double>(60 / T) * h.maior);
  return true;
}

std::string textoFhp(const HoraPico &h, int T) {
  double f;
  if (!fatorHoraPico(h, T, &f)) return "-";
  char b[16];
  std::snprintf(b, sizeof b, "%.2f", f);
  return b;
}

std::string textoPico(const HoraPico &h, int T) {
  const int ini = h.inicio * T, fim = ini + 60;
  char b[32];
  std::snprintf(b, sizeof b, "%02d:%02d-%02d:%02d", ini / 60, ini % 60, fim / 60, fim % 60);
  return b;
}

std::string horaDoIntervalo(int k, int T) {
  const int m = k * T;
  char b[16];
  std::snprintf(b, sizeof b, "%02d:%02d", m / 60, m % 60);
  return b;
}
