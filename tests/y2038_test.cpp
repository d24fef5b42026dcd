// The clock, the interval bounds and the record past January 2038, when a 32-bit
// time_t would have wrapped. Instants are seconds since the epoch, read in UTC.
#include "clock/clock.h"
#include "clock/clock_test.h"
#include "cycle/state.h"
#include "record/record.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

// The 2039 and 2099 instants below cannot be held in a 32-bit time_t.
static_assert(sizeof(time_t) == 8, "time_t must hold instants past 2038 on every target");

namespace {

// The largest signed 32-bit value; one second more is the first instant a 32-bit clock could not
// hold.
constexpr long long LAST_32BIT = 2147483647LL; // 2038-01-19 03:14:07
constexpr long long T2039 = 2183710023LL;      // 2039-03-14 10:07:03

// TearDown puts the system clock back so that no later test keeps reading the fixed test instant.
struct Y2038Test : ::testing::Test {
  void SetUp() override { resetState(); }
  void TearDown() override { useSystemClock(); }
};

// The g_ fields carry the two-digit year, so 2039 reads as 39.
std::string gFields() {
  return std::to_string(g_day) + "," + std::to_string(g_month) + "," + std::to_string(g_year) +
         "," + std::to_string(g_hour) + "," + std::to_string(g_min) + "," + std::to_string(g_sec);
}

} // namespace

// Each case sets the clock, then checks the text from getRelOlimex and the six DtAtual fields:
// day, month, two-digit year, hour, minute, second.
TEST_F(Y2038Test, ClockText) {
  struct {
    long long t;
    const char *text;
    int fields[6];
  } cases[] = {
      {LAST_32BIT, "2038-01-19 03:14:07", {19, 1, 38, 3, 14, 7}},
      {LAST_32BIT + 1, "2038-01-19 03:14:08", {19, 1, 38, 3, 14, 8}},
      {T2039, "2039-03-14 10:07:03", {14, 3, 39, 10, 7, 3}},
      {4102444799LL, "2099-12-31 23:59:59", {31, 12, 99, 23, 59, 59}},
  };
  for (auto &c : cases) {
    setClockForTest(static_cast<time_t>(c.t));
    char buf[TS_SIZE];
    getRelOlimex(buf);
    EXPECT_STREQ(buf, c.text);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(DtAtual[i], c.fields[i]) << c.text << " field " << i;
  }
}

// Rule 1 goes back a calendar day through mktime, which a 32-bit time_t breaks.
TEST_F(Y2038Test, IntervalFromClock) {
  // showTimeCons yields the last complete interval before the clock: at 10:07:03 with T 15 the
  // current one starts at 10:00, so the result is 09:45 to 09:59:59; at 00:03 on 1 March it falls
  // back to 28 February in 2039 and to 29 February in the leap year 2040.
  struct {
    int T;
    long long t;
    const char *start, *end, *g;
  } cases[] = {
      {15, T2039, "2039-03-14 09:45:00", "2039-03-14 09:59:59", "14,3,39,9,45,0"},
      {15, 2183710560LL /* 10:16:00 */, "2039-03-14 10:00:00", "2039-03-14 10:14:59",
       "14,3,39,10,0,0"},
      {5, LAST_32BIT + 1, "2038-01-19 03:05:00", "2038-01-19 03:09:59", "19,1,38,3,5,0"},
      {15, 2182550580LL /* 2039-03-01 00:03 */, "2039-02-28 23:45:00", "2039-02-28 23:59:59",
       "28,2,39,23,45,0"},
      {60, 2214174000LL /* 2040-03-01 00:20 */, "2040-02-29 23:00:00", "2040-02-29 23:59:59",
       "29,2,40,23,0,0"},
  };
  for (auto &c : cases) {
    setClockForTest(static_cast<time_t>(c.t));
    char start[TS_SIZE], end[TS_SIZE];
    showTimeCons(c.T, start, end);
    EXPECT_STREQ(start, c.start) << c.t;
    EXPECT_STREQ(end, c.end) << c.t;
    EXPECT_EQ(gFields(), c.g) << c.t;
  }
}

// getTimeOldCons instead returns the interval that contains the passage time itself: 10:07:33 lies
// in 10:00 to 10:14:59.
TEST_F(Y2038Test, IntervalOfPassage) {
  char start[TS_SIZE], end[TS_SIZE];
  getTimeOldCons(15, "2039-03-14 10:07:33", start, end);
  EXPECT_STREQ(start, "2039-03-14 10:00:00");
  EXPECT_STREQ(end, "2039-03-14 10:14:59");
  EXPECT_EQ(gFields(), "14,3,39,10,0,0");
}

// The expectations place the end at 10:15:00, one second after 10:14:59: the clock gives 0 before
// that second and 1 from it onward.
TEST_F(Y2038Test, IntervalEnd) {
  struct {
    long long t;
    int ended;
  } cases[] = {
      {2183710498LL, 0}, // 10:14:58
      {2183710500LL, 1}, // 10:15:00
      {2214174000LL, 1}, // 2040-03-01 00:20:00: the year decides
  };
  for (auto &c : cases) {
    setClockForTest(static_cast<time_t>(c.t));
    char now[TS_SIZE], compact[COMPACT_SIZE];
    getRelOlimex(now);
    cleanStringData("2039-03-14 10:14:59", compact);
    EXPECT_STREQ(compact, "390314101459");
    EXPECT_EQ(checkEndCons(), c.ended) << now;
  }
}

// At 10:16:00 showTimeCons picks the interval starting at 10:00. The lane is given 3 passages in
// category 1 (column 0) and 3 in speed class 5 (column 4), and the record must print the year with
// four digits, 2039, although g_year holds 39.
TEST_F(Y2038Test, RecordOfAn2039Interval) {
  setClockForTest(static_cast<time_t>(2183710560LL)); // 2039-03-14 10:16:00
  char start[TS_SIZE], end[TS_SIZE];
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
  EXPECT_EQ(std::string(buf, static_cast<size_t>(n)),
            "#0001#0037#14/03/2039#10:00:00#15"
            "|00#0003,0000,0000,0000,0000,0000,0000,0000,0000,0000"
            "#0000,0000,0000,0000,0003,0000,0000,0000,0000,0000#0085#0004#0001#0000#");
}
