/*
 * Builds the consolidation record from the counts and clock fields held in global state, writing
 * it into the caller's buffer. Saida appends each field with the format from CABECALHO_REGISTRO or
 * PISTA_REGISTRO: the header first, then every lane, then FIM_REGISTRO. The return value is the
 * record's length.
 */
#include "cycle/state.h"
#include "record/record.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace {

// Appends printf-style text at pos, never past the end of the buffer.
struct Saida {
  char *buf;
  size_t size;
  size_t pos;

  void put(const char *fmt, ...) __attribute__((format(printf, 2, 3))) {
    // Once only the terminator still fits, nothing more is written, so pos stays at most size-1
    // and buf stays NUL-terminated.
    if (pos + 1 >= size) return;
    va_list ap;
    va_start(ap, fmt);
    int n = std::vsnprintf(buf + pos, size - pos, fmt, ap);
    va_end(ap);
    // vsnprintf returns the length it wanted, not what it wrote. Clamping keeps pos at the cut
    // end: for size 10, pos 5 and n 8, pos becomes 9.
    if (n > 0) pos = std::min(pos + static_cast<size_t>(n), size - 1);
  }
};

// Negative values wrap to large unsigned numbers for %u.
unsigned u(int v) { return static_cast<unsigned>(v); }

} // namespace

const CampoRegistro CABECALHO_REGISTRO[CAMPOS_CABECALHO] = {
    {"#%04u", "numero da mensagem"}, {"#%04u", "identificador"}, {"#%02u", "dia"},
    {"/%02u", "mes"},    {"/20%02u", "ano"},     {"#%02u", "hora"},
    {":%02u", "minuto"}, {":%02u", "segundo"},   {"#%01u", "periodo"}};

const CampoRegistro PISTA_REGISTRO[CAMPOS_PISTA] = {
    {"|%02u", "indice"},
    {"#%04u", "categoria 1"}, {",%04u", "categoria 2"}, {",%04u", "categoria 3"},
    {",%04u", "categoria 4"}, {",%04u", "categoria 5"}, {",%04u", "categoria 6"},
    {",%04u", "categoria 7"}, {",%04u", "categoria 8"}, {",%04u", "categoria 9"},
    {",%04u", "categoria 10"},
    {"#%04u", "classe de velocidade 1"}, {",%04u", "classe de velocidade 2"},
    {",%04u", "classe de velocidade 3"}, {",%04u", "classe de velocidade 4"},
    {",%04u", "classe de velocidade 5"}, {",%04u", "classe de velocidade 6"},
    {",%04u", "classe de velocidade 7"}, {",%04u", "classe de velocidade 8"},
    {",%04u", "classe de velocidade 9"}, {",%04u", "classe de velocidade 10"},
    {"#%04u", "velocidade media"}, {"#%04u", "comprimento medio"}, {"#%04u", "gap medio"},
    {"#%04u", "campo fixo"}};

int formataAmostra(char *out, size_t size) {
  if (!out || size == 0) return 0;
  out[0] = '\0';
  Saida s{out, size, 0};
  const int cabecalho[CAMPOS_CABECALHO] = {nrMsg,  idVK,  g_day, g_month,    g_year,
                                           g_hour, g_min, g_sec, TimeAmostra};
  for (int i = 0; i < CAMPOS_CABECALHO; ++i) s.put(CABECALHO_REGISTRO[i].formato, u(cabecalho[i]));
  // Capping the lane count keeps j inside the bounds of the per-lane arrays.
  const int pistas = std::min(nr_pistas, MAX_PISTAS);
  for (int j = 0; j < pistas; ++j) {
    int v[CAMPOS_PISTA];
    v[0] = j;
    // v[1..10] takes the categories and v[11..20] the speed classes, in PISTA_REGISTRO's order.
    for (int k = 0; k < 10; ++k) v[1 + k] = categorias[j][k], v[11 + k] = velocidades[j][k];
    v[21] = velocMedia[j];
    v[22] = comprMedio[j];
    v[23] = gapMedio[j];
    v[24] = 0;
    for (int k = 0; k < CAMPOS_PISTA; ++k) s.put(PISTA_REGISTRO[k].formato, u(v[k]));
  }
  // With no lanes, the record ends after the header with no FIM_REGISTRO.
  if (pistas > 0) s.put("%s", FIM_REGISTRO);
  return static_cast<int>(s.pos);
}
