// The traffic figures on hand-computed cases: nearest-rank percentiles, the
// peak hour and its factor; the calibration rule on figures given directly; the
// day book's text, read back or refused; days in the local zone; and the gap
// rule against the weeks before.
#include "status/book.h"
#include "status/dates.h"
#include "status/health.h"
#include "status/problems.h"
#include "status/traffic.h"

#include "clock/clock.h"
#include "zone.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <functional>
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

// The calibration rule on states, car counts and medians given directly.
TEST(Figures, CalibrationAgainstTheOtherLanes) {
  const EstadoPista OK = EST_OK;
  struct Case {
    const char *name;
    std::vector<EstadoPista> estado;
    std::vector<long long> carros;
    std::vector<double> mediana; // cm
    std::vector<int> falha;      // 1 fails, 0 judged and ok, -1 not judged
  } cases[] = {
      {"three lanes, one 15 % long", {OK, OK, OK}, {200, 200, 200}, {430, 431, 495}, {0, 0, 1}},
      // The mean of the other two would put both good lanes past 10 %.
      {"three lanes, one 30 % long", {OK, OK, OK}, {200, 200, 200}, {430, 431, 560}, {0, 0, 1}},
      {"three lanes, two equal", {OK, OK, OK}, {200, 200, 200}, {430, 430, 540}, {0, 0, 1}},
      {"four lanes, one 30 % long", {OK, OK, OK, OK}, {200, 200, 200, 200},
       {430, 431, 432, 560}, {0, 0, 0, 1}},
      // Half the lanes disagree, and nothing tells which half is right.
      {"four lanes, two and two 30 % apart", {OK, OK, OK, OK}, {200, 200, 200, 200},
       {430, 431, 560, 570}, {1, 1, 1, 1}},
      {"four lanes, two and two 20 % apart", {OK, OK, OK, OK}, {200, 200, 200, 200},
       {449, 451, 374, 373}, {1, 1, 1, 1}},
      {"four lanes, one 15 % long", {OK, OK, OK, OK}, {200, 200, 200, 200},
       {430, 431, 429, 495}, {0, 0, 0, 1}},
      {"two lanes, the longer one farther from 430", {OK, OK}, {200, 200}, {430, 480}, {0, 1}},
      {"two lanes, the shorter one farther from 430", {OK, OK}, {200, 200}, {380, 440}, {1, 0}},
      {"two lanes equally far from 430", {OK, OK}, {200, 200}, {380, 480}, {0, 0}},
      {"exactly 10 % apart", {OK, OK}, {200, 200}, {473, 430}, {0, 0}},
      {"just over 10 % apart", {OK, OK}, {200, 200}, {473.5, 430}, {1, 0}},
      {"one lane at 600 cm", {OK}, {100}, {600}, {1}},
      {"one lane at 516 cm, 20 % over 430", {OK}, {100}, {516}, {0}},
      {"99 car-band passages", {OK, OK}, {200, 99}, {430, 600}, {0, -1}},
      // Lane 3 would make 480 the median and lane 1 the one off.
      {"a lane failing another state takes no part", {OK, OK, EST_VOLUME}, {200, 200, 200},
       {430, 480, 480}, {0, 1, -1}},
      {"no lane with cars", {OK, OK}, {0, 0}, {0, 0}, {-1, -1}},
  };
  for (const Case &c : cases) {
    const int n = static_cast<int>(c.estado.size());
    Calibracao cal[MAX_PISTAS];
    julgaCalibracao(n, c.estado.data(), c.carros.data(), c.mediana.data(), Limites{}, cal);
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(cal[i].julgada, c.falha[i] >= 0) << c.name << ": lane " << i + 1;
      EXPECT_EQ(cal[i].falha, c.falha[i] == 1) << c.name << ": lane " << i + 1;
    }
  }
}

TEST(Figures, MedianCarLengthFromTheHistogram) {
  struct Case {
    const char *name;
    std::vector<std::pair<int, long long>> cm; // length, passages
    double mediana;
  } cases[] = {
      {"odd count", {{430, 1}, {431, 1}, {500, 1}}, 431},
      {"even count: the mean of the two middle values", {{440, 1}, {441, 1}}, 440.5},
      {"even count, middle values in different bins", {{430, 2}, {440, 2}}, 435},
      {"band ends", {{250, 1}, {700, 1}}, 475},
      {"none", {}, 0},
  };
  for (const Case &c : cases) {
    ResumoPista l{};
    for (const auto &x : c.cm) l.comprCarro[x.first - CARRO_MIN_CM] = x.second;
    EXPECT_EQ(medianaCarros(l), c.mediana) << c.name;
  }
}

namespace {

time_t utc(const char *texto) {
  struct tm tm = {};
  strptime(texto, "%Y-%m-%d %H:%M:%S", &tm);
  return timegm(&tm);
}

const char *const CHAVE = "pistas 2 periodo 15 limites 200 km/h 1500 cm";

// 2025-03-13 on two lanes at period T: lane 1 counts three passages of four
// (one implausible), lane 2 two; two more rows name no lane.
ResumoDia diaDeDuasPistas(int T) {
  ResumoDia r{};
  r.dia = "2025-03-13";
  r.T = T;
  r.linhas = 8;
  const struct {
    int pista, hora, minuto, cat, classe, kmh, cm;
  } ps[] = {
      {1, 7, 10, 0, 3, 95, 430}, {1, 7, 20, 0, 3, 95, 430}, {1, 17, 5, 2, 5, 130, 1800},
      {2, 17, 40, 0, 2, 60, 450}, {2, 23, 59, 1, -1, 250, 460},
  };
  for (const auto &p : ps) {
    ResumoPista &l = r.pista[p.pista - 1];
    ++l.passagens;
    ++l.contadas;
    ++l.hora[p.hora];
    if (T == 15) ++l.intervalo[(p.hora * 60 + p.minuto) / T];
    ++l.cat[p.cat];
    if (p.classe >= 0) ++l.classe[p.classe];
    ++l.barraVel[std::min(p.kmh / LARGURA_BARRA_VEL, N_BARRAS_VEL - 1)];
    if (p.cm >= CARRO_MIN_CM && p.cm <= CARRO_MAX_CM) ++l.comprCarro[p.cm - CARRO_MIN_CM];
  }
  ++r.pista[0].passagens; // not counted
  r.pista[0].implausiveis = 1;
  r.pista[0].maiorSequencia = 2;
  r.pista[0].seqTvel = "95";
  r.pista[0].seqTocup = "150";
  r.pista[0].seqInicio = "2025-03-13 07:10:00";
  r.pista[1].maiorSequencia = 1;
  r.pista[1].seqTvel = "60";
  r.pista[1].seqTocup = "300";
  r.pista[1].seqInicio = "2025-03-13 17:40:00";
  return r;
}

// One change to a book's text: value `valor` (0-based) of the line that starts
// with `linha` becomes `novo`; with valor -1, the first `linha` in the text does.
struct Edicao {
  const char *linha;
  int valor;
  std::string novo;
};

std::string edita(std::string t, const Edicao &e) {
  const std::string de = e.valor < 0 ? e.linha : "\n" + std::string(e.linha) + " ";
  size_t p = t.find(de);
  if (p == std::string::npos) {
    ADD_FAILURE() << "no \"" << e.linha << "\" in the book's text";
    return t;
  }
  if (e.valor < 0) return t.replace(p, de.size(), e.novo);
  p += de.size();
  for (int i = 0; i < e.valor; ++i) p = t.find(' ', p) + 1;
  return t.replace(p, t.find_first_of(" \n", p) - p, e.novo);
}

} // namespace

// Days in the board's local time, with POSIX zone rules so that the test needs
// no time-zone data: when a day is over and final, the day judged by default,
// the hours that happened, and a day's weekday.
TEST(Figures, DaysInTheLocalZone) {
  // Clocks back at midnight (2025-02-16 00:00 -02 becomes 2025-02-15 23:00 -03)
  // and forward at midnight (2025-11-02 00:00 -03 becomes 01:00 -02).
  const char *const MEIA_NOITE = "<-03>3<-02>,M11.1.0/0,M2.3.0/0";
  // Forward at 02:00 on 2025-03-30, back at 03:00 to 02:00 on 2025-10-26.
  const char *const DUAS = "CET-1CEST,M3.5.0,M10.5.0/3";
  // Forward at 01:00 on 2025-03-30, back at 02:00 to 01:00 on 2025-10-26.
  const char *const UMA = "GMT0BST,M3.5.0/1,M10.5.0";
  struct Case {
    const char *name, *tz, *dia;
    const char *fim;       // UTC
    int horas, semana;     // hours the day had; 0 Sunday
    int repetida, pulada;  // the clock hour that happened twice, or none; -1: none
  } cases[] = {
      {"UTC", "UTC0", "2025-03-13", "2025-03-14 00:00:00", 24, 4, -1, -1},
      {"back at midnight: 23:00 twice", MEIA_NOITE, "2025-02-15", "2025-02-16 03:00:00", 25, 6,
       23, -1},
      {"the day after it", MEIA_NOITE, "2025-02-16", "2025-02-17 03:00:00", 24, 0, -1, -1},
      {"forward at midnight: the day before", MEIA_NOITE, "2025-11-01", "2025-11-02 03:00:00", 24,
       6, -1, -1},
      {"forward at midnight: no 00:00", MEIA_NOITE, "2025-11-02", "2025-11-03 02:00:00", 23, 0,
       -1, 0},
      {"forward at 02:00", DUAS, "2025-03-30", "2025-03-30 22:00:00", 23, 0, -1, 2},
      {"back at 03:00", DUAS, "2025-10-26", "2025-10-26 23:00:00", 25, 0, 2, -1},
      {"forward at 01:00", UMA, "2025-03-30", "2025-03-30 23:00:00", 23, 0, -1, 1},
      {"back at 02:00: 01:00 twice", UMA, "2025-10-26", "2025-10-27 00:00:00", 25, 0, 1, -1},
  };
  for (const Case &c : cases) {
    Zona z(c.tz);
    const time_t fim = utc(c.fim);
    EXPECT_EQ(fimDoDia(c.dia), fim) << c.name;
    EXPECT_FALSE(diaFinal(c.dia, fim - 1)) << c.name;
    EXPECT_FALSE(diaFinal(c.dia, fim + MARGEM_FINAL_S - 1)) << c.name;
    EXPECT_TRUE(diaFinal(c.dia, fim + MARGEM_FINAL_S)) << c.name;
    // The day judged by default: this one once final, the one before until then.
    EXPECT_EQ(ultimoDiaFinal(fim + MARGEM_FINAL_S), c.dia) << c.name;
    EXPECT_EQ(ultimoDiaFinal(fim + MARGEM_FINAL_S - 1), diaDeslocado(c.dia, -1)) << c.name;
    EXPECT_EQ(diaDeslocado(diaDeslocado(c.dia, 1), -1), c.dia) << c.name;
    EXPECT_EQ(diaDaSemana(c.dia), c.semana) << c.name;
    int vezes[24], horas = 0;
    vezesDasHoras(c.dia, vezes);
    for (int h = 0; h < 24; ++h) {
      horas += vezes[h];
      EXPECT_EQ(vezes[h], h == c.repetida ? 2 : h == c.pulada ? 0 : 1) << c.name << ": " << h;
    }
    EXPECT_EQ(horas, c.horas) << c.name;
  }
}

// The rules that read clock hours, on days of 23 and 25 hours: a repeated
// night hour holds two hours' passages, a skipped hour is not silence.
TEST(Figures, HealthOnDaysOfTwentyThreeAndTwentyFiveHours) {
  const char *const UMA = "GMT0BST,M3.5.0/1,M10.5.0";
  const char *const CINCO = "<-03>3<-02>,M11.1.0/5,M2.3.0/5"; // 05:00 skipped on 2025-11-02
  struct Case {
    const char *name, *tz, *dia;
    long long noite, meioDia;  // lane 1's passages at 01:00 and 13:00
    int paradaDe, paradaAte;   // lane 1 silent in [de, ate) from 05:00
    EstadoPista esperado;
  } cases[] = {
      {"01:00 twice: 30 in two hours against 20", UMA, "2025-10-26", 30, 20, 0, 0, EST_OK},
      {"the same on a day of 24 hours", UMA, "2025-10-19", 30, 20, 0, 0, EST_NOITE},
      {"01:00 skipped", UMA, "2025-03-30", 0, 20, 0, 0, EST_OK},
      {"silent 06:00-09:00 after a skipped 05:00", CINCO, "2025-11-02", 0, 20, 5, 9, EST_OK},
      {"silent 06:00-10:00 after a skipped 05:00", CINCO, "2025-11-02", 0, 20, 5, 10, EST_PARADA},
  };
  for (const Case &c : cases) {
    Zona z(c.tz);
    SaudeDia s{};
    s.resumo.dia = c.dia;
    for (int p = 0; p < 2; ++p)
      for (int h = 0; h < 24; ++h) s.resumo.pista[p].hora[h] = 25;
    s.resumo.pista[0].hora[1] = c.noite;
    s.resumo.pista[0].hora[13] = c.meioDia;
    for (int h = c.paradaDe; h < c.paradaAte; ++h) s.resumo.pista[0].hora[h] = 0;
    for (int p = 0; p < 2; ++p) {
      long long t = 0;
      for (long long n : s.resumo.pista[p].hora) t += n;
      s.resumo.pista[p].passagens = s.resumo.pista[p].contadas = t;
    }
    julgaDia(s, 2, Limites{});
    EXPECT_EQ(s.estado[0], c.esperado) << c.name << ": " << s.figuras[0];
  }
}

TEST(DayBook, TheWrittenTextIsReadBackAsWritten) {
  // The format itself: a day at 60 min on one lane, one passage.
  ResumoDia um{};
  um.dia = "2025-03-13";
  um.T = 60;
  um.linhas = 1;
  ResumoPista &l = um.pista[0];
  l.passagens = l.contadas = l.hora[8] = l.intervalo[8] = l.cat[1] = l.classe[2] = 1;
  l.barraVel[9] = l.comprCarro[0] = l.maiorSequencia = 1;
  l.seqTvel = "95";
  l.seqTocup = "150";
  l.seqInicio = "2025-03-13 08:30:00";
  auto valores = [](int n, int um) {
    std::string s;
    for (int i = 0; i < n; ++i) s += i == um ? " 1" : " 0";
    return s;
  };
  EXPECT_EQ(textoDoLivro(um, "k", 1),
            "viduzevazVKR-status livro do dia, versao 2\nchave k\ndia 2025-03-13\nlinhas 1\n"
            "pista 1 passagens 1\npista 1 contadas 1\npista 1 implausiveis 0\n"
            "pista 1 sequencia 1 95 150 2025-03-13 08:30:00\n"
            "pista 1 horas" + valores(24, 8) + "\npista 1 intervalos" + valores(24, 8) +
            "\npista 1 categorias" + valores(10, 1) + "\npista 1 classes" + valores(7, 2) +
            "\npista 1 velocidades" + valores(21, 9) + "\npista 1 carros" + valores(451, 0) +
            "\nfim\n");

  const struct {
    const char *name;
    ResumoDia r;
    int pistas;
  } cases[] = {
      {"two lanes at 15 min", diaDeDuasPistas(15), 2},
      {"a period that does not tile the day: no intervals", diaDeDuasPistas(7), 2},
      {"one lane at 60 min", um, 1},
      {"an empty day", [] { ResumoDia r{}; r.dia = "2025-03-13"; r.T = 15; return r; }(), 8},
  };
  for (const auto &c : cases) {
    const std::string t = textoDoLivro(c.r, CHAVE, c.pistas);
    ResumoDia lido;
    ASSERT_TRUE(analisaLivro(t, c.r.dia, CHAVE, c.pistas, c.r.T, &lido)) << c.name << "\n" << t;
    EXPECT_EQ(textoDoLivro(lido, CHAVE, c.pistas), t) << c.name;
    EXPECT_EQ(lido.T, c.r.T) << c.name;
    EXPECT_EQ(lido.pista[0].seqInicio, c.r.pista[0].seqInicio) << c.name;
  }
}

TEST(DayBook, DamagedTextIsRefused) {
  const std::string bom = textoDoLivro(diaDeDuasPistas(15), CHAVE, 2);
  const std::string MAX = std::to_string(LLONG_MAX);
  const struct {
    const char *name;
    std::vector<Edicao> edicoes;
    int pistas = 2, T = 15;
  } cases[] = {
      {"another format version", {{"versao 2", -1, "versao 3"}}},
      {"another key", {{"\nchave pistas 2", -1, "\nchave pistas 3"}}},
      {"another day", {{"dia 2025-03-13", -1, "dia 2025-03-12"}}},
      {"a lane fewer than read", {}, 3},
      {"a lane more than read", {}, 1},
      {"another period", {}, 2, 10},
      {"intervals of a period that does not tile the day", {}, 2, 7},
      {"no line end after fim", {{"fim\n", -1, "fim"}}},
      {"a line after fim", {{"fim\n", -1, "fim\nfim\n"}}},
      {"an empty line after fim", {{"fim\n", -1, "fim\n\n"}}},
      {"a value missing", {{"pista 1 classes 0 0", -1, "pista 1 classes 0"}}},
      {"a value too many", {{"pista 1 categorias ", -1, "pista 1 categorias 0 "}}},
      // Sums that do not agree.
      {"hours off", {{"pista 1 horas", 7, "3"}}},
      {"intervals off", {{"pista 1 intervalos", 68, "0"}}},
      {"categories off", {{"pista 2 categorias", 1, "2"}}},
      {"speed bars off", {{"pista 2 velocidades", 20, "0"}}},
      {"counted above passages", {{"pista 2 passagens", 0, "1"}}},
      {"implausible above counted", {{"pista 1 implausiveis", 0, "4"}}},
      {"classes above counted", {{"pista 1 classes", 3, "4"}}},
      {"car lengths above counted", {{"pista 1 carros", 0, "4"}}},
      {"passages above the day's rows", {{"linhas", 0, "5"}}},
      {"a run longer than counted", {{"pista 2 sequencia", 0, "3"}}},
      {"a run without its reading", {{" 60 300 2025-03-13 17:40:00", -1, ""}}},
      {"a reading without its start", {{" 2025-03-13 17:40:00", -1, ""}}},
      // Spellings the writer never uses.
      {"a plus sign", {{"pista 1 passagens", 0, "+4"}}},
      {"a leading zero", {{"pista 1 passagens", 0, "04"}}},
      {"a trailing space", {{"pista 1 passagens 4\n", -1, "pista 1 passagens 4 \n"}}},
      {"two spaces", {{"pista 1 passagens 4", -1, "pista 1 passagens  4"}}},
      {"a tab", {{"pista 1 passagens 4", -1, "pista 1 passagens\t4"}}},
      {"a carriage return", {{"\nlinhas 8\n", -1, "\nlinhas 8\r\n"}}},
      {"a control character in a reading", {{"17:40:00", -1, "17:40\x01"}}},
      {"a negative that keeps the sums", {{"pista 1 horas", 0, "-1"}, {"pista 1 horas", 7, "3"}}},
      {"a number past long long", {{"linhas", 0, "9223372036854775808"}}},
      {"a huge number", {{"linhas", 0, "99999999999999999999999999"}}},
      {"sums past the largest count",
       {{"linhas", 0, MAX}, {"pista 1 passagens", 0, MAX}, {"pista 1 contadas", 0, MAX},
        {"pista 1 horas", 7, MAX}}},
  };
  ResumoDia r{};
  r.linhas = -7; // a reader's own value: a refusal leaves it
  for (const auto &c : cases) {
    std::string t = bom;
    for (const Edicao &e : c.edicoes) t = edita(t, e);
    EXPECT_FALSE(analisaLivro(t, "2025-03-13", CHAVE, c.pistas, c.T, &r)) << c.name << "\n" << t;
    EXPECT_EQ(r.linhas, -7) << c.name;
  }
  // A file cut anywhere.
  for (size_t n = 0; n < bom.size(); ++n)
    ASSERT_FALSE(analisaLivro(bom.substr(0, n), "2025-03-13", CHAVE, 2, 15, &r)) << n;
  EXPECT_EQ(r.linhas, -7);
  // The key and day the caller asks for.
  EXPECT_FALSE(analisaLivro(bom, "2025-03-12", CHAVE, 2, 15, &r));
  EXPECT_FALSE(analisaLivro(bom, "2025-03-13", "pistas 2", 2, 15, &r));
  EXPECT_TRUE(analisaLivro(bom, "2025-03-13", CHAVE, 2, 15, &r));
}

namespace {

// A final day of two lanes and its four weeks before, each lane counting 30
// an hour from 05:00 to 21:59 and 2 in the other hours.
SaudeDia diaComSemanas(const char *dia) {
  SaudeDia s{};
  s.resumo.dia = dia;
  s.inteiro = true;
  for (int p = 0; p < 2; ++p)
    for (int h = 0; h < 24; ++h) {
      const long long n = h >= 5 && h < 22 ? 30 : 2;
      s.resumo.pista[p].hora[h] = n;
      for (SemanaDia &w : s.lacunaSemanas.dia) {
        w.presente = w.sequencias = true;
        w.hora[p][h] = n;
      }
    }
  return s;
}

void somaPassagens(SaudeDia &s) {
  for (int p = 0; p < 2; ++p) {
    long long t = 0;
    for (long long n : s.resumo.pista[p].hora) t += n;
    s.resumo.pista[p].passagens = s.resumo.pista[p].contadas = t;
    for (SemanaDia &w : s.lacunaSemanas.dia) {
      w.passagens[p] = 0;
      for (long long n : w.hora[p]) w.passagens[p] += n;
    }
  }
}

void silencio(long long *hora, int de, int ate) {
  for (int h = de; h <= ate; ++h) hora[h] = 0;
}

// Lane 1 silent from 03:00 to 07:59, where the weeks counted 15 an hour.
void silencioAoRedorDas5(SaudeDia &s) {
  for (SemanaDia &w : s.lacunaSemanas.dia)
    for (int h = 3; h <= 7; ++h) w.hora[0][h] = 15;
  silencio(s.resumo.pista[0].hora, 3, 7);
}

} // namespace

// The gap rule on lane 1: silent clock hours against the median of the same
// clock hour on the same weekday of the weeks that take part.
TEST(Figures, GapsAgainstTheWeeksBefore) {
  const char *const UTC = "UTC0";
  const char *const UMA = "GMT0BST,M3.5.0/1,M10.5.0";         // 01:00 twice on 2025-10-26
  const char *const CINCO = "<-03>3<-02>,M11.1.0/5,M2.3.0/5"; // 05:00 skipped on 2025-11-02
  struct Case {
    const char *name, *tz, *dia;
    std::function<void(SaudeDia &, Limites &)> monta;
    EstadoPista esperado;
    const char *figuras; // lane 1's, when it fails
  } cases[] = {
      {"two daytime hours silent", UTC, "2025-03-14",
       [](SaudeDia &s, Limites &) { silencio(s.resumo.pista[0].hora, 14, 15); }, EST_LACUNA,
       "sem passagens 14:00-15:59 (esperadas 60)"},
      {"a quiet night below M", UTC, "2025-03-14",
       [](SaudeDia &s, Limites &) { silencio(s.resumo.pista[0].hora, 0, 4); }, EST_OK, ""},
      {"expected exactly M", UTC, "2025-03-14",
       [](SaudeDia &s, Limites &l) { silencio(s.resumo.pista[0].hora, 14, 15), l.lacunaMin = 60; },
       EST_LACUNA, "sem passagens 14:00-15:59 (esperadas 60)"},
      {"expected just below M", UTC, "2025-03-14",
       [](SaudeDia &s, Limites &l) { silencio(s.resumo.pista[0].hora, 14, 15), l.lacunaMin = 61; },
       EST_OK, ""},
      {"two runs, each named", UTC, "2025-03-14",
       [](SaudeDia &s, Limites &) {
         silencio(s.resumo.pista[0].hora, 8, 8), silencio(s.resumo.pista[0].hora, 14, 15);
       },
       EST_LACUNA, "sem passagens 08:00-08:59 (esperadas 30) e 14:00-15:59 (esperadas 60)"},
      {"the median of four weeks: the mean of the middle two", UTC, "2025-03-14",
       [](SaudeDia &s, Limites &) {
         silencio(s.resumo.pista[0].hora, 14, 14);
         const long long n[] = {50, 10, 41, 20};
         for (int w = 0; w < 4; ++w) s.lacunaSemanas.dia[w].hora[0][14] = n[w];
       },
       EST_LACUNA, "sem passagens 14:00-14:59 (esperadas 30.5)"},
      {"a silent day still open", UTC, "2025-03-14",
       [](SaudeDia &s, Limites &) { silencio(s.resumo.pista[0].hora, 14, 15), s.inteiro = false; },
       EST_OK, ""},
      {"two weeks missing: no verdict", UTC, "2025-03-14",
       [](SaudeDia &s, Limites &) {
         silencio(s.resumo.pista[0].hora, 14, 15);
         s.lacunaSemanas.dia[1] = s.lacunaSemanas.dia[3] = SemanaDia{};
       },
       EST_OK, ""},
      {"...unless --volume-weeks 2", UTC, "2025-03-14",
       [](SaudeDia &s, Limites &l) {
         silencio(s.resumo.pista[0].hora, 14, 15), l.volumeSemanas = 2;
         s.lacunaSemanas.dia[1] = s.lacunaSemanas.dia[3] = SemanaDia{};
       },
       EST_LACUNA, "sem passagens 14:00-15:59 (esperadas 60)"},
      // A week the whole station counted nothing (off, or not yet installed)
      // fails no state, yet tells nothing of the traffic to expect.
      {"weeks without a passage take no part", UTC, "2025-03-14",
       [](SaudeDia &s, Limites &) {
         silencio(s.resumo.pista[0].hora, 14, 15);
         for (int w : {1, 3})
           for (int p = 0; p < 2; ++p) silencio(s.lacunaSemanas.dia[w].hora[p], 0, 23);
       },
       EST_OK, ""},
      // Weeks in which lane 1 stopped, ran constant or read noise take no part.
      {"weeks whose lane failed a state take no part", UTC, "2025-03-14",
       [](SaudeDia &s, Limites &) {
         silencio(s.resumo.pista[0].hora, 14, 15);
         silencio(s.lacunaSemanas.dia[0].hora[0], 9, 12);       // parada
         s.lacunaSemanas.dia[2].maiorSequencia[0] = 25;        // valor constante
       },
       EST_OK, ""},
      {"...a failing lane counted only by the server is not seen", UTC, "2025-03-14",
       [](SaudeDia &s, Limites &) {
         silencio(s.resumo.pista[0].hora, 14, 15);
         s.lacunaSemanas.dia[2].maiorSequencia[0] = 25;
         s.lacunaSemanas.dia[2].sequencias = false;
       },
       EST_LACUNA, "sem passagens 14:00-15:59 (esperadas 60)"},
      // Runs of 2 h at 15 an hour each side of the skipped hour: 30 each, not 60.
      {"a skipped hour breaks the run", CINCO, "2025-11-02",
       [](SaudeDia &s, Limites &l) { silencioAoRedorDas5(s), l.lacunaMin = 40; }, EST_OK, ""},
      {"...each side named", CINCO, "2025-11-02",
       [](SaudeDia &s, Limites &l) { silencioAoRedorDas5(s), l.lacunaMin = 30; }, EST_LACUNA,
       "sem passagens 03:00-04:59 (esperadas 30) e 06:00-07:59 (esperadas 30)"},
      {"01:00 twice, silent both times, against the weeks' 01:00", UMA, "2025-10-26",
       [](SaudeDia &s, Limites &) {
         for (SemanaDia &w : s.lacunaSemanas.dia) w.hora[0][1] = 25;
         silencio(s.resumo.pista[0].hora, 1, 1);
       },
       EST_LACUNA, "sem passagens 01:00-01:59 (esperadas 25)"},
      // 2025-03-30 skipped 01:00: its week counts none there, and is left out.
      {"a week's skipped hour is not a count of 0", UMA, "2025-04-06",
       [](SaudeDia &s, Limites &) {
         const long long n[] = {0, 20, 30, 25}; // with the 0: 22.5
         for (int w = 0; w < 4; ++w) s.lacunaSemanas.dia[w].hora[0][1] = n[w];
         silencio(s.resumo.pista[0].hora, 1, 1);
       },
       EST_LACUNA, "sem passagens 01:00-01:59 (esperadas 25)"},
  };
  for (const Case &c : cases) {
    Zona z(c.tz);
    SaudeDia s = diaComSemanas(c.dia);
    Limites lim;
    c.monta(s, lim);
    somaPassagens(s);
    julgaDia(s, 2, lim);
    EXPECT_EQ(s.estado[0], c.esperado) << c.name << ": " << s.figuras[0];
    if (c.esperado == EST_LACUNA) {
      EXPECT_EQ(s.figuras[0], c.figuras) << c.name;
      EXPECT_EQ(textoFalha(s, 1), std::string("pista 1 lacuna: ") + c.figuras);
    }
    EXPECT_EQ(s.estado[1], EST_OK) << c.name << ": " << s.figuras[1];
  }
}

// The lag's default thresholds over every period the program supports: the
// warning one missed interval late, the critical never before it, so the
// warning always fires first; a threshold given keeps its value.
TEST(Figures, LagThresholdsOverEveryPeriod) {
  const struct {
    int T;
    long long aviso, critico; // minutes: late by more alerts
  } cases[] = {{5, 6, 60},   {6, 7, 60},   {10, 11, 60}, {12, 13, 60},
               {15, 16, 60}, {20, 21, 60}, {30, 31, 61}, {60, 61, 121}};
  int periodos = 0;
  for (int T = 1; T <= 60; ++T) periodos += periodoSuportado(T);
  EXPECT_EQ(periodos, static_cast<int>(sizeof cases / sizeof cases[0]));
  const Limites padrao;
  for (const auto &c : cases) {
    EXPECT_TRUE(periodoSuportado(c.T)) << c.T;
    const Limiar aviso = escalaLimiar(limiarAtrasoAviso(padrao, c.T), 60);
    const Limiar critico = escalaLimiar(limiarAtrasoCritico(padrao, c.T), 60);
    EXPECT_FALSE(alerta(aviso, 60.0 * c.aviso)) << c.T;
    EXPECT_TRUE(alerta(aviso, 60.0 * c.aviso + 1)) << c.T;
    EXPECT_FALSE(alerta(critico, 60.0 * c.critico)) << c.T;
    EXPECT_TRUE(alerta(critico, 60.0 * c.critico + 1)) << c.T;
    EXPECT_LT(c.aviso, c.critico) << c.T;
    // A healthy program publishes some 30 s after the end: no alert.
    EXPECT_FALSE(alerta(aviso, 30)) << c.T;
  }
  Limites dado;
  ASSERT_TRUE(leLimiar("90", false, &dado.atrasoCritico));
  dado.atrasoCriticoDado = true;
  ASSERT_TRUE(leLimiar("@20:40", false, &dado.atrasoAviso));
  dado.atrasoAvisoDado = true;
  EXPECT_EQ(textoLimiar(limiarAtrasoCritico(dado, 5)), "90");
  EXPECT_EQ(textoLimiar(limiarAtrasoCritico(dado, 60)), "90");
  EXPECT_EQ(textoLimiar(limiarAtrasoAviso(dado, 60)), "@20:40");
}
