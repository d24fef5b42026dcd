// Speed correction, speed classes and categories.
#include "cycle/state.h"
#include "engine/engine.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>

namespace {

struct ClassifyTest : ::testing::Test {
  void SetUp() override { resetState(); }
};

void setFactors(int me40, int f40, int f60, int f80, int f100, int f120, int ma140) {
  fator_me40 = me40;
  fator_40_60 = f40;
  fator_60_80 = f60;
  fator_80_100 = f80;
  fator_100_120 = f100;
  fator_120_140 = f120;
  fator_ma140 = ma140;
}

void setCategory(int n, int min, int max, int mask) { categoria[n - 1] = {max, min, mask}; }

} // namespace

TEST_F(ClassifyTest, CalcFactorPicksTheBandOfTheMeasuredSpeed) {
  // Distinct factors per band show which band was chosen: x corrected by f %
  // is x * (100 + f) / 100, worked by hand.
  setFactors(-10, 10, 20, 30, 40, 50, 60);
  struct {
    float x, corrected;
  } cases[] = {
      {39.99f, 35.991f},   // 39.99 * 0.9
      {40.0f, 44.0f},      // 40 * 1.1
      {59.99f, 65.989f},   // 59.99 * 1.1
      {60.0f, 72.0f},      // 60 * 1.2
      {80.0f, 104.0f},     // 80 * 1.3
      {99.99f, 129.987f},  // 99.99 * 1.3
      {100.0f, 140.0f},    // 100 * 1.4
      {120.0f, 180.0f},    // 120 * 1.5
      {139.99f, 209.985f}, // 139.99 * 1.5
      {140.0f, 224.0f},    // 140 * 1.6
      {400.0f, 640.0f},    // 400 * 1.6
      {-5.0f, -4.5f},      // -5 * 0.9: below 40, negative included
      {0.5f, 0.45f},       // 0.5 * 0.9
  };
  for (auto &c : cases) EXPECT_FLOAT_EQ(calcFactor(c.x), c.corrected) << c.x;
  EXPECT_EQ(calcFactor(0.0f), 0.0f);
}

TEST_F(ClassifyTest, CalcFactorPercentages) {
  setFactors(0, -10, 0, 0, 5, 0, 0);
  EXPECT_FLOAT_EQ(calcFactor(100.0f), 105.0f);
  EXPECT_FLOAT_EQ(calcFactor(50.0f), 45.0f);
  EXPECT_FLOAT_EQ(calcFactor(108.0f), 113.4f);
  EXPECT_FLOAT_EQ(calcFactor(70.0f), 70.0f); // factor 0: unchanged
  setFactors(0, 0, 0, 0, 0, 0, 0);
  for (float x : {-3.0f, 12.5f, 57.3f, 199.0f}) EXPECT_EQ(calcFactor(x), x);
}

TEST_F(ClassifyTest, ClassVelLimits) {
  struct {
    int v, cls;
  } cases[] = {{INT_MIN, 0}, {-3, 0},  {0, 0},    {1, 1},   {39, 1},  {40, 2},  {59, 2},
               {60, 3},      {79, 3},  {80, 4},   {99, 4},  {100, 5}, {119, 5}, {120, 6},
               {139, 6},     {140, 7}, {400, 7},  {INT_MAX, 7}};
  for (auto &c : cases) EXPECT_EQ(classVel(c.v), c.cls) << c.v;
}

TEST_F(ClassifyTest, ClassCatByLengthWithoutAxles) {
  setCategory(1, 0, 250, 0);
  setCategory(2, 250, 600, 0);
  setCategory(3, 500, 900, 0); // overlaps category 2
  p_eixos = 0;
  struct {
    int len, eixos, cat;
  } cases[] = {
      {1, 0, 1},     // axle count ignored, 0 included
      {250, 9, 1},   // upper bound inclusive
      {251, 2, 2},   // lower bound strict
      {550, 2, 2},   // overlap: the lowest category wins
      {601, 2, 3},   {900, 2, 3},
      {901, 2, 10},  // no entry holds it
      {0, 2, 10},    {-40, 2, 10},
  };
  for (auto &c : cases) EXPECT_EQ(classCat(c.len, c.eixos), c.cat) << c.len << " cm";
}

TEST_F(ClassifyTest, ClassCatWithAxles) {
  setCategory(1, 0, 600, 7); // masks of categories 1 and 2 are never read
  setCategory(2, 0, 600, 7);
  setCategory(3, 0, 900, 4);
  setCategory(4, 0, 900, 0);
  setCategory(5, 900, 1800, 7);
  p_eixos = 1;
  struct {
    int len, eixos, cat;
  } cases[] = {
      {450, 2, 1},   // two axles: category 1
      {450, 0, 10},  // no axles
      {450, -1, 10},
      {450, 1, 3},   // one axle passes every mask from category 3 on
      {450, 5, 3},   // mask 4 accepts 5
      {450, 3, 10},  // mask 4 refuses 3, mask 0 refuses 3
      {700, 2, 10},  // 2 axles: mask 4 and mask 0 refuse
      {1000, 8, 5},  {1000, 9, 10},
  };
  for (auto &c : cases)
    EXPECT_EQ(classCat(c.len, c.eixos), c.cat) << c.len << " cm, " << c.eixos << " axles";
}

TEST_F(ClassifyTest, AxleMaskIsABitSubsetTest) {
  // axle mask AND 7 -> accepted axle counts.
  const char *accepted[8] = {"1", "12", "13", "1234", "15", "1256", "1357", "12345678"};
  p_eixos = 1;
  for (int mask = 0; mask < 16; ++mask) {
    setCategory(3, 0, 1000, mask);
    for (int n = 1; n <= 10; ++n) {
      bool ok = n <= 8 && std::strchr(accepted[mask & 7], '0' + n) != nullptr;
      EXPECT_EQ(classCat(500, n), ok ? 3 : 10) << "mask " << mask << ", " << n << " axles";
    }
  }
}

TEST_F(ClassifyTest, CutToIntNeverOverflows) {
  EXPECT_EQ(cutToInt(8.25f), 8);
  EXPECT_EQ(cutToInt(-8.9f), -8);
  EXPECT_EQ(cutToInt(1e20f), INT_MAX);
  EXPECT_EQ(cutToInt(-1e20f), INT_MIN);
  EXPECT_EQ(cutToInt(std::nanf("")), 0);
}
