#include "cycle/state.h"
#include "engine/engine.h"

#include <climits>
#include <cmath>

int cutToInt(float f) {
  if (std::isnan(f)) return 0;
  if (f >= 2147483647.0f) return INT_MAX;
  if (f <= -2147483648.0f) return INT_MIN;
  return static_cast<int>(f);
}

float calcFactor(float x) {
  if (x == 0.0f) return x;
  int fator;
  if (x < 40.0f) fator = fator_me40;
  else if (x < 60.0f) fator = fator_40_60;
  else if (x < 80.0f) fator = fator_60_80;
  else if (x < 100.0f) fator = fator_80_100;
  else if (x < 120.0f) fator = fator_100_120;
  else if (x < 140.0f) fator = fator_120_140;
  else fator = fator_ma140;
  if (fator == 0) return x;
  return x + (static_cast<float>(fator) / 100.0f) * x;
}

int classVel(int v) {
  if (v <= 0) return 0;
  if (v < 40) return 1;
  if (v < 60) return 2;
  if (v < 80) return 3;
  if (v < 100) return 4;
  if (v < 120) return 5;
  if (v < 140) return 6;
  return 7;
}

int classCat(int comprimento, int eixos) {
  const int n = p_eixos ? eixos : 1;
  if (comprimento <= 0 || n <= 0) return 10;
  for (int i = 0; i < MAX_CATEGORIAS; ++i) {
    const Categoria &c = categoria[i];
    if (!(c.compr_min < comprimento && comprimento <= c.compr_max)) continue;
    if (!p_eixos) return i + 1;
    if (i < 2) {
      // Cars and motorcycles: two axles, whatever the mask says.
      if (n == 2) return i + 1;
      continue;
    }
    // n - 1 must be a bit subset of the mask's three low bits.
    if (n <= 8 && ((n - 1) & ~(c.eixos & 7)) == 0) return i + 1;
  }
  return 10;
}
