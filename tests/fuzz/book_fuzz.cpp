// The day book's parser on any bytes: a defined answer, and a text it takes is
// the text its writer makes of what it read, with each lane's hours,
// intervals, categories and speed bars holding its counted passages.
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
constexpr size_t INTERVALOS = 24 * 60 / PERIODO;

[[noreturn]] void falha(const char *porque, const std::string &texto) {
  std::fprintf(stderr, "%s:\n%s", porque, texto.c_str());
  std::abort();
}

// The sum of a series; -1 when a count is negative or the sum overflows.
long long soma(const long long *v, size_t n) {
  long long s = 0;
  for (size_t i = 0; i < n; ++i)
    if (v[i] < 0 || __builtin_add_overflow(s, v[i], &s)) return -1;
  return s;
}

} // namespace

// Inputs taken and checked: the corpus replay counts them.
extern "C" {
long entradasAceitas = 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t n) {
  const std::string texto(reinterpret_cast<const char *>(dados), n);
  ResumoDia r;
  if (!analisaLivro(texto, DIA, CHAVE, PISTAS, PERIODO, &r)) return 0;
  ++entradasAceitas;
  if (textoDoLivro(r, CHAVE, PISTAS) != texto) falha("livro aceito que nao se reescreve igual", texto);
  long long passagens = 0;
  for (int p = 0; p < PISTAS; ++p) {
    const ResumoPista &l = r.pista[p];
    if (l.contadas < 0 || l.contadas > l.passagens)
      falha("livro aceito com mais contadas que passagens", texto);
    if (soma(l.hora, 24) != l.contadas || soma(l.intervalo, INTERVALOS) != l.contadas ||
        soma(l.cat, MAX_CATEGORIAS) != l.contadas || soma(l.barraVel, N_BARRAS_VEL) != l.contadas)
      falha("livro aceito cujas horas, intervalos, categorias ou velocidades nao somam as contadas",
            texto);
    if (__builtin_add_overflow(passagens, l.passagens, &passagens))
      falha("livro aceito com passagens demais", texto);
  }
  if (passagens > r.linhas) falha("livro aceito com mais passagens que linhas do dia", texto);
  return 0;
}
