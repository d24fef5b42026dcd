#include "clock/clock.h"
#include "clock/clock_internal.h"
#include "clock/clock_test.h"
#include "cycle/state.h"

#include <cstdio>
#include <cstring>
#include <ctime>

namespace {
bool g_testClock = false;
time_t g_testNow = 0;
} // namespace

void setClockForTest(time_t t) {
  g_testClock = true;
  g_testNow = t;
}

void useSystemClock() { g_testClock = false; }

// The only place the program reads the time.
struct tm clockNow() {
  time_t now = g_testClock ? g_testNow : std::time(nullptr);
  struct tm t;
  localtime_r(&now, &t);
  return t;
}

int twoDigits(const char *text, size_t len, size_t pos) {
  if (pos + 1 >= len) return -1;
  char a = text[pos], b = text[pos + 1];
  if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
  return (a - '0') * 10 + (b - '0');
}

void getRelOlimex(char *buf) {
  struct tm t = clockNow();
  char dd[3], mm[3], yy[3], hh[3], mi[3], ss[3];
  std::strftime(dd, sizeof dd, "%d", &t);
  std::strftime(mm, sizeof mm, "%m", &t);
  std::strftime(yy, sizeof yy, "%y", &t);
  std::strftime(hh, sizeof hh, "%H", &t);
  std::strftime(mi, sizeof mi, "%M", &t);
  std::strftime(ss, sizeof ss, "%S", &t);
  std::snprintf(buf, TS_SIZE, "20%s-%s-%s %s:%s:%s", yy, mm, dd, hh, mi, ss);
  DtAtual[0] = t.tm_mday;
  DtAtual[1] = t.tm_mon + 1;
  DtAtual[2] = t.tm_year % 100;
  DtAtual[3] = t.tm_hour;
  DtAtual[4] = t.tm_min;
  DtAtual[5] = t.tm_sec;
}

namespace {

// Positions of year, month, day, hour, minute, second in a timestamp text.
const size_t POS[6] = {2, 5, 8, 11, 14, 17};
// Their places in the six-field times (DtAtual, data2).
const int CAMPO[6] = {2, 1, 0, 3, 4, 5};

// The six fields of a timestamp text; a field that is missing or not two digits is 0.
void camposDe(const char *text, int campos[6]) {
  size_t len = text ? strnlen(text, TS_SIZE) : 0;
  for (int i = 0; i < 6; ++i) {
    int v = text ? twoDigits(text, len, POS[i]) : -1;
    campos[CAMPO[i]] = v < 0 ? 0 : v;
  }
}

// Whether the six-field time agora is past the end second fim.
bool passouDoFim(const int agora[6], const int fim[6]) {
  for (int i : CAMPO) {
    if (agora[i] > fim[i]) return true;
    if (agora[i] < fim[i]) return false;
  }
  // Equal to the end second: the interval is still in its last second, and
  // passages stamped in it may still arrive.
  return false;
}

} // namespace

void cleanStringData(const char *text, char *compact) {
  camposDe(text, data2);
  for (int i = 0; i < 6; ++i) {
    const int v = data2[CAMPO[i]];
    compact[2 * i] = static_cast<char>('0' + v / 10);
    compact[2 * i + 1] = static_cast<char>('0' + v % 10);
  }
  compact[12] = '\0';
}

int checkEndCons() { return passouDoFim(DtAtual, data2) ? 1 : 0; }

bool intervaloEncerrado(const char *fim, const char *agora) {
  int f[6], a[6];
  camposDe(fim, f);
  camposDe(agora, a);
  return passouDoFim(a, f);
}
