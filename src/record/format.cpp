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
    if (pos + 1 >= size) return;
    va_list ap;
    va_start(ap, fmt);
    int n = std::vsnprintf(buf + pos, size - pos, fmt, ap);
    va_end(ap);
    if (n > 0) pos = std::min(pos + static_cast<size_t>(n), size - 1);
  }
};

unsigned u(int v) { return static_cast<unsigned>(v); }

} // namespace

int formataAmostra(char *out, size_t size) {
  if (!out || size == 0) return 0;
  out[0] = '\0';
  Saida s{out, size, 0};
  s.put("#%04u", u(nrMsg));
  s.put("#%04u", u(idVK));
  s.put("#%02u", u(g_day));
  s.put("/%02u", u(g_month));
  s.put("/20%02u", u(g_year));
  s.put("#%02u", u(g_hour));
  s.put(":%02u", u(g_min));
  s.put(":%02u", u(g_sec));
  s.put("#%01u", u(TimeAmostra));
  const int pistas = std::min(nr_pistas, MAX_PISTAS);
  for (int j = 0; j < pistas; ++j) {
    s.put("|%02u", u(j));
    for (int k = 0; k < 10; ++k) s.put(k ? ",%04u" : "#%04u", u(categorias[j][k]));
    for (int k = 0; k < 10; ++k) s.put(k ? ",%04u" : "#%04u", u(velocidades[j][k]));
    s.put("#%04u", u(velocMedia[j]));
    s.put("#%04u", u(comprMedio[j]));
    s.put("#%04u", u(gapMedio[j]));
    s.put(j < pistas - 1 ? "#0000" : "#0000#");
  }
  return static_cast<int>(s.pos);
}
