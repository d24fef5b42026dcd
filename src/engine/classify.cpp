/*
 * Classifies passage measurements: a speed is corrected by its band's percent factor, then put in
 * one of seven speed classes, and a length with an axle count in one of ten categories. The
 * versions without parameters rebuild ParametrosContagem from the process-wide configuration on
 * every call.
 */
#include "cycle/state.h"
#include "engine/engine.h"

#include <climits>
#include <cmath>

int cutToInt(float f) {
  if (std::isnan(f)) return 0;
  // 2147483647.0f rounds up to 2^31, so every float from there up is clamped before a cast that
  // would overflow.
  if (f >= 2147483647.0f) return INT_MAX;
  if (f <= -2147483648.0f) return INT_MIN;
  return static_cast<int>(f);
}

ParametrosContagem parametrosDoPrograma() {
  ParametrosContagem k{};
  k.pistas = nr_pistas;
  k.T = TimeAmostra;
  k.eixos = p_eixos;
  for (int p = 0; p < MAX_PISTAS; ++p) k.distancia[p] = faixas[p].DISTANCIA;
  for (int c = 0; c < MAX_CATEGORIAS; ++c) k.categorias[c] = categoria[c];
  const int fatores[N_FATORES] = {fator_me40,    fator_40_60,   fator_60_80, fator_80_100,
                                  fator_100_120, fator_120_140, fator_ma140};
  for (int i = 0; i < N_FATORES; ++i) k.fatores[i] = fatores[i];
  return k;
}

float calcFactor(const ParametrosContagem &k, float x) {
  if (x == 0.0f) return x;
  int banda;
  if (x < 40.0f) banda = 0;
  else if (x < 60.0f) banda = 1;
  else if (x < 80.0f) banda = 2;
  else if (x < 100.0f) banda = 3;
  else if (x < 120.0f) banda = 4;
  else if (x < 140.0f) banda = 5;
  else banda = 6;
  const int fator = k.fatores[banda];
  if (fator == 0) return x;
  // For example, 50 km/h with factor -10 gives 50 + (-0.1 × 50) = 45.
  return x + (static_cast<float>(fator) / 100.0f) * x;
}

float calcFactor(float x) { return calcFactor(parametrosDoPrograma(), x); }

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
  return classCat(parametrosDoPrograma(), comprimento, eixos);
}

int classCat(const ParametrosContagem &k, int comprimento, int eixos) {
  const int n = k.eixos ? eixos : 1;
  // With axles undetected n is 1, so only the length decides; a length or n of 0 or less gives
  // category 10.
  if (comprimento <= 0 || n <= 0) return 10;
  for (int i = 0; i < MAX_CATEGORIAS; ++i) {
    const Categoria &c = k.categorias[i];
    if (!(c.compr_min < comprimento && comprimento <= c.compr_max)) continue;
    if (!k.eixos) return i + 1;
    // From category 3 on, n - 1 must fit within the mask's low three bits: mask 5 takes n = 2 or
    // 6, but not 3.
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
