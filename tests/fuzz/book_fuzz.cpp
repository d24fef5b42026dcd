// The day book's parser on any bytes: a defined answer, and a text it takes is
// the text its writer makes of what it read.
#include "status/book.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The key, day and counter of the seed corpus (corpus/book): the test
// configuration of three lanes at 15 min.
const char *const CHAVE =
    "pistas 3 periodo 15 eixos 0 fatores 0 0 0 0 0 0 0 distancias 300 300 300 categorias "
    "0:250:0 250:600:0 600:900:3 900:1300:3 1300:1800:7 1800:2500:7 2500:3000:7 3000:4000:7 "
    "0:0:0 0:0:0 limites 200 km/h 3000 cm";
const char *const DIA = "2025-03-13";
constexpr int PISTAS = 3, PERIODO = 15;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t n) {
  const std::string texto(reinterpret_cast<const char *>(dados), n);
  ResumoDia r;
  if (!analisaLivro(texto, DIA, CHAVE, PISTAS, PERIODO, &r)) return 0;
  if (textoDoLivro(r, CHAVE, PISTAS) != texto) {
    std::fprintf(stderr, "livro aceito que nao se reescreve igual:\n%s", texto.c_str());
    std::abort();
  }
  return 0;
}
