// Sample intervals: T-minute intervals that tile every hour from minute 0.
#include "clock/clock.h"
#include "clock/clock_internal.h"
#include "cycle/state.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

// Periods outside 1..60 would give minutes beyond the hour; they are taken as a
// whole hour here. The cycle refuses them before they get this far.
int safePeriod(int T) { return (T >= 1 && T <= 60) ? T : 60; }

// Two decimal digits of v (0 to 99).
void put2(char *at, int v) {
  v = ((v % 100) + 100) % 100;
  at[0] = static_cast<char>('0' + v / 10);
  at[1] = static_cast<char>('0' + v % 10);
}

// "20YY-MM-DD HH:MM:SS" with the given fields.
void writeStamp(char *out, int yy, int mo, int dd, int hh, int mi, int ss) {
  std::memcpy(out, "20YY-MM-DD HH:MM:SS", TS_SIZE);
  put2(out + 2, yy);
  put2(out + 5, mo);
  put2(out + 8, dd);
  put2(out + 11, hh);
  put2(out + 14, mi);
  put2(out + 17, ss);
}

// One interval: its date, hour, first and last minute.
struct Intervalo {
  int yy, mo, dd, hh, s, e;
};

void writeBounds(const Intervalo &i, char *start, char *end) {
  writeStamp(start, i.yy, i.mo, i.dd, i.hh, i.s, 0);
  writeStamp(end, i.yy, i.mo, i.dd, i.hh, i.e, 59);
}

// The bounds, and the interval start in g_*, where the record takes it from.
void setBounds(const Intervalo &i, char *start, char *end) {
  writeBounds(i, start, end);
  g_year = i.yy % 100;
  g_month = i.mo;
  g_day = i.dd;
  g_hour = i.hh;
  g_min = i.s;
  g_sec = 0;
}

Intervalo intervaloDe(int T, const char *passage) {
  const int P = safePeriod(T);
  const size_t len = passage ? strnlen(passage, TS_SIZE) : 0;
  auto field = [&](size_t pos) {
    int v = passage ? twoDigits(passage, len, pos) : -1;
    return v < 0 ? 0 : v;
  };
  const int minute = std::min(field(14), 59);
  const int s = minute - (minute % P);
  return {field(2), field(5), field(8), field(11), s, std::min(s + P - 1, 59)};
}

// The periods that tile the hour, minutes.
const int PERIODOS[] = {5, 6, 10, 12, 15, 20, 30, 60};

} // namespace

bool periodoSuportado(int T) {
  for (int p : PERIODOS)
    if (p == T) return true;
  return false;
}

const char *periodosSuportados() {
  static char texto[64];
  if (!texto[0]) {
    const int n = static_cast<int>(sizeof PERIODOS / sizeof PERIODOS[0]);
    size_t usado = 0;
    for (int i = 0; i < n; ++i)
      usado += static_cast<size_t>(std::snprintf(texto + usado, sizeof texto - usado, "%s%d",
                                                 i == 0 ? "" : i == n - 1 ? " ou " : ", ",
                                                 PERIODOS[i]));
  }
  return texto;
}

void showTimeCons(int T, char *start, char *end) {
  const int P = safePeriod(T);
  struct tm now = clockNow();
  struct tm day = now;
  const int H = now.tm_hour, M = now.tm_min;
  int h, s;
  if (H == 0 && M < P) {
    // Last interval of the previous calendar day; noon keeps DST shifts away.
    day.tm_mday -= 1;
    day.tm_hour = 12;
    day.tm_min = day.tm_sec = 0;
    day.tm_isdst = -1;
    mktime(&day);
    h = 23;
    s = 60 - P;
  } else if (H >= 1 && M <= P) {
    h = H - 1;
    s = 60 - P;
  } else {
    h = H;
    s = M > P ? M - P - (M % P) : 0;
  }
  const int e = std::min(s + P - 1, 59);
  setBounds({day.tm_year % 100, day.tm_mon + 1, day.tm_mday, h, s, e}, start, end);
}

void getTimeOldCons(int T, const char *passage, char *start, char *end) {
  setBounds(intervaloDe(T, passage), start, end);
}

void limitesDoIntervalo(int T, const char *passage, char *start, char *end) {
  writeBounds(intervaloDe(T, passage), start, end);
}

int WaitNextCons() {
  char now[TS_SIZE];
  getRelOlimex(now);
  const int m = DtAtual[4];
  const int T = TimeAmostra;
  // With a whole-hour period the previous hour has always ended: any minute will do.
  if (T >= 60 || T < 1) return 1;
  int i = m <= T ? 0 : m / T - 1;
  const int valid = std::min(60 / T, MAX_TIME_CONS);
  i = std::max(0, std::min(i, valid - 1));
  return m >= myTimeCons[i] ? 1 : 0;
}

int calcQuantCons(int T) {
  if (T <= 0) return 0;
  struct tm now = clockNow();
  return (1440 - (now.tm_hour * 60 + now.tm_min)) / T;
}
