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

void cleanStringData(const char *text, char *compact) {
  // Positions of year, month, day, hour, minute, second in a timestamp text.
  static const size_t pos[6] = {2, 5, 8, 11, 14, 17};
  static const int field[6] = {2, 1, 0, 3, 4, 5}; // their places in data2
  size_t len = text ? strnlen(text, TS_SIZE) : 0;
  for (int i = 0; i < 6; ++i) {
    int v = text ? twoDigits(text, len, pos[i]) : -1;
    if (v < 0) v = 0;
    compact[2 * i] = static_cast<char>('0' + v / 10);
    compact[2 * i + 1] = static_cast<char>('0' + v % 10);
    data2[field[i]] = v;
  }
  compact[12] = '\0';
}

int checkEndCons() {
  static const int order[6] = {2, 1, 0, 3, 4, 5}; // year, month, day, hour, minute, second
  for (int i : order) {
    if (DtAtual[i] > data2[i]) return 1;
    if (DtAtual[i] < data2[i]) return 0;
  }
  // Equal to the end second: the interval is still in its last second, and
  // passages stamped in it may still arrive.
  return 0;
}
