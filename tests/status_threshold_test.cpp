// Threshold ranges: each form of the guidelines at and around its ends, the
// plain number of a figure that warns low, and malformed texts.
#include "status/threshold.h"

#include <gtest/gtest.h>

TEST(Threshold, FormsAtAndAroundTheirEnds) {
  const double NADA = -12345; // no value: the text is malformed
  struct Case {
    const char *texto;
    bool numeroEhMinimo;
    const char *canonico; // nullptr: malformed
    std::vector<std::pair<double, bool>> valores; // value, alerts
  } cases[] = {
      // "10": outside 0..10.
      {"10", false, "10", {{-0.1, true}, {0, false}, {10, false}, {10.01, true}}},
      // "10:": below 10.
      {"10:", false, "10:", {{9.99, true}, {10, false}, {1e9, false}}},
      // "~:10": above 10.
      {"~:10", false, "~:10", {{-1e9, false}, {10, false}, {10.01, true}}},
      // "10:20": outside 10..20.
      {"10:20", false, "10:20",
       {{9.99, true}, {10, false}, {15, false}, {20, false}, {20.01, true}}},
      // "@10:20": inside 10..20, ends included.
      {"@10:20", false, "@10:20",
       {{9.99, false}, {10, true}, {15, true}, {20, true}, {20.01, false}}},
      // A plain number of a figure that warns low (free disk) keeps "below n".
      {"10", true, "10:", {{9.9, true}, {10, false}, {30.4, false}}},
      {"10:", true, "10:", {{9.9, true}, {10, false}}},
      {"@10", true, "@10", {{-0.1, false}, {0, true}, {10, true}, {10.1, false}}},
      // Spellings that mean the same as a canonical form.
      {"0:10", false, "10", {{-0.1, true}, {10, false}, {10.1, true}}},
      {":10", false, "10", {{10, false}, {10.1, true}}},
      {"-5:5.5", false, "-5:5.5", {{-5.1, true}, {-5, false}, {5.5, false}, {5.6, true}}},
      {"7:7", false, "7:7", {{6.9, true}, {7, false}, {7.1, true}}},
      {"~:", false, "~:", {{-1e9, false}, {1e9, false}}},
      {"+3", false, "3", {{3, false}, {3.5, true}}},
      {"1.5", false, "1.5", {{1.5, false}, {1.51, true}}},
      // Malformed: a start above its end, and texts that are no range.
      {"20:10", false, nullptr, {}},
      {"@20:10", false, nullptr, {}},
      {"10.1:10", false, nullptr, {}},
      {"", false, nullptr, {}},
      {"@", false, nullptr, {}},
      {":", false, nullptr, {}},
      {"~", false, nullptr, {}},
      {"~10", false, nullptr, {}},
      {"10~", false, nullptr, {}},
      {"x", false, nullptr, {}},
      {"10:x", false, nullptr, {}},
      {"10:20:30", false, nullptr, {}},
      {"@@10", false, nullptr, {}},
      {" 10", false, nullptr, {}},
      {"10 ", false, nullptr, {}},
      {"1e3", false, nullptr, {}},
      {"inf", false, nullptr, {}},
      {"nan", false, nullptr, {}},
      {"0x10", false, nullptr, {}},
      {".", false, nullptr, {}},
      {"-", false, nullptr, {}},
  };
  for (const Case &c : cases) {
    Limiar l;
    l.fim = NADA;
    const bool ok = leLimiar(c.texto, c.numeroEhMinimo, &l);
    if (!c.canonico) {
      EXPECT_FALSE(ok) << "'" << c.texto << "' taken as " << textoLimiar(l);
      EXPECT_EQ(l.fim, NADA) << "'" << c.texto << "': a malformed range left a value";
      continue;
    }
    ASSERT_TRUE(ok) << "'" << c.texto << "'";
    EXPECT_EQ(textoLimiar(l), c.canonico) << c.texto;
    for (const auto &v : c.valores)
      EXPECT_EQ(alerta(l, v.first), v.second) << "'" << c.texto << "' at " << v.first;
  }
}

TEST(Threshold, MinutesToSecondsKeepTheForm) {
  Limiar l;
  ASSERT_TRUE(leLimiar("@0.5:2", false, &l));
  const Limiar s = escalaLimiar(l, 60);
  EXPECT_EQ(textoLimiar(s), "@30:120");
  EXPECT_TRUE(alerta(s, 30));
  EXPECT_FALSE(alerta(s, 121));
  EXPECT_EQ(textoLimiar(escalaLimiar(limiarDesde(10), 60)), "600:");
  EXPECT_EQ(textoLimiar(escalaLimiar(limiarAte(31), 60)), "1860");
}
