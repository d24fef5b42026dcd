// Reading: the day summary, the speed bar a counted passage falls in.
#include "status/day_summary.h"

#include "engine/engine.h"

#include <algorithm>

int barraDeVelocidade(float velocidade) {
  return std::min(std::max(cutToInt(velocidade), 0) / LARGURA_BARRA_VEL, N_BARRAS_VEL - 1);
}
