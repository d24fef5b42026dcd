// Presentation: the "Label : value" line of every text view.
#include "status/text_line.h"

namespace {
const size_t LARGURA_ROTULO = 28;
}

std::string linhaRotulada(const std::string &rotulo, const std::string &valor) {
  std::string s = "  " + rotulo;
  if (rotulo.size() < LARGURA_ROTULO) s.append(LARGURA_ROTULO - rotulo.size(), ' ');
  return s + ": " + valor + "\n";
}
