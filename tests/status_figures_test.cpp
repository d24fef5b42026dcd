// The traffic figures on hand-computed cases: nearest-rank percentiles, the
// peak hour and its factor.
#include "status/traffic.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

TEST(Figures, NearestRankPercentiles) {
  std::vector<float> cem;
  for (int i = 1; i <= 100; ++i) cem.push_back(static_cast<float>(i) + 0.5f);
  const std::vector<float> dez = {10.9f, 20, 30, 40, 50, 60, 70, 80, 90.99f, 100};
  const std::vector<float> sete = {41, 52, 63, 74, 85, 96, 107};
  struct Case {
    const char *name;
    std::vector<float> v;
    int p, expected;
  } cases[] = {
      {"no speed", {}, 85, -1},
      {"one speed, cut", {97.99f}, 85, 97},
      {"one speed, V15", {97.99f}, 15, 97},
      // ceil(0.15 x 10) = 2, ceil(0.5 x 10) = 5, ceil(0.85 x 10) = 9.
      {"ten, V15", dez, 15, 20},
      {"ten, V50", dez, 50, 50},
      {"ten, V85, cut", dez, 85, 90},
      // ceil(1.05) = 2, ceil(3.5) = 4, ceil(5.95) = 6.
      {"seven, V15", sete, 15, 52},
      {"seven, V50", sete, 50, 74},
      {"seven, V85", sete, 85, 96},
      // Exact ranks: 0.85 x 100 in floating point is above 85 and would give rank 86.
      {"hundred, V85", cem, 85, 85},
      {"hundred, V15", cem, 15, 15},
      {"hundred, V50", cem, 50, 50},
      {"hundred, V100", cem, 100, 100},
  };
  for (const Case &c : cases) EXPECT_EQ(percentilProximo(c.v, c.p), c.expected) << c.name;
}

TEST(Figures, PeakHourAndItsFactor) {
  struct Case {
    const char *name;
    int T;
    std::map<int, long long> volumes; // interval -> passages; the rest are 0
    const char *pico;
    long long volume, maior;
    const char *fhp;
  } cases[] = {
      // 101 / (4 x 41).
      {"morning peak", 15, {{28, 10}, {29, 20}, {30, 30}, {31, 41}, {32, 5}}, "07:00-08:00", 101, 41,
       "0.62"},
      // Two runs of 100: the earlier wins, though the later has the busier interval.
      {"tie, earliest wins", 15,
       {{28, 25}, {29, 25}, {30, 25}, {31, 25}, {68, 10}, {69, 40}, {70, 40}, {71, 10}},
       "07:00-08:00", 100, 25, "1.00"},
      // Every run holding 09:00 ties with the one holding 10:00: the first starts at 08:15.
      {"overlapping tie", 15, {{36, 50}, {40, 50}}, "08:15-09:15", 50, 50, "0.25"},
      // One interval an hour: the busiest hour, earliest on a tie, and no factor.
      {"T = 60", 60, {{8, 500}, {17, 500}, {12, 499}}, "08:00-09:00", 500, 500, "-"},
      {"last hour, T = 5", 5, {{275, 1}, {276, 3}, {280, 3}, {287, 3}}, "23:00-24:00", 9, 3,
       "0.25"},
      {"T = 5, 12 intervals", 5, {{96, 12}, {100, 6}, {107, 6}, {108, 1}}, "08:00-09:00", 24, 12,
       "0.17"},
      {"no passages", 15, {}, "00:00-01:00", 0, 0, "-"},
  };
  for (const Case &c : cases) {
    std::vector<long long> v(24 * 60 / c.T, 0);
    for (const auto &x : c.volumes) v[x.first] = x.second;
    const HoraPico h = horaPico(v.data(), static_cast<int>(v.size()), c.T);
    EXPECT_EQ(textoPico(h, c.T), c.pico) << c.name;
    EXPECT_EQ(h.volume, c.volume) << c.name;
    EXPECT_EQ(h.maior, c.maior) << c.name;
    EXPECT_EQ(textoFhp(h, c.T), c.fhp) << c.name;
  }
}
