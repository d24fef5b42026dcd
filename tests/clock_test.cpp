// Board clock, interval bounds and the boundary test, at fixed instants (UTC),
// past January 2038 too, when a 32-bit time_t would have wrapped.
#include "clock/clock.h"
#include "clock/clock_test.h"
#include "cycle/state.h"
#include "record/record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>

// The build fails outright on a 32-bit time_t, so the post-2038 cases below can never pass by
// accident.
static_assert(sizeof(time_t) == 8, "time_t must hold instants past 2038 on every target");

namespace {

// Instants past 2038 as plain seconds since the epoch, so that no table entry
// depends on timegm getting them right.
constexpr time_t LAST_32BIT = 2147483647; // 2038-01-19 03:14:07
constexpr time_t T2039 = 2183710023;      // 2039-03-14 10:07:03

// timegm reads the fields as UTC, so the expected texts do not depend on the machine's time zone.
time_t at(int y, int mo, int d, int h, int mi, int s) {
  struct tm t = {};
  t.tm_year = y - 1900;
  t.tm_mon = mo - 1;
  t.tm_mday = d;
  t.tm_hour = h;
  t.tm_min = mi;
  t.tm_sec = s;
  return timegm(&t);
}

// resetState gives each test a fresh cycle state. useSystemClock keeps a fixed test instant from
// leaking into later tests.
struct ClockTest : ::testing::Test {
  void SetUp() override { resetState(); }
  void TearDown() override { useSystemClock(); }
};

// The g_ fields as "day,month,year,hour,min,sec". The year is compared as stored, for example 25
// for 2025.
std::string gFields() {
  return std::to_string(g_day) + "," + std::to_string(g_month) + "," + std::to_string(g_year) +
         "," + std::to_string(g_hour) + "," + std::to_string(g_min) + "," + std::to_string(g_sec);
}

// Fills the schedule the way the cycle does.
void schedule(int T) {
  TimeAmostra = T;
  // Slot i holds the (i+1)-th interval end within the hour: T 15 gives 15, 30, 45, 60. Writes stop
  // at MAX_TIME_CONS.
  for (int i = 0; i < 60 / T && i < MAX_TIME_CONS; ++i) myTimeCons[i] = (i + 1) * T;
}

} // namespace

// getRelOlimex writes the clock as text and fills DtAtual as day, month, two-digit year, hour,
// minute and second.
TEST_F(ClockTest, ClockTextAndFields) {
  struct {
    time_t t;
    const char *text;
    int fields[6];
  } cases[] = {
      {at(2025, 3, 14, 10, 7, 3), "2025-03-14 10:07:03", {14, 3, 25, 10, 7, 3}},
      {at(2030, 1, 1, 0, 0, 0), "2030-01-01 00:00:00", {1, 1, 30, 0, 0, 0}},
      {at(2025, 12, 31, 23, 59, 59), "2025-12-31 23:59:59", {31, 12, 25, 23, 59, 59}},
      {LAST_32BIT, "2038-01-19 03:14:07", {19, 1, 38, 3, 14, 7}},
      {LAST_32BIT + 1, "2038-01-19 03:14:08", {19, 1, 38, 3, 14, 8}},
      {T2039, "2039-03-14 10:07:03", {14, 3, 39, 10, 7, 3}},
      {4102444799, "2099-12-31 23:59:59", {31, 12, 99, 23, 59, 59}},
  };
  for (auto &c : cases) {
    setClockForTest(c.t);
    char buf[TS_SIZE];
    // Prefilling with 'x' makes a missing terminator or an unwritten character fail the string
    // comparison.
    std::memset(buf, 'x', sizeof buf);
    getRelOlimex(buf);
    EXPECT_STREQ(buf, c.text);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(DtAtual[i], c.fields[i]) << c.text << " field " << i;
  }
}

// cleanStringData turns the text into YYMMDDhhmmss and fills data2 in DtAtual's field order. A
// field that cannot be read becomes 0 without shifting the others.
TEST_F(ClockTest, CleanStringData) {
  struct {
    const char *text;
    const char *compact;
    int fields[6];
  } cases[] = {
      {"2025-03-14 10:14:59", "250314101459", {14, 3, 25, 10, 14, 59}},
      // Short or garbled texts are never read past their end; bad fields read 00.
      {"2025-03-14", "250314000000", {14, 3, 25, 0, 0, 0}},
      {"", "000000000000", {0, 0, 0, 0, 0, 0}},
      {"20a5-03-14 1x:14:59", "000314001459", {14, 3, 0, 0, 14, 59}},
      {"2039-03-14 10:14:59", "390314101459", {14, 3, 39, 10, 14, 59}},
  };
  for (auto &c : cases) {
    char compact[COMPACT_SIZE];
    cleanStringData(c.text, compact);
    EXPECT_STREQ(compact, c.compact) << c.text;
    for (int i = 0; i < 6; ++i) EXPECT_EQ(data2[i], c.fields[i]) << c.text << " field " << i;
  }
}

// Both sides are refreshed before checkEndCons, which takes no arguments: the clock through
// getRelOlimex and the end through cleanStringData. An end of 10:14:59 is reported ended only from
// 10:15:00. A later day or year wins over an earlier hour.
TEST_F(ClockTest, IntervalHasEndedOnlyPastItsLastSecond) {
  char compact[COMPACT_SIZE], now[TS_SIZE];
  struct {
    const char *end;
    time_t clock;
    int ended;
  } cases[] = {
      {"2025-03-14 10:14:59", at(2025, 3, 14, 10, 14, 58), 0},
      {"2025-03-14 10:14:59", at(2025, 3, 14, 10, 14, 59), 0}, // still its last second
      {"2025-03-14 10:14:59", at(2025, 3, 14, 10, 15, 0), 1},
      {"2025-03-14 10:14:59", at(2025, 3, 15, 9, 59, 59), 1},  // the day decides first
      {"2025-12-31 23:59:59", at(2026, 1, 1, 0, 0, 10), 1},    // the year decides first
      {"2025-03-14 10:14:59", at(2025, 3, 14, 9, 59, 59), 0},  // earlier hour, later minute
      {"2025-03-14 10:14:59", at(2025, 3, 13, 23, 59, 59), 0},
      {"2039-03-14 10:14:59", 2183710498 /* 10:14:58 */, 0},
      {"2039-03-14 10:14:59", 2183710500 /* 10:15:00 */, 1},
      {"2039-03-14 10:14:59", 2214174000 /* 2040-03-01 00:20:00 */, 1},
  };
  for (auto &c : cases) {
    setClockForTest(c.clock);
    getRelOlimex(now);
    cleanStringData(c.end, compact);
    EXPECT_EQ(checkEndCons(), c.ended) << "end " << c.end << " clock " << now;
  }
}

// The bounds are of the last interval reported before the clock: with T 15, 10:15:00 still gives
// 09:45 and 10:16 gives 10:00. Just after midnight the bounds fall on the previous day, as on 28
// February, or on 29 February in 2040.
TEST_F(ClockTest, ShowTimeConsBounds) {
  struct {
    int T;
    time_t clock;
    const char *start, *end, *g;
  } cases[] = {
      {15, at(2025, 3, 14, 10, 7, 0), "2025-03-14 09:45:00", "2025-03-14 09:59:59", "14,3,25,9,45,0"},
      {15, at(2025, 3, 14, 10, 15, 0), "2025-03-14 09:45:00", "2025-03-14 09:59:59", "14,3,25,9,45,0"},
      {15, at(2025, 3, 14, 10, 16, 0), "2025-03-14 10:00:00", "2025-03-14 10:14:59", "14,3,25,10,0,0"},
      {15, at(2025, 3, 14, 10, 29, 0), "2025-03-14 10:00:00", "2025-03-14 10:14:59", "14,3,25,10,0,0"},
      {15, at(2025, 3, 14, 10, 30, 0), "2025-03-14 10:15:00", "2025-03-14 10:29:59", "14,3,25,10,15,0"},
      {15, at(2025, 3, 14, 10, 59, 0), "2025-03-14 10:30:00", "2025-03-14 10:44:59", "14,3,25,10,30,0"},
      {15, at(2025, 3, 14, 0, 3, 0), "2025-03-13 23:45:00", "2025-03-13 23:59:59", "13,3,25,23,45,0"},
      {15, at(2025, 3, 1, 0, 3, 0), "2025-02-28 23:45:00", "2025-02-28 23:59:59", "28,2,25,23,45,0"},
      {15, at(2025, 3, 14, 0, 15, 0), "2025-03-14 00:00:00", "2025-03-14 00:14:59", "14,3,25,0,0,0"},
      {5, at(2025, 3, 14, 23, 58, 0), "2025-03-14 23:50:00", "2025-03-14 23:54:59", "14,3,25,23,50,0"},
      {5, at(2025, 3, 14, 10, 5, 0), "2025-03-14 09:55:00", "2025-03-14 09:59:59", "14,3,25,9,55,0"},
      {5, at(2025, 3, 14, 10, 6, 0), "2025-03-14 10:00:00", "2025-03-14 10:04:59", "14,3,25,10,0,0"},
      {5, at(2025, 3, 14, 9, 6, 0), "2025-03-14 09:00:00", "2025-03-14 09:04:59", "14,3,25,9,0,0"},
      {5, at(2025, 3, 14, 9, 5, 0), "2025-03-14 08:55:00", "2025-03-14 08:59:59", "14,3,25,8,55,0"},
      {60, at(2025, 3, 14, 10, 30, 0), "2025-03-14 09:00:00", "2025-03-14 09:59:59", "14,3,25,9,0,0"},
      {60, at(2026, 1, 1, 0, 20, 0), "2025-12-31 23:00:00", "2025-12-31 23:59:59", "31,12,25,23,0,0"},
      // Unsupported periods stay within the hour.
      {7, at(2025, 3, 14, 10, 3, 0), "2025-03-14 09:53:00", "2025-03-14 09:59:59", "14,3,25,9,53,0"},
      {0, at(2025, 3, 14, 10, 3, 0), "2025-03-14 09:00:00", "2025-03-14 09:59:59", "14,3,25,9,0,0"},
      {-5, at(2025, 3, 14, 10, 3, 0), "2025-03-14 09:00:00", "2025-03-14 09:59:59", "14,3,25,9,0,0"},
      {90, at(2025, 3, 14, 10, 3, 0), "2025-03-14 09:00:00", "2025-03-14 09:59:59", "14,3,25,9,0,0"},
      // Going back a calendar day goes through mktime, which a 32-bit time_t breaks.
      {15, T2039, "2039-03-14 09:45:00", "2039-03-14 09:59:59", "14,3,39,9,45,0"},
      {15, 2183710560 /* 2039-03-14 10:16 */, "2039-03-14 10:00:00", "2039-03-14 10:14:59", "14,3,39,10,0,0"},
      {5, LAST_32BIT + 1, "2038-01-19 03:05:00", "2038-01-19 03:09:59", "19,1,38,3,5,0"},
      {15, 2182550580 /* 2039-03-01 00:03 */, "2039-02-28 23:45:00", "2039-02-28 23:59:59", "28,2,39,23,45,0"},
      {60, 2214174000 /* 2040-03-01 00:20 */, "2040-02-29 23:00:00", "2040-02-29 23:59:59", "29,2,40,23,0,0"},
  };
  for (auto &c : cases) {
    setClockForTest(c.clock);
    // g_sec is made nonzero so the expected second field of 0 shows that showTimeCons rewrites it.
    g_sec = 7;
    char start[TS_SIZE], end[TS_SIZE];
    showTimeCons(c.T, start, end);
    EXPECT_STREQ(start, c.start) << "T " << c.T << " at " << c.start;
    EXPECT_STREQ(end, c.end) << "T " << c.T << " at " << c.start;
    EXPECT_EQ(gFields(), c.g) << "T " << c.T << " at " << c.start;
  }
}

// These are the bounds of the interval that contains the passage: 10:07:33 with T 15 gives 10:00
// to 10:14:59. With T 6, 03:59 gives 03:54, and with T 7, minute 59 gives 56. A minute text such
// as "10:7" still yields minute 00.
TEST_F(ClockTest, GetTimeOldConsBounds) {
  struct {
    int T;
    const char *passage, *start, *end, *g;
  } cases[] = {
      {15, "2025-03-14 10:07:33", "2025-03-14 10:00:00", "2025-03-14 10:14:59", "14,3,25,10,0,0"},
      {15, "2025-03-14 10:15:00", "2025-03-14 10:15:00", "2025-03-14 10:29:59", "14,3,25,10,15,0"},
      {15, "2025-03-14 10:59:59", "2025-03-14 10:45:00", "2025-03-14 10:59:59", "14,3,25,10,45,0"},
      {5, "2025-03-14 00:03:10", "2025-03-14 00:00:00", "2025-03-14 00:04:59", "14,3,25,0,0,0"},
      {5, "2025-03-14 23:58:00", "2025-03-14 23:55:00", "2025-03-14 23:59:59", "14,3,25,23,55,0"},
      {60, "2025-03-14 10:30:00", "2025-03-14 10:00:00", "2025-03-14 10:59:59", "14,3,25,10,0,0"},
      {6, "2007-01-02 03:59:00", "2007-01-02 03:54:00", "2007-01-02 03:59:59", "2,1,7,3,54,0"},
      // Unsupported periods and bad texts never build a minute above 59.
      {7, "2025-03-14 10:59:00", "2025-03-14 10:56:00", "2025-03-14 10:59:59", "14,3,25,10,56,0"},
      {0, "2025-03-14 10:59:00", "2025-03-14 10:00:00", "2025-03-14 10:59:59", "14,3,25,10,0,0"},
      {15, "2025-03-14 10:7", "2025-03-14 10:00:00", "2025-03-14 10:14:59", "14,3,25,10,0,0"},
      {15, "2039-03-14 10:07:33", "2039-03-14 10:00:00", "2039-03-14 10:14:59", "14,3,39,10,0,0"},
  };
  for (auto &c : cases) {
    char start[TS_SIZE], end[TS_SIZE];
    getTimeOldCons(c.T, c.passage, start, end);
    EXPECT_STREQ(start, c.start) << c.passage;
    EXPECT_STREQ(end, c.end) << c.passage;
    EXPECT_EQ(gFields(), c.g) << c.passage;
  }
}

// The status tool's forms of the same rules: the same bounds, no state touched.
TEST_F(ClockTest, BoundsAndEndWithoutState) {
  struct {
    int T;
    const char *passage, *start, *end, *clock;
    bool ended;
  } cases[] = {
      {15, "2025-03-14 10:07:33", "2025-03-14 10:00:00", "2025-03-14 10:14:59",
       "2025-03-14 10:14:59", false}, // its last second
      {15, "2025-03-14 10:07:33", "2025-03-14 10:00:00", "2025-03-14 10:14:59",
       "2025-03-14 10:15:00", true},
      {5, "2025-12-31 23:58:00", "2025-12-31 23:55:00", "2025-12-31 23:59:59",
       "2026-01-01 00:00:00", true},
      {60, "2025-03-14 10:30:00", "2025-03-14 10:00:00", "2025-03-14 10:59:59",
       "2025-03-14 10:59:00", false},
      {7, "2025-03-14 10:59:00", "2025-03-14 10:56:00", "2025-03-14 10:59:59",
       "2025-03-14 11:00:00", true},
      {15, "2039-03-14 10:07:33", "2039-03-14 10:00:00", "2039-03-14 10:14:59",
       "2039-03-14 10:07:34", false},
  };
  for (auto &c : cases) {
    char start[TS_SIZE], end[TS_SIZE];
    // The -1 sentinels make any write to the shared g_ fields or data2 visible, since these forms
    // must leave both untouched.
    g_day = g_month = g_year = g_hour = g_min = g_sec = -1;
    limitesDoIntervalo(c.T, c.passage, start, end);
    EXPECT_STREQ(start, c.start) << c.passage;
    EXPECT_STREQ(end, c.end) << c.passage;
    EXPECT_EQ(gFields(), "-1,-1,-1,-1,-1,-1") << c.passage;
    for (int &f : data2) f = -1;
    // The interval still counts as open during its last second (10:14:59) and is closed from the
    // next second on.
    EXPECT_EQ(intervaloEncerrado(end, c.clock), c.ended) << end << " at " << c.clock;
    for (int f : data2) EXPECT_EQ(f, -1) << c.passage;
  }
}

TEST_F(ClockTest, WaitNextConsPassesFromMinuteTOn) {
  struct {
    int T, firstPassing;
  } cases[] = {{5, 5}, {6, 6}, {10, 10}, {15, 15}, {20, 20}, {30, 30}, {60, 0}};
  for (auto &c : cases) {
    resetState();
    schedule(c.T);
    // The clock sits at second 30 of each minute. Only the minute decides: T 60 passes at every
    // minute, and any other T from minute T on.
    for (int m = 0; m < 60; ++m) {
      setClockForTest(at(2025, 3, 14, 10, m, 30));
      EXPECT_EQ(WaitNextCons(), m >= c.firstPassing ? 1 : 0) << "T " << c.T << " minute " << m;
    }
  }
}

TEST_F(ClockTest, WaitNextConsStaysInsideTheScheduleForAnyPeriod) {
  // The schedule's unused slots hold a sentinel that would make any read of them visible.
  for (int T : {1, 2, 3, 4, 7, 9, 11, 59, 61, 0, -3}) {
    resetState();
    // Slots 1000 are never a minute of the hour. For T 7, schedule fills 7 to 56 and later slots
    // keep 1000, while T 61 and non-positive T fill none.
    for (int &slot : myTimeCons) slot = 1000;
    if (T > 0) schedule(T);
    for (int m = 0; m < 60; ++m) {
      setClockForTest(at(2025, 3, 14, 10, m, 0));
      // Inside 1..59 it passes from the first end of the hour on; any other
      // period passes at every minute.
      const int expected = (T >= 1 && T <= 59) ? (m >= T ? 1 : 0) : 1;
      EXPECT_EQ(WaitNextCons(), expected) << "T " << T << " minute " << m;
    }
  }
}

// The cases fit the remaining minutes of the day divided by T and rounded down, with the seconds
// ignored: 10:07 leaves 833 minutes, and 833 / 15 gives 55. At 23:59 no whole interval is left, so
// the result is 0.
TEST_F(ClockTest, CalcQuantCons) {
  struct {
    int T, h, m, expected;
  } cases[] = {{15, 0, 0, 96}, {15, 0, 3, 95}, {15, 10, 7, 55}, {15, 23, 59, 0},
               {5, 23, 58, 0}, {5, 0, 0, 288}, {60, 12, 0, 12}, {0, 12, 0, 0}};
  for (auto &c : cases) {
    setClockForTest(at(2025, 3, 14, c.h, c.m, 40));
    EXPECT_EQ(calcQuantCons(c.T), c.expected) << "T " << c.T << " at " << c.h << ":" << c.m;
  }
}

TEST_F(ClockTest, SupportedPeriods) {
  for (int T = -5; T <= 120; ++T) {
    // True exactly for 5, 6, 10, 12, 15, 20, 30 and 60, the divisors of 60 from 5 up.
    bool expected = T >= 5 && T <= 60 && 60 % T == 0;
    EXPECT_EQ(periodoSuportado(T), expected) << T;
  }
}

// The record of an interval past 2038 takes its date from the clock's fields.
TEST_F(ClockTest, RecordOfAn2039Interval) {
  setClockForTest(2183710560); // 2039-03-14 10:16:00
  char start[TS_SIZE], end[TS_SIZE];
  // showTimeCons at 10:16 sets the g_ fields to the 10:00 interval, and formataAmostra writes that
  // as 14/03/2039 with a four-digit year.
  showTimeCons(15, start, end);
  nrMsg = 1;
  idVK = 37;
  TimeAmostra = 15;
  nr_pistas = 1;
  categorias[0][0] = 3;
  velocidades[0][4] = 3;
  velocMedia[0] = 85;
  comprMedio[0] = 4;
  gapMedio[0] = 1;
  char buf[RECORD_SIZE];
  int n = formataAmostra(buf, sizeof buf);
  // Numbers are zero-padded to four digits: nrMsg 1 becomes 0001 and idVK 37 becomes 0037.
  // categorias[0][0] is the first of ten category counts and velocidades[0][4] the fifth of ten
  // speed counts.
  EXPECT_EQ(std::string(buf, static_cast<size_t>(n)),
            "#0001#0037#14/03/2039#10:00:00#15"
            "|00#0003,0000,0000,0000,0000,0000,0000,0000,0000,0000"
            "#0000,0000,0000,0000,0003,0000,0000,0000,0000,0000#0085#0004#0001#0000#");
}
