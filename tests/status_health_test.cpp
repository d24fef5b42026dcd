// The status tool's day health and board checks against the private server:
// synthetic days each built to fail one state on one lane, future-dated
// passages, the index, the clock and the database's disk; the calibration
// of four lanes, axles detected or not, and judged again from the day book;
// a day read while the program marks its passages.
#include "cycle/config.h"
#include "program.h"
#include "status/day.h"
#include "status/day_test_hook.h"
#include "testdb.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

VKR_USES_DATABASE();

namespace {

// The status tool without the program beside it: its state is not asked for.
::Run runApart(const std::string &at, std::vector<std::string> args) {
  args.push_back("--no-service-check");
  return runStatusTool(at, args);
}

const char *const NOW = "2025-03-14 10:20:00";
const char *const DAY = "2025-03-13"; // yesterday: the day judged by default
const int LANES = 3;

struct P {
  int pista;
  std::string tvel, eixos, tocup; // SQL values, NULL allowed
  int hora, minuto;
};

// A day of three lanes and its four earlier weekdays.
struct Dia {
  std::vector<P> rows;
  long long semanas[4][LANES];

  // Every lane: 10 passages an hour from 05:00 to 21:59, 1 in the other hours
  // (177 a day); about 120 km/h and 4.6 m, never the same reading twice in a
  // row. The same weekdays before: 177 a lane.
  Dia() {
    for (int p = 1; p <= LANES; ++p) {
      int i = 0;
      for (int h = 0; h < 24; ++h)
        for (int k = 0; k < (h >= 5 && h < 22 ? 10 : 1); ++k, ++i)
          rows.push_back({p, std::to_string(90 + i % 7), "2", std::to_string(140 + i % 5), h,
                          k * 5 + p});
    }
    for (auto &w : semanas)
      for (long long &n : w) n = 177;
  }

  // Rows of lane p within hours [de, ate).
  void cada(int p, int de, int ate, const std::function<void(P &)> &f) {
    for (P &r : rows)
      if (r.pista == p && r.hora >= de && r.hora < ate) f(r);
  }
  void tira(int p, int de, int ate) {
    std::vector<P> v;
    for (const P &r : rows)
      if (!(r.pista == p && r.hora >= de && r.hora < ate)) v.push_back(r);
    rows = v;
  }
  // The first n rows of lane p from hour de on.
  void primeiras(int p, int de, int n, const std::function<void(P &)> &f) {
    for (P &r : rows)
      if (r.pista == p && r.hora >= de && n > 0) f(r), --n;
  }

  void grava() const {
    std::string q = "insert into passagens (NR_PISTA, TVEL, NR_EIXOS, TOCUP, img_file, DATAHORA, "
                    "consol) values ";
    char when[32];
    for (size_t i = 0; i < rows.size(); ++i) {
      const P &r = rows[i];
      std::snprintf(when, sizeof when, "%s %02d:%02d:00", DAY, r.hora, r.minuto);
      q += (i ? ", (" : "(") + std::to_string(r.pista) + ", " + r.tvel + ", " + r.eixos + ", " +
           r.tocup + ", '', '" + when + "', 1)";
    }
    sql(q);
    const char *const earlier[] = {"2025-03-06", "2025-02-27", "2025-02-20", "2025-02-13"};
    for (int w = 0; w < 4; ++w)
      for (int p = 1; p <= LANES; ++p)
        if (semanas[w][p - 1] > 0)
          sql("insert into passagens (NR_PISTA, TVEL, NR_EIXOS, TOCUP, img_file, DATAHORA, consol) "
              "select " + std::to_string(p) + ", 100, 2, 150, '', timestamp'" + earlier[w] +
              " 06:00:00' + interval seq second, 1 from seq_1_to_" +
              std::to_string(semanas[w][p - 1]));
  }
};

// The build's own day book, which the runs without --livro keep.
const std::string DEFAULT_BOOK = std::string(VKR_BUILD_TREE) + "/run/livro/";

struct HealthTest : ::testing::Test {
  void SetUp() override {
    freshDirs();
    std::system(("rm -rf '" + DEFAULT_BOOK + "' && mkdir -p '" + DEFAULT_BOOK + "'").c_str());
    Config c;
    c.pistas = LANES;
    loadConfig(c);
  }
};

std::string laneLine(int p, const std::string &value) {
  char label[64];
  std::snprintf(label, sizeof label, "  %-28s: ", ("Pista " + std::to_string(p)).c_str());
  return label + value + "\n";
}

} // namespace

TEST_F(HealthTest, EachStateIsReportedForTheOneLaneBuiltToFailIt) {
  struct Case {
    const char *name;
    std::function<void(Dia &)> build;
    int pista; // 0: every lane ok
    std::string estado;
  } cases[] = {
      {"clean day", [](Dia &) {}, 0, ""},
      {"lane silent 4 hours", [](Dia &d) { d.tira(2, 9, 13); }, 2,
       "parada: 0 passagens das 09:00 as 13:00 enquanto as outras contaram 80"},
      {"lane silent 3 hours", [](Dia &d) { d.tira(2, 9, 12); }, 0, ""},
      {"silent hours with too little traffic elsewhere",
       [](Dia &d) {
         d.tira(2, 9, 13);
         d.tira(3, 10, 11);
         d.primeiras(1, 10, 1, [](P &r) { r.hora = 13; }); // 9 and 10 elsewhere at 10:00
       },
       0, ""},
      {"20 identical readings",
       [](Dia &d) { d.cada(3, 8, 10, [](P &r) { r.tvel = "100", r.tocup = "150"; }); }, 3,
       "valor constante: 20 passagens seguidas com TVEL 100 e TOCUP 150 desde 2025-03-13 "
       "08:03:00"},
      {"19 identical readings",
       [](Dia &d) {
         d.cada(3, 8, 10, [](P &r) { r.tvel = "100", r.tocup = "150"; });
         d.primeiras(3, 9, 1, [](P &r) { r.tocup = "151"; });
       },
       0, ""},
      {"9 of 177 too fast or too long",
       [](Dia &d) {
         d.primeiras(1, 6, 8, [](P &r) { r.tvel = "40"; }); // 270 km/h
         d.primeiras(1, 12, 1, [](P &r) { r.tocup = "1000"; }); // 33 m
       },
       1, "fora da faixa: 9 de 177 passagens contadas (5.1 %) acima de 200 km/h ou de 3000 cm"},
      {"8 of 177 too fast", [](Dia &d) { d.primeiras(1, 6, 8, [](P &r) { r.tvel = "40"; }); }, 0,
       ""},
      {"10 of 187 uncounted",
       [](Dia &d) {
         const char *const bad[][3] = {{"0", "2", "150"},  {"NULL", "2", "150"}, {"-3", "2", "150"},
                                       {"100", "2", "0"},  {"100", "2", "NULL"}, {"100", "-1", "150"},
                                       {"0", "2", "0"},    {"100", "2", "-7"},   {"NULL", "NULL", "NULL"},
                                       {"0", "NULL", "150"}};
         int m = 0;
         for (const auto &b : bad) d.rows.push_back({2, b[0], b[1], b[2], 15, 50 + m++});
       },
       2, "leituras invalidas: 10 de 187 passagens (5.3 %) nao contadas pelo programa"},
      {"9 of 186 uncounted",
       [](Dia &d) {
         for (int m = 0; m < 9; ++m) d.rows.push_back({2, "0", "2", "150", 15, 50 + m});
       },
       0, ""},
      {"night above day", [](Dia &d) { d.cada(3, 13, 14, [](P &r) { r.hora = 1; }); }, 3,
       "noite maior que dia: 11 passagens das 01:00 as 01:59 contra 0 das 13:00 as 13:59"},
      {"night above day, too few",
       [](Dia &d) { d.primeiras(3, 13, 8, [](P &r) { r.hora = 1; }); }, 0, ""},
      {"volume far below the earlier weeks",
       [](Dia &d) { d.semanas[0][0] = d.semanas[1][0] = d.semanas[2][0] = 355, d.semanas[3][0] = 0; },
       1, "volume anormal: 177 passagens no dia contra a mediana de 355 em 3 semanas (-50.1 %)"},
      {"volume at half the earlier weeks",
       [](Dia &d) { d.semanas[0][0] = d.semanas[1][0] = d.semanas[2][0] = d.semanas[3][0] = 354; },
       0, ""},
      {"volume against only 2 weeks",
       [](Dia &d) { d.semanas[0][0] = d.semanas[1][0] = 1000, d.semanas[2][0] = d.semanas[3][0] = 0; },
       0, ""},
  };
  for (const Case &c : cases) {
    SetUp();
    Dia d;
    c.build(d);
    d.grava();
    ::Run r = runApart(NOW, {});
    EXPECT_EQ(r.status, 0) << c.name << r.err;
    EXPECT_NE(r.out.find("\nSaude dos detectores em 2025-03-13\n"), std::string::npos)
        << c.name << "\n" << r.out;
    for (int p = 1; p <= LANES; ++p)
      EXPECT_NE(r.out.find(laneLine(p, p == c.pista ? c.estado : "ok")), std::string::npos)
          << c.name << ": lane " << p << "\n" << r.out;
    // Named with the judged day; an abnormal volume is real traffic: a note, and the check stays OK.
    const std::string nome = c.estado.substr(0, c.estado.find(':'));
    const std::string falha = "pista " + std::to_string(c.pista) + " " + nome + " em " + DAY +
                              c.estado.substr(nome.size());
    const bool nota = nome == "volume anormal";
    EXPECT_EQ(countOf(r.out, "AVISO: pista "), c.pista && !nota ? 1 : 0) << c.name << "\n" << r.out;
    EXPECT_EQ(countOf(r.out, "NOTA: pista "), nota ? 1 : 0) << c.name << "\n" << r.out;
    if (c.pista) {
      const std::string linha = (nota ? "NOTA: " : "AVISO: ") + falha + "\n";
      EXPECT_NE(r.out.find(linha), std::string::npos) << c.name << "\n" << r.out;
    }

    // The plain check, and the day health and the rest as two services.
    ::Run k = runApart(NOW, {"--check"});
    ::Run so = runApart(NOW, {"--check", "--only-day-health"});
    ::Run sem = runApart(NOW, {"--check", "--no-day-health"});
    if (c.pista && !nota) {
      EXPECT_EQ(k.status, 1) << c.name << "\n" << k.out;
      EXPECT_EQ(k.out.rfind("VKR WARNING - " + falha + " | ", 0), 0u) << c.name << "\n" << k.out;
      EXPECT_EQ(so.status, 1) << c.name << "\n" << so.out;
      EXPECT_EQ(so.out.rfind("VKR WARNING - " + falha + " | 'pista1_invalidas'=", 0), 0u)
          << c.name << "\n" << so.out;
    } else {
      const std::string notas = nota ? "; nota: " + falha : "";
      EXPECT_EQ(k.status, 0) << c.name << "\n" << k.out;
      EXPECT_EQ(k.out.rfind("VKR OK - consolidacao em dia: 0 passagens pendentes, 0 registros e 0 "
                            "listas por enviar" + notas + " | ",
                            0),
                0u)
          << c.name << "\n" << k.out;
      EXPECT_EQ(so.status, 0) << c.name << "\n" << so.out;
      EXPECT_EQ(so.out.rfind("VKR OK - saude dos detectores em " + std::string(DAY) +
                                 ": nenhuma falha nas 3 pistas" + notas + " | 'pista1_invalidas'=",
                             0),
                0u)
          << c.name << "\n" << so.out;
    }
    EXPECT_EQ(sem.status, 0) << c.name << "\n" << sem.out;
    EXPECT_EQ(sem.out.rfind("VKR OK - consolidacao em dia: 0 passagens pendentes, 0 registros e 0 "
                            "listas por enviar | 'atraso'=",
                            0),
              0u)
        << c.name << "\n" << sem.out;
    EXPECT_EQ(sem.out.find("_invalidas'="), std::string::npos) << c.name << "\n" << sem.out;

    // The metrics count a note as no warning, and keep its lane's state.
    ::Run m = runApart(NOW, {"--prometheus"});
    EXPECT_NE(m.out.find(std::string("\nvkr_problems{severity=\"warning\"} ") +
                         (c.pista && !nota ? "1" : "0") + "\n"),
              std::string::npos)
        << c.name << "\n" << m.out;
    if (c.pista) {
      EXPECT_NE(m.out.find("\nvkr_lane_health{lane=\"" + std::to_string(c.pista) + "\",state=\"" +
                           nome + "\"} 1\n"),
                std::string::npos)
          << c.name << "\n" << m.out;
    }
  }
}

// A new warning of today changes the state of its own service while the
// judged day's warning holds the other.
TEST_F(HealthTest, TheDayHealthAndTheRestAreTwoServices) {
  Dia d;
  d.tira(2, 9, 13);
  d.grava();
  addPassagem(1, 100, 2, 150, "", "2025-03-14 09:48:00"); // its interval ended 20 min ago
  const std::string parada =
      "pista 2 parada em 2025-03-13: 0 passagens das 09:00 as 13:00 enquanto as outras contaram 80";
  const std::string atraso = "atraso da consolidacao de 20 min (limite 16 min)";
  const struct {
    std::vector<std::string> args;
    std::string linha;
  } cases[] = {
      {{"--check"}, "VKR WARNING - " + atraso + "; " + parada + " | 'atraso'=1200s;960;3600;0 "},
      {{"--check", "--only-day-health"},
       "VKR WARNING - " + parada + " | 'pista1_invalidas'=0.0%;5;;0;100 'pista2_invalidas'=0.0%;5;;0;100 "
       "'pista3_invalidas'=0.0%;5;;0;100 'livro_dias_faltando'="},
      {{"--no-day-health", "--check"}, "VKR WARNING - " + atraso + " | 'atraso'=1200s;960;3600;0 "},
  };
  for (const auto &c : cases) {
    ::Run r = runApart(NOW, c.args);
    EXPECT_EQ(r.status, 1) << c.args.back() << "\n" << r.out;
    EXPECT_EQ(r.out.rfind(c.linha, 0), 0u) << c.args.back() << "\n" << r.out;
  }
  // Only the check has them, and only one of them.
  const struct {
    std::vector<std::string> args;
    int status;
    const char *saida;
  } bad[] = {
      {{"--only-day-health"}, 3, "viduzevazVKR-status: --only-day-health e --no-day-health so com --check"},
      {{"--prometheus", "--no-day-health"}, 2, "viduzevazVKR-status: --only-day-health e --no-day-health so com --check"},
      {{"--check", "--only-day-health", "--no-day-health"}, 3,
       "VKR UNKNOWN - use --only-day-health ou --no-day-health, nao os dois"},
  };
  for (const auto &b : bad) {
    ::Run r = runApart(NOW, b.args);
    EXPECT_EQ(r.status, b.status) << b.saida;
    EXPECT_EQ((r.out + r.err).rfind(b.saida, 0), 0u) << r.out << r.err;
  }
}

TEST_F(HealthTest, AnotherDayByOption) {
  Dia d;
  d.tira(2, 9, 13);
  d.grava();
  // A week later, the same day asked for by name; the day before has no traffic.
  ::Run r = runApart("2025-03-20 10:20:00", {"--check", "--dia", DAY});
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_EQ(r.out.rfind("VKR WARNING - pista 2 parada em 2025-03-13: 0 passagens das 09:00 as 13:00", 0), 0u)
      << r.out;
  ::Run other = runApart("2025-03-20 10:20:00", {"--dia", "2025-03-19"});
  EXPECT_NE(other.out.find("Saude dos detectores em 2025-03-19\n"), std::string::npos) << other.out;
  EXPECT_NE(other.out.find(laneLine(2, "ok")), std::string::npos) << other.out;
  for (const char *bad : {"2025-02-30", "13/03/2025"}) {
    ::Run b = runApart(NOW, {"--check", "--dia", bad});
    EXPECT_EQ(b.status, 3) << bad;
    EXPECT_EQ(b.out.rfind(std::string("VKR UNKNOWN - data invalida para --dia: '") + bad, 0), 0u)
        << b.out;
  }
}

TEST_F(HealthTest, PerfdataOfTheDay) {
  Dia d;
  for (int m = 0; m < 23; ++m) d.rows.push_back({3, "0", "2", "150", 15, m}); // 23 of 200
  d.grava();
  ::Run r = runApart(NOW, {"--check", "--invalid-pct", "20"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find(" 'passagens_futuras'=0;;;0"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" 'pista1_invalidas'=0.0%;20;;0;100 'pista2_invalidas'=0.0%;20;;0;100 "
                       "'pista3_invalidas'=11.5%;20;;0;100"),
            std::string::npos)
      << r.out;
}

TEST_F(HealthTest, FutureDatedPassages) {
  addPassagem(1, 100, 2, 150, "", "2025-03-14 10:25:00"); // 5 min ahead: not yet
  addPassagem(1, 100, 2, 150, "", "2025-03-14 10:25:01");
  addPassagem(2, 100, 2, 150, "", "2025-03-15 08:00:00", 1);
  ::Run r = runApart(NOW, {});
  EXPECT_NE(r.out.find("  Passagens com data futura   : 2\n"
                       "AVISO: 2 passagens com data futura, a mais adiantada em 2025-03-15 08:00:00\n"),
            std::string::npos)
      << r.out;
  ::Run k = runApart(NOW, {"--check"});
  EXPECT_EQ(k.status, 1) << k.out;
  EXPECT_EQ(k.out.rfind("VKR WARNING - 2 passagens com data futura, a mais adiantada em "
                        "2025-03-15 08:00:00 | ",
                        0),
            0u)
      << k.out;
  EXPECT_NE(k.out.find(" 'passagens_futuras'=2;;;0"), std::string::npos) << k.out;
  ::Run later = runApart(NOW, {"--check", "--future-minutes", "1440"});
  EXPECT_EQ(later.status, 0) << later.out;
}

TEST_F(HealthTest, IndexOnConsolAndDatahora) {
  const std::string missing =
      "AVISO: passagens sem o indice (consol, DATAHORA): cada consolidacao le a tabela inteira\n";
  ::Run r = runApart(NOW, {});
  EXPECT_NE(r.out.find("  Indice (consol, DATAHORA)   : consol_datahora\n"), std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find(missing), std::string::npos) << r.out;

  sql("alter table passagens drop index consol_datahora, add key datahora_consol (DATAHORA, consol)");
  r = runApart(NOW, {});
  EXPECT_NE(r.out.find("  Indice (consol, DATAHORA)   : nenhum\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(missing), std::string::npos) << r.out;
  ::Run k = runApart(NOW, {"--check"});
  EXPECT_EQ(k.status, 1);
  EXPECT_EQ(k.out.rfind("VKR WARNING - passagens sem o indice (consol, DATAHORA)", 0), 0u) << k.out;

  // Any index that starts with the two columns serves, whatever its name.
  sql("alter table passagens add key outro (consol, DATAHORA, NR_PISTA)");
  r = runApart(NOW, {});
  EXPECT_NE(r.out.find("  Indice (consol, DATAHORA)   : outro\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find(missing), std::string::npos) << r.out;
  sql("alter table passagens drop index outro, drop index datahora_consol, "
      "add key consol_datahora (consol, DATAHORA)");
}

// A table without transactions keeps no snapshot: the day is still read, and
// the report says it may not be read consistently.
TEST_F(HealthTest, DayReadOfATableWithoutTransactions) {
  Dia d;
  d.grava();
  const std::string index = "  Indice (consol, DATAHORA)   : consol_datahora\n";
  ::Run r = runApart(NOW, {});
  EXPECT_NE(r.out.find(index + "  Espaco livre"), std::string::npos) << r.out;
  sql("alter table passagens engine = MyISAM");
  r = runApart(NOW, {});
  sql("alter table passagens engine = InnoDB");
  EXPECT_NE(r.out.find(index + "  Leitura dos dias            : nao consistente: passagens em "
                               "MyISAM, sem transacoes\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(laneLine(1, "ok")), std::string::npos) << r.out;
}

TEST_F(HealthTest, ClockLineAndItsWarning) {
  ::Run r = runApart(NOW, {});
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.out, m, std::regex("\n  Relogio sincronizado        : (sim|nao)\n")))
      << r.out;
  const bool sync = m[1] == "sim";
  ::Run k = runApart(NOW, {"--check"});
  EXPECT_NE(k.out.find(std::string(" 'relogio_sincronizado'=") + (sync ? "1" : "0")),
            std::string::npos)
      << k.out;
  // Not a warning unless asked for.
  EXPECT_EQ(k.status, 0) << k.out;
  ::Run w = runApart(NOW, {"--check", "--clock-warning"});
  EXPECT_EQ(w.status, sync ? 0 : 1) << w.out;
  EXPECT_EQ(w.out.find("relogio nao sincronizado") != std::string::npos, !sync) << w.out;
}

TEST_F(HealthTest, DatabaseDisk) {
  Dia d;
  d.grava();
  // Enough growth for days left that an option can reach on a large disk.
  sql("insert into passagens (NR_PISTA, TVEL, NR_EIXOS, TOCUP, img_file, DATAHORA, consol) "
      "select 1, 100, 2, 150, '', timestamp'2025-03-12 00:00:00' + interval seq div 3 second, 1 "
      "from seq_1_to_200000");
  sql("analyze table passagens");
  ::Run r = runApart(NOW, {});
  std::smatch m;
  ASSERT_TRUE(std::regex_search(
      r.out, m,
      std::regex("\nBanco de dados \\((/.*)\\)\n"
                 ".*\n"
                 "  Espaco livre                : [0-9.]+ [KMGT]iB\n"
                 "  Crescimento de passagens    : 28647 passagens/dia \\(ultimos 7 dias\\) x "
                 "([0-9]+) B = [0-9.]+ [KM]?i?B/dia\n"
                 "  Dias ate encher             : ~([0-9]+)\n")))
      << r.out;
  EXPECT_EQ(m[1], sqlRows("select @@datadir")[0][0]);
  EXPECT_GT(std::stoll(m[2]), 0);
  // The warning comes below the days left; twice them, as other processes
  // change the free space between two runs.
  const long long days = std::stoll(m[3]);
  if (2 * days > 1000000) GTEST_SKIP() << "this disk has room for " << days << " days";
  ::Run k = runApart(NOW, {"--check", "--disk-days", std::to_string(2 * days)});
  EXPECT_EQ(k.status, 1) << k.out;
  EXPECT_NE(k.out.find("disco do banco cheio em ~"), std::string::npos) << k.out;
}

namespace {

// "pista N estado" of every lane the check's summary names, in order; "" when OK.
std::string estados(const std::string &check) {
  std::string s;
  const std::regex re("pista ([0-9]) ([a-z ]+?) em [0-9-]+:");
  const std::string resumo = check.substr(0, check.find(" | "));
  for (std::sregex_iterator i(resumo.begin(), resumo.end(), re), e; i != e; ++i)
    s += (s.empty() ? "" : "; ") + ("pista " + (*i)[1].str() + " " + (*i)[2].str());
  return s;
}

const std::string BOOK = std::string(VKR_TEST_TMP) + "/livro/";

void freshBook(const std::string &dir = BOOK) {
  std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str());
}

// The book's key folders, each with the key it holds.
std::vector<std::pair<std::string, std::string>> keyFolders(const std::string &dir = BOOK) {
  std::vector<std::pair<std::string, std::string>> v;
  for (const auto &e : std::filesystem::directory_iterator(dir))
    if (e.is_directory() && e.path().filename().string().rfind("chave-", 0) == 0)
      v.push_back({e.path().string() + "/", readFile(e.path().string() + "/chave")});
  return v;
}

// The folder of the key that holds text.
std::string keyFolder(const std::string &text, const std::string &dir = BOOK) {
  for (const auto &k : keyFolders(dir))
    if (k.second.find(text) != std::string::npos) return k.first;
  return dir + "<no key with " + text + ">/";
}

// The days of the fixture that any key of the book holds.
std::string bookEntries(const std::string &dir = BOOK) {
  std::string s;
  for (const char *n : {"2025-02-13", "2025-02-20", "2025-02-27", "2025-03-06", "2025-03-12",
                        "2025-03-13", "2025-03-14"})
    for (const auto &k : keyFolders(dir))
      if (readFile(k.first + n + ".txt") != "<missing>") {
        s += std::string(n) + " ";
        break;
      }
  return s;
}

// Half of lane 2's passages of the day turn unreadable, and back.
void lane2Invalid() { sql("update passagens set TVEL = 0 where NR_PISTA = 2 and minute(DATAHORA) % 2 = 0 and date(DATAHORA) = '2025-03-13'"); }
void lane2Valid() { sql("update passagens set TVEL = 95 where TVEL = 0"); }

} // namespace

// A summary is used only under its key and format; a day enters the book only
// once final; a user who cannot write still reads it.
TEST_F(HealthTest, DayBookRemakeRules) {
  Dia d;
  d.grava();
  freshBook();
  auto check = [](const char *at, std::vector<std::string> args, const char *user = nullptr) {
    args.insert(args.begin(), {"--check", "--no-service-check", "--livro", BOOK});
    ::Run r = runStatusTool(at, args, {}, user);
    EXPECT_LE(r.status, 1) << r.out << r.err;
    return estados(r.out);
  };
  const std::string k300 = "distancias 300 300 300 ", k310 = "distancias 310 300 300 ";
  // The first check judges the day and keeps it: one day, not its earlier weekdays too.
  EXPECT_EQ(check(NOW, {}), "");
  EXPECT_EQ(bookEntries(), "2025-03-13 ");
  // The next one adds the newest of the days it still needs.
  EXPECT_EQ(check(NOW, {}), "");
  EXPECT_EQ(bookEntries(), "2025-03-12 2025-03-13 ");
  const std::string kept = readFile(keyFolder(k300) + "2025-03-13.txt");

  struct Case {
    const char *name;
    std::function<void()> change;
    std::vector<std::string> args;
    std::string estados;
    std::string key; // the key whose folder must hold the day
  } cases[] = {
      {"the database changed, the book holds", lane2Invalid, {}, "", k300},
      {"own thresholds judge the book's facts", [] {}, {"--constant-run", "1"},
       "pista 1 valor constante; pista 2 valor constante; pista 3 valor constante", k300},
      {"a configuration change makes a key of its own",
       [] { sql("update faixas set DISTANCIA = 310 where id = 1"); }, {},
       "pista 2 leituras invalidas", k310},
      {"another format version remakes it",
       [&] {
         lane2Valid();
         const std::string day = keyFolder(k310) + "2025-03-13.txt";
         std::string t = readFile(day);
         t.replace(t.find("versao "), 8, "versao 0");
         std::FILE *f = std::fopen(day.c_str(), "w");
         std::fputs(t.c_str(), f);
         std::fclose(f);
       },
       {}, "", k310},
      {"a missing file is remade",
       [&] {
         lane2Invalid();
         std::remove((keyFolder(k310) + "2025-03-13.txt").c_str());
       },
       {}, "pista 2 leituras invalidas", k310},
  };
  for (const Case &c : cases) {
    c.change();
    EXPECT_EQ(check(NOW, c.args), c.estados) << c.name;
    EXPECT_NE(readFile(keyFolder(c.key) + "2025-03-13.txt"), "<missing>") << c.name;
  }
  // The first key's day stays as it was, for runs that count with it again.
  EXPECT_EQ(readFile(keyFolder(k300) + "2025-03-13.txt"), kept);
  EXPECT_EQ(keyFolders().size(), 2u);

  // An unfinished day is judged when asked for, but never kept; until yesterday
  // is final the day before it is judged.
  freshBook();
  ::Run early = runStatusTool("2025-03-14 00:10:00", {"--livro", BOOK, "--no-service-check"});
  EXPECT_NE(early.out.find("\nSaude dos detectores em 2025-03-12\n"), std::string::npos) << early.out;
  check(NOW, {"--dia", "2025-03-14"});
  EXPECT_NE(bookEntries().find("2025-03-12"), std::string::npos) << bookEntries();
  EXPECT_EQ(bookEntries().find("2025-03-13"), std::string::npos) << bookEntries();
  EXPECT_EQ(bookEntries().find("2025-03-14"), std::string::npos) << bookEntries();

  // A place the run must not write: read, never written, and said.
  auto refused = [&](const char *place) {
    ::Run r = runStatusTool(NOW, {"--check", "--no-service-check", "--livro", BOOK});
    EXPECT_EQ(estados(r.out), "pista 2 leituras invalidas") << place;
    EXPECT_EQ(r.err, "viduzevazVKR-status: livro dos dias " + BOOK +
                         " nao gravado: outra conta pode gravar nele; os dias que faltam nele "
                         "vem do banco de dados\n")
        << place;
    EXPECT_TRUE(std::filesystem::is_empty(BOOK)) << "written in " << place;
  };
  sql("update faixas set DISTANCIA = 300 where id = 1");
  freshBook();
  ASSERT_EQ(chmod(BOOK.c_str(), 0777), 0);
  refused("a place others can write");
  // Another account's own place, likewise...
  ASSERT_EQ(chmod(BOOK.c_str(), 0755), 0);
  ASSERT_EQ(chown(BOOK.c_str(), 65534, 65534), 0);
  refused("another account's place");
  ASSERT_EQ(chown(BOOK.c_str(), 0, 0), 0);
  // ...but at the compiled place, the metrics service's own book, a root run
  // has nothing to mend: read, never written, and nothing said.
  std::filesystem::create_directories(DEFAULT_BOOK);
  auto listing = [](const std::string &dir) {
    std::string s;
    for (const auto &e : std::filesystem::recursive_directory_iterator(dir))
      s += e.path().string() + "\n";
    return s;
  };
  const std::string antes = listing(DEFAULT_BOOK);
  struct stat dono;
  ASSERT_EQ(stat(DEFAULT_BOOK.c_str(), &dono), 0);
  ASSERT_EQ(chown(DEFAULT_BOOK.c_str(), 65534, 65534), 0);
  {
    ::Run r = runStatusTool(NOW, {"--check", "--no-service-check"});
    EXPECT_EQ(estados(r.out), "pista 2 leituras invalidas");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(listing(DEFAULT_BOOK), antes) << "written in the metrics service's place";
  }
  ASSERT_EQ(chown(DEFAULT_BOOK.c_str(), dono.st_uid, dono.st_gid), 0);

  // A place this user cannot write: read, never written.
  sql("update faixas set DISTANCIA = 300 where id = 1");
  freshBook();
  EXPECT_EQ(check(NOW, {}, "nobody"), "pista 2 leituras invalidas");
  EXPECT_EQ(bookEntries(), "");
  EXPECT_EQ(check(NOW, {}), "pista 2 leituras invalidas");
  lane2Valid();
  EXPECT_EQ(check(NOW, {}, "nobody"), "pista 2 leituras invalidas");
  EXPECT_EQ(bookEntries(), "2025-03-13 ");
}

// Every mode answers the same with the book and without it, on the project's
// schema and on tables with only the columns the program uses and no key; a
// monitoring run once its days are in the book. Without the index the order of
// a second's passages is another, so that path is compared within itself.
TEST_F(HealthTest, SameAnswersWithTheBookAndWithoutOnBothSchemas) {
  const std::string svg = std::string(VKR_TEST_TMP) + "/dia.svg";
  // What the machine, not the counter, decides: free space, and the table's
  // bytes per row; and what the book holds, which the report tells.
  auto counter = [](std::string s) {
    s = std::regex_replace(s, std::regex("\n *(Espaco livre|Crescimento de passagens|Dias ate encher|Livro dos dias)[^\n]*"), "");
    s = std::regex_replace(s, std::regex("'disco_livre'=[0-9.]+%"), "");
    s = std::regex_replace(s, std::regex("\n(vkr_disk_free_ratio|vkr_db_disk_time_left_seconds) [0-9.e+-]+"), "");
    return s;
  };
  // The report, the traffic view and the audit; then the monitoring runs, which
  // find the days the report kept.
  struct Answers {
    std::string all, monitoring;
  };
  auto answers = [&](const std::string &livro) {
    const std::vector<std::vector<std::string>> modes = {
        {},
        {"--trafego", DAY},
        {"--trafego", DAY, "--csv"},
        {"--trafego", DAY, "--svg", svg},
        {"--audit", DAY},
        {"--check"},
        {"--prometheus"}};
    Answers a;
    for (auto args : modes) {
      const bool monitoring = !args.empty() && (args[0] == "--check" || args[0] == "--prometheus");
      args.insert(args.end(), {"--livro", livro});
      if (args[0] != "--trafego" && args[0] != "--audit") args.push_back("--no-service-check");
      ::Run r = runStatusTool(NOW, args);
      std::string &out = monitoring ? a.monitoring : a.all;
      out += "== " + args[0] + " " + std::to_string(r.status) + "\n" + r.out + r.err;
      if (args.size() > 2 && args[2] == "--svg") out += readFile(svg);
    }
    a.all = counter(a.all);
    a.monitoring = counter(a.monitoring);
    return a;
  };
  const char *const SCHEMAS[] = {"project schema", "minimal schema", "minimal schema, no index"};
  std::vector<Answers> results;
  for (int schema = 0; schema < 3; ++schema) {
    SetUp();
    if (schema > 0)
      sql(std::string("drop table passagens, amostras, FTPfiles;"
          "create table passagens (NR_PISTA INT, TVEL INT, NR_EIXOS INT, TOCUP INT, "
          "img_file VARCHAR(1024), DATAHORA DATETIME NOT NULL, consol INT NOT NULL DEFAULT 0") +
          (schema == 1 ? ", KEY consol_datahora (consol, DATAHORA));" : ");") +
          "create table amostras (ARQUIVO VARCHAR(64) NOT NULL, DATAHORA DATETIME NOT NULL, "
          "ENVIADO INT NOT NULL DEFAULT 0);"
          "create table FTPfiles (name VARCHAR(255) NOT NULL, dthr_create DATETIME NOT NULL, "
          "dthr_send_ini VARCHAR(32), dthr_send_end VARCHAR(32))");
    Dia d;
    // A run of identical readings crossing passages still waiting in the same seconds.
    d.cada(3, 8, 10, [](P &r) { r.tvel = "100", r.tocup = "150"; });
    d.grava();
    sql("insert into passagens (NR_PISTA, TVEL, NR_EIXOS, TOCUP, img_file, DATAHORA, consol) values"
        " (3, 100, 2, 150, '', '2025-03-13 08:13:00', 0), (3, 100, 2, 150, '', '2025-03-13 08:13:00', 0),"
        " (1, 100, 2, 150, '', '2025-03-14 09:31:00', 0), (2, 100, 2, 150, '', '2025-03-14 10:01:00', 1);"
        "insert into amostras (ARQUIVO, DATAHORA, ENVIADO) values"
        " ('250313080000.txt', '2025-03-13 08:00:00', 1), ('250314094500.txt', '2025-03-14 09:45:00', 0);"
        "insert into FTPfiles (name, dthr_create, dthr_send_ini, dthr_send_end) values"
        " ('sndpct_250314094500.txt', '2025-03-14 09:45:00', ' ', ' ')");
    const Answers without = answers(std::string(VKR_TEST_TMP) + "/no-book");
    freshBook();
    const Answers filling = answers(BOOK);
    EXPECT_NE(bookEntries(), "");
    const Answers reading = answers(BOOK);
    EXPECT_EQ(filling.all, without.all) << SCHEMAS[schema];
    EXPECT_EQ(reading.all, without.all) << SCHEMAS[schema];
    EXPECT_EQ(reading.monitoring, filling.monitoring) << SCHEMAS[schema];
    EXPECT_NE(filling.monitoring.find("vkr_book_missing 0\n"), std::string::npos)
        << filling.monitoring;
    EXPECT_EQ(without.all.find("Unknown column"), std::string::npos) << without.all;
    EXPECT_NE(without.all.find("pista 3 valor constante em 2025-03-13: 2"), std::string::npos) << without.all;
    results.push_back(filling);
    if (schema > 0) {
      sql("drop table passagens, amostras, FTPfiles");
      std::string schemaText = readFile(VKR_SCHEMA_FILE);
      sql(schemaText.substr(schemaText.find("CREATE TABLE IF NOT EXISTS configs")));
    }
  }
  EXPECT_EQ(results[0].all, results[1].all);
  EXPECT_EQ(results[0].monitoring, results[1].monitoring);
}

namespace {

// Rows of passagens the server read for one run of the tool.
long long rowsRead(const std::vector<std::string> &args, const char *user = nullptr,
                   std::string *out = nullptr) {
  sql("flush table_statistics");
  ::Run r = runStatusTool(NOW, args, {}, user);
  EXPECT_LE(r.status, 1) << r.out << r.err;
  if (out) *out = r.out;
  const Rows v = sqlRows("select ROWS_READ from information_schema.TABLE_STATISTICS where "
                         "TABLE_SCHEMA = database() and TABLE_NAME = 'passagens'");
  return v.empty() ? 0 : std::stoll(v[0][0]);
}

long long missing(const std::string &metrics) {
  std::smatch m;
  return std::regex_search(metrics, m, std::regex("\nvkr_book_missing ([0-9]+)\n"))
             ? std::stoll(m[1])
             : -1;
}

} // namespace

// A monitoring run reads the recent past and at most one ended day, in every
// state of the book: empty, full, with its own options, alternating with
// another's, and for a user who cannot write it.
TEST_F(HealthTest, MonitoringRunsAreBoundedInEveryStateOfTheBook) {
  Dia d;
  d.grava();
  // Every other day of the disk projection has traffic too.
  for (int k = 7; k <= 12; ++k)
    sql("insert into passagens (NR_PISTA, TVEL, NR_EIXOS, TOCUP, img_file, DATAHORA, consol) "
        "select 1 + seq % 3, 100, 2, 150, '', timestamp'2025-03-" + std::string(k < 10 ? "0" : "") +
        std::to_string(k) + " 06:00:00' + interval seq second, 1 from seq_1_to_300");
  sql("set global userstat = 1");
  // The smallest and the largest day; the last hours' reads.
  const long long DAY_MIN = 300, DAY_ROWS = 531, RECENT = 20;
  freshBook();
  const std::vector<std::string> base = {"--prometheus", "--no-service-check", "--livro", BOOK};
  auto with = [&](std::vector<std::string> extra) {
    std::vector<std::string> a = base;
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
  };
  // Fills its key's book, one day a run, each read whole; returns the runs
  // until the book lacks none.
  auto fill = [&](const std::vector<std::string> &args, const char *name) {
    std::string m;
    int runs = 0;
    for (long long left = -1; left != 0 && runs < 15;) {
      const long long n = rowsRead(args, nullptr, &m);
      ++runs;
      EXPECT_GE(n, DAY_MIN) << name << ", run " << runs;
      EXPECT_LE(n, DAY_ROWS + RECENT) << name << ", run " << runs;
      left = missing(m);
      EXPECT_EQ(left, 11 - runs) << name << ", run " << runs;
    }
    EXPECT_LE(rowsRead(args, nullptr, &m), RECENT) << name << ": full book";
    EXPECT_EQ(missing(m), 0) << name << ": full book";
    return runs;
  };
  // Judged day, its 4 earlier weekdays and the 7 final days: 11 days, one a run.
  EXPECT_EQ(fill(base, "new book"), 11);
  const std::string defaultKey = keyFolder("limites 200 km/h 3000 cm");
  const std::string before = readFile(defaultKey + "2025-03-13.txt");
  EXPECT_EQ(fill(with({"--max-speed", "180"}), "--max-speed 180"), 11);
  EXPECT_EQ(keyFolders().size(), 2u);

  struct Case {
    const char *name;
    std::vector<std::string> args;
    const char *user;
    long long maxRows, missingDays;
  } cases[] = {
      {"default after --max-speed 180", base, nullptr, RECENT, 0},
      {"--max-speed 180 after the default", with({"--max-speed", "180"}), nullptr, RECENT, 0},
      {"default again", base, nullptr, RECENT, 0},
      {"a user who cannot write, full book", base, "nobody", RECENT, 0},
      {"a user who cannot write, own options", with({"--max-length", "2500"}), "nobody",
       DAY_ROWS + RECENT, 10},
      {"the same again: nothing was kept", with({"--max-length", "2500"}), "nobody",
       DAY_ROWS + RECENT, 10},
  };
  for (const Case &c : cases) {
    std::string m;
    EXPECT_LE(rowsRead(c.args, c.user, &m), c.maxRows) << c.name;
    EXPECT_EQ(missing(m), c.missingDays) << c.name;
  }
  EXPECT_EQ(readFile(defaultKey + "2025-03-13.txt"), before);
  EXPECT_EQ(keyFolders().size(), 2u);
  // The report reads what it needs, and says what the book lacks for the
  // monitoring runs with its options; not as a problem.
  ::Run r = runStatusTool(NOW, {"--no-service-check", "--livro", BOOK, "--max-length", "2500"},
                          {}, "nobody");
  EXPECT_NE(r.out.find("\n  Livro dos dias              : historico incompleto no livro: 10 de "
                       "11 dias\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("AVISO: pista"), std::string::npos) << r.out;
  r = runStatusTool(NOW, {"--no-service-check", "--livro", BOOK});
  EXPECT_EQ(r.out.find("historico incompleto"), std::string::npos) << r.out;
}

// A key no run has used for 60 days goes, days and folder, with the days an
// earlier version kept in the place itself; a key in use stays. The run that
// keeps the book prunes at most once a day, from its use marked in the board's
// time; a user who cannot write the book prunes nothing, and no run removes
// anything through a link planted in the book.
TEST_F(HealthTest, UnusedKeysArePrunedByTheRunThatKeepsTheBook) {
  Dia d;
  d.grava();
  freshBook();
  const std::vector<std::string> args = {"--check", "--no-service-check", "--livro", BOOK};
  // A check's verdict on the fixture, which every run here gives alike.
  const ::Run first = runStatusTool(NOW, args);
  ASSERT_LE(first.status, 1) << first.out << first.err;
  const std::string mark = keyFolder("limites 200 km/h 3000 cm") + "chave";
  ASSERT_NE(readFile(mark), "<missing>");
  auto dated = [](const std::string &path, const char *at) {
    const time_t t = utcSeconds(at);
    const struct timespec ts[2] = {{t, 0}, {t, 0}};
    return utimensat(AT_FDCWD, path.c_str(), ts, 0) == 0;
  };
  auto markedAt = [&] {
    struct stat st;
    return stat(mark.c_str(), &st) == 0 ? st.st_mtime : -1;
  };
  // 60 days before the clock is 2025-01-13 10:20. The first old key's folder
  // is anyone's to write, as a reader's mistake could empty it.
  const struct {
    const char *folder, *usedAt;
    bool stays;
  } keys[] = {{"chave-00000000000000a1/", "2025-01-13 06:00:00", false},
              {"chave-00000000000000a2/", "2025-01-13 14:00:00", true}};
  for (const auto &k : keys) {
    ASSERT_EQ(std::system(("mkdir -p '" + BOOK + k.folder + "' && echo outra > '" + BOOK +
                           k.folder + "chave' && touch '" + BOOK + k.folder + "2025-01-09.txt'")
                              .c_str()),
              0);
    ASSERT_TRUE(dated(BOOK + k.folder + "chave", k.usedAt));
  }
  ASSERT_EQ(chmod((BOOK + keys[0].folder).c_str(), 0777), 0);
  ASSERT_EQ(std::system(("touch '" + BOOK + "2024-12-31.txt' '" + BOOK + "2025-03-12.txt' '" +
                         BOOK + "notas'").c_str()),
            0);
  ASSERT_TRUE(dated(BOOK + "2024-12-31.txt", "2025-01-01 00:00:00"));
  ASSERT_TRUE(dated(BOOK + "2025-03-12.txt", "2025-03-12 10:00:00"));
  // Planted links: a key folder pointing outside the book, and a key folder
  // whose key points there. Both look unused for long; nothing they point to
  // may go.
  const std::string victim = std::string(VKR_TEST_TMP) + "/livro-vitima/";
  const std::string victimFiles[] = {"chave", "2025-01-09.txt", ".2025-01-09.txt.abcdef.tmp"};
  ASSERT_EQ(std::system(("rm -rf '" + victim + "' && mkdir '" + victim + "'").c_str()), 0);
  for (const std::string &f : victimFiles)
    ASSERT_EQ(std::system(("touch -d '2025-01-01 00:00:00' '" + victim + f + "'").c_str()), 0);
  ASSERT_EQ(symlink(victim.c_str(), (BOOK + "chave-00000000000000a3").c_str()), 0);
  ASSERT_EQ(std::system(("mkdir '" + BOOK + "chave-00000000000000a4' && ln -s '" + victim +
                         "chave' '" + BOOK + "chave-00000000000000a4/chave'").c_str()),
            0);
  auto nothingPruned = [&](const char *why) {
    for (const auto &k : keys)
      EXPECT_NE(readFile(BOOK + k.folder + "2025-01-09.txt"), "<missing>") << why << ": " << k.folder;
    EXPECT_NE(readFile(BOOK + "2024-12-31.txt"), "<missing>") << why;
  };

  // The last pruning a day and 20 minutes ago: due, but not for a reader.
  ASSERT_TRUE(dated(mark, "2025-03-13 10:00:00"));
  ::Run r = runStatusTool(NOW, args, {}, "nobody");
  EXPECT_EQ(r.status, first.status) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  nothingPruned("a reader prunes nothing");
  EXPECT_EQ(markedAt(), utcSeconds("2025-03-13 10:00:00")) << "a reader marks nothing";

  // 23 hours and 50 minutes ago: not yet again.
  ASSERT_TRUE(dated(mark, "2025-03-13 10:30:00"));
  r = runStatusTool(NOW, args);
  EXPECT_EQ(r.status, first.status) << r.out << r.err;
  nothingPruned("at most once a day");
  EXPECT_EQ(markedAt(), utcSeconds("2025-03-13 10:30:00"));

  ASSERT_TRUE(dated(mark, "2025-03-13 10:00:00"));
  r = runStatusTool(NOW, args);
  EXPECT_EQ(r.status, first.status) << r.out << r.err;
  for (const auto &k : keys)
    EXPECT_EQ(readFile(BOOK + k.folder + "2025-01-09.txt") != "<missing>", k.stays) << k.folder;
  EXPECT_FALSE(std::filesystem::exists(BOOK + keys[0].folder));
  EXPECT_EQ(readFile(BOOK + "2024-12-31.txt"), "<missing>");
  EXPECT_NE(readFile(BOOK + "2025-03-12.txt"), "<missing>");
  EXPECT_NE(readFile(BOOK + "notas"), "<missing>") << "only the book's own files";
  EXPECT_NE(readFile(keyFolder("limites 200 km/h 3000 cm") + DAY + ".txt"), "<missing>")
      << "the key in use keeps its days";
  // Marked at the board's clock, from which the next day counts.
  EXPECT_GE(markedAt(), utcSeconds(NOW));
  EXPECT_LT(markedAt(), utcSeconds(NOW) + 60);
  for (const std::string &f : victimFiles)
    EXPECT_TRUE(std::filesystem::exists(victim + f)) << "removed through a link: " << f;
  EXPECT_TRUE(std::filesystem::exists(BOOK + "chave-00000000000000a4/chave"));
  std::system(("rm -rf '" + victim + "'").c_str());
}

// The station's year through the day reader: a lane stopped for a day
// rejects that day for the road and its direction, not for the other
// direction; the book makes the next run cheap and the same.
TEST_F(HealthTest, TheYearRejectsAStoppedLanesDayForItsScopesOnly) {
  Config c;
  c.pistas = 4;
  loadConfig(c);
  sql("update faixas set SENTIDO = if(id <= 2, 1, 2)");
  // Four days; every lane 10 passages an hour from 05:00 to 21:59, 1 in the
  // other hours. Lane 3 counts nothing from 09:00 to 12:59 on the 11th, while
  // the others count 40 each.
  std::string q = "insert into passagens (NR_PISTA, TVEL, NR_EIXOS, TOCUP, img_file, DATAHORA, "
                  "consol) values ";
  int i = 0;
  for (const std::string day : {"2025-03-10", "2025-03-11", "2025-03-12", "2025-03-13"})
    for (int p = 1; p <= 4; ++p)
      for (int h = 0; h < 24; ++h) {
        if (p == 3 && day == "2025-03-11" && h >= 9 && h < 13) continue;
        for (int k = 0; k < (h >= 5 && h < 22 ? 10 : 1); ++k, ++i) {
          char when[32];
          std::snprintf(when, sizeof when, "%s %02d:%02d:%02d", day.c_str(), h, k * 5, p);
          q += std::string(i ? ", " : "") + "(" + std::to_string(p) + ", " +
               std::to_string(90 + i % 7) + ", 2, " + std::to_string(140 + i % 5) + ", '', '" +
               when + "', 1)";
        }
      }
  sql(q);
  const Rows lane3 = sqlRows("select count(*) from passagens where NR_PISTA = 3 and "
                             "DATAHORA between '2025-03-11 09:00:00' and '2025-03-11 12:59:59'");
  ASSERT_EQ(lane3[0][0], "0");
  ASSERT_EQ(sqlRows("select count(*) from passagens where NR_PISTA = 1 and "
                    "DATAHORA between '2025-03-11 09:00:00' and '2025-03-11 12:59:59'")[0][0],
            "40");
  freshBook();
  sql("set global userstat = 1");
  std::string first, second;
  const std::vector<std::string> args = {"--ano", "2025", "--csv", "--livro", BOOK};
  // Each day the book lacks read once: the four days' rows, and no more.
  const long long rows = std::stoll(sqlRows("select count(*) from passagens")[0][0]);
  const long long firstRows = rowsRead(args, nullptr, &first);
  EXPECT_GE(firstRows, rows);
  EXPECT_LE(firstRows, rows) << "a day read twice";
  EXPECT_EQ(rowsRead(args, nullptr, &second), 0) << "the year from the book alone";
  EXPECT_EQ(second, first);
  std::string reader;
  EXPECT_EQ(rowsRead(args, "nobody", &reader), 0) << "a user who cannot write reads the book too";
  EXPECT_EQ(reader, first);
  for (const char *line : {"via,dia_rejeitado,,,,2025-03-11 pista 3 parada\n",
                           "sentido 2,dia_rejeitado,,,,2025-03-11 pista 3 parada\n",
                           "pista 3,dia_rejeitado,,,,2025-03-11 pista 3 parada\n",
                           "via,dias_validos,,,3,3\n", "sentido 1,dias_validos,,,4,4\n",
                           "sentido 2,dias_validos,,,3,3\n", "pista 4,dias_validos,,,4,4\n"})
    EXPECT_NE(first.find(line), std::string::npos) << line << first;
  EXPECT_EQ(first.find("sentido 1,dia_rejeitado,,,,2025-03-11"), std::string::npos) << first;
  EXPECT_EQ(first.rfind("estacao,ano,escopo,indicador,mes,dia_semana,dias,valor\n", 0), 0u) << first;

  // The sheet names the method, and a year not begun or badly written cannot run.
  ::Run sheet = runStatusTool(NOW, {"--ano", "2025", "--livro", BOOK});
  EXPECT_EQ(sheet.status, 0) << sheet.err;
  EXPECT_NE(sheet.out.find("Rejeitado                   : 2025-03-11 pista 3 parada"),
            std::string::npos) << sheet.out;
  for (const char *bad : {"2026", "25", "abcd"}) {
    ::Run r = runStatusTool(NOW, {"--ano", bad});
    EXPECT_EQ(r.status, 2) << bad;
    EXPECT_EQ(r.out, "") << bad;
    EXPECT_EQ(r.err.rfind("viduzevazVKR-status: ano impossivel: ", 0), 0u) << r.err;
  }
}

namespace {

// dia's volume of the scope that --trafego names with its title: "volume N".
long long volumeDoTrafego(const std::string &dia, const std::string &titulo) {
  ::Run r = runStatusTool(NOW, {"--trafego", dia, "--livro", BOOK});
  std::smatch m;
  EXPECT_TRUE(std::regex_search(r.out, m, std::regex("\n" + titulo + "[^\n]*: volume ([0-9]+),")))
      << titulo << "\n" << r.out;
  return m.empty() ? -1 : std::stoll(m[1]);
}

// The sum of dia's hours of escopo in an --ano --horas CSV.
long long somaDasHoras(const std::string &csv, const std::string &dia, const std::string &escopo) {
  long long soma = 0;
  const std::regex linha("[0-9]+,2025," + dia + ",[0-9]{2}," + escopo + ",([0-9]*),[01],[01],[012]");
  std::istringstream in(csv);
  for (std::string l; std::getline(in, l);) {
    std::smatch m;
    if (std::regex_match(l, m, linha)) soma += std::stoll(m[1]);
  }
  return soma;
}

} // namespace

// A station outage: the whole station silent from 14:00 to 15:59 on a road
// whose same weekday counted 30 an hour per lane in the 4 weeks before, and
// silent from 01:00 to 03:59, where the weeks counted 1 an hour (the road 12
// over the 3 hours, below --gap-min). Every lane
// is lacuna for the day hours only, in the report and the check; the year
// rejects the day for the road, each direction and each lane, and its hours
// add up to the day's traffic.
TEST_F(HealthTest, AStationOutageIsAGapForEveryLaneAndEveryScope) {
  Config c;
  c.pistas = 4;
  loadConfig(c);
  sql("update faixas set SENTIDO = if(id <= 2, 1, 2)");
  for (const std::string day : {"2025-02-13", "2025-02-20", "2025-02-27", "2025-03-06", DAY})
    for (int p = 1; p <= 4; ++p) {
      const std::string pista = std::to_string(p);
      // 30 an hour from 05:00 to 21:59, 1 in the other hours; no reading twice in a row.
      sql("insert into passagens (NR_PISTA, TVEL, NR_EIXOS, TOCUP, img_file, DATAHORA, consol) "
          "select " + pista + ", 90 + seq % 7, 2, 140 + seq % 5, '', timestamp'" + day +
          " 05:00:00' + interval seq div 30 hour + interval (seq % 30) * 2 minute + interval " +
          pista + " second, 1 from seq_0_to_509");
      sql("insert into passagens (NR_PISTA, TVEL, NR_EIXOS, TOCUP, img_file, DATAHORA, consol) "
          "select " + pista + ", 90 + seq % 7, 2, 140 + seq % 5, '', timestamp'" + day +
          " 00:00:00' + interval (case seq when 5 then 22 when 6 then 23 else seq end) hour + "
          "interval " + pista + " second, 1 from seq_0_to_6");
    }
  sql(std::string("delete from passagens where DATAHORA between '") + DAY + " 14:00:00' and '" +
      DAY + " 15:59:59' or DATAHORA between '" + DAY + " 01:00:00' and '" + DAY + " 03:59:59'");
  freshBook();
  const std::string falha = " lacuna em 2025-03-13: sem passagens 14:00-15:59 (esperadas 60)";
  ::Run r = runApart(NOW, {"--livro", BOOK});
  for (int p = 1; p <= 4; ++p)
    EXPECT_NE(r.out.find("AVISO: pista " + std::to_string(p) + falha + "\n"), std::string::npos)
        << p << "\n" << r.out;
  EXPECT_EQ(r.out.find("01:00-"), std::string::npos) << "a quiet night is no gap\n" << r.out;
  // A user who cannot write the book, with a key of its own: the weeks come
  // from the server's count by clock hour, and give the same verdict.
  ::Run n = runStatusTool(NOW, {"--no-service-check", "--livro", BOOK, "--max-length", "2500"}, {},
                          "nobody");
  for (int p = 1; p <= 4; ++p)
    EXPECT_NE(n.out.find("AVISO: pista " + std::to_string(p) + falha + "\n"), std::string::npos)
        << p << "\n" << n.out;
  // The check, from the book the report filled.
  ::Run k = runApart(NOW, {"--check", "--livro", BOOK});
  EXPECT_EQ(k.status, 1) << k.out;
  EXPECT_EQ(k.out.rfind("VKR WARNING - pista 1" + falha, 0), 0u) << k.out;

  sql("set global userstat = 1");
  std::string ano, horas;
  rowsRead({"--ano", "2025", "--csv", "--livro", BOOK}, nullptr, &ano);
  for (const char *line :
       {",via,dia_rejeitado,,,,2025-03-13 via lacuna 14:00-15:59\n",
        ",via,dia_rejeitado,,,,2025-03-13 pista 4 lacuna 14:00-15:59\n",
        ",sentido 1,dia_rejeitado,,,,2025-03-13 sentido 1 lacuna 14:00-15:59\n",
        ",sentido 2,dia_rejeitado,,,,2025-03-13 pista 3 lacuna 14:00-15:59\n",
        ",pista 2,dia_rejeitado,,,,2025-03-13 pista 2 lacuna 14:00-15:59\n"})
    EXPECT_NE(ano.find(line), std::string::npos) << line << ano;
  EXPECT_EQ(rowsRead({"--ano", "2025", "--horas", "--livro", BOOK}, nullptr, &horas), 0)
      << "the hours from the book alone";
  EXPECT_NE(horas.find(",2025,2025-03-13,14,via,0,0,1,1\n"), std::string::npos) << horas.substr(0, 400);
  EXPECT_NE(horas.find(",2025,2025-03-06,14,via,120,1,0,1\n"), std::string::npos);
  const struct {
    const char *escopo, *titulo;
  } escopos[] = {{"via", "Todas as pistas"}, {"sentido 2", "Sentido 2"}, {"pista 3", "Pista 3"}};
  for (const auto &e : escopos)
    for (const std::string dia : {"2025-03-06", DAY}) {
      const long long soma = somaDasHoras(horas, dia, e.escopo);
      EXPECT_GT(soma, 0) << e.escopo << " " << dia;
      EXPECT_EQ(soma, volumeDoTrafego(dia, e.titulo)) << e.escopo << " " << dia;
    }
}

// An interval ends after its last second, for the tool as for the program.
TEST_F(HealthTest, AnIntervalEndsAfterItsLastSecond) {
  addPassagem(1, 100, 2, 150, "", "2025-03-14 10:05:00");
  const struct {
    const char *at;
    const char *ended;
  } cases[] = {{"2025-03-14 10:14:58", "0"}, {"2025-03-14 10:14:59", "0"}, {"2025-03-14 10:15:00", "1"}};
  for (const auto &c : cases) {
    ::Run r = runApart(c.at, {"--prometheus"});
    EXPECT_NE(r.out.find(std::string("\nvkr_ended_intervals_waiting ") + c.ended + "\n"),
              std::string::npos)
        << c.at << "\n" << r.out;
  }
}

TEST_F(HealthTest, CalibrationOfFourLanesThroughTheDayReader) {
  Config c;
  c.pistas = 4;
  loadConfig(c);
  // Every lane: 150 cars of about 4.6 m from 05:00, one every 6 minutes, never
  // the same reading twice in a row; lane 4's TOCUP scaled by 1.15. Lane 1
  // also has 200 three-axle vehicles of about 6.5 m, within the car band.
  for (int p = 1; p <= 4; ++p)
    sql("insert into passagens (NR_PISTA, TVEL, NR_EIXOS, TOCUP, img_file, DATAHORA, consol) "
        "select " + std::to_string(p) + ", 90 + seq % 7, 2, " +
        (p == 4 ? "round((140 + seq % 5) * 1.15)" : "140 + seq % 5") + ", '', timestamp'" + DAY +
        " 05:00:00' + interval seq * 6 minute + interval " + std::to_string(p) +
        " second, 1 from seq_0_to_149");
  sql("insert into passagens (NR_PISTA, TVEL, NR_EIXOS, TOCUP, img_file, DATAHORA, consol) "
      "select 1, 92 + seq % 3, 3, 200 + seq % 5, '', timestamp'" + std::string(DAY) +
      " 05:02:00' + interval seq * 4 minute, 1 from seq_0_to_199");

  const std::string lane4 = "calibracao: comprimento mediano dos carros 5.28 m, referencia 4.59 m "
                            "(espacamento ou sensibilidade do detector?)";
  const std::string livro = std::string(VKR_TEST_TMP) + "/livro-calibracao";
  ASSERT_EQ(std::system(("rm -rf '" + livro + "' && mkdir -p '" + livro + "'").c_str()), 0);

  // Without axle detection the three-axle vehicles count as cars: lane 1 is off too.
  ::Run r = runApart(NOW, {});
  EXPECT_NE(r.out.find("AVISO: pista 1 calibracao em 2025-03-13: comprimento mediano dos carros 6.41 m"),
            std::string::npos)
      << r.out;

  // With it, they are not cars: lane 4 fails, the only one; the run keeps the day.
  sql("update configs set piezo = 1");
  r = runApart(NOW, {"--livro", livro});
  for (int p = 1; p <= 3; ++p) EXPECT_NE(r.out.find(laneLine(p, "ok")), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(laneLine(4, lane4)), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  Comprimento mediano carros  : pista 1 4.59 m, pista 2 4.59 m, "
                       "pista 3 4.59 m, pista 4 5.28 m\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(countOf(r.out, "AVISO: pista "), 1) << r.out;
  EXPECT_NE(r.out.find("AVISO: pista 4 calibracao em 2025-03-13" + lane4.substr(10) + "\n"),
            std::string::npos)
      << r.out;
  ::Run k = runApart(NOW, {"--check", "--livro", livro});
  EXPECT_EQ(k.status, 1) << k.out;
  EXPECT_EQ(k.out.rfind("VKR WARNING - pista 4 calibracao em 2025-03-13: ", 0), 0u) << k.out;
  ::Run m = runApart(NOW, {"--prometheus", "--livro", livro});
  EXPECT_NE(m.out.find("vkr_lane_health{lane=\"4\",state=\"calibracao\"} 1\n"), std::string::npos)
      << m.out;
  EXPECT_NE(m.out.find("vkr_lane_car_length_median_meters{lane=\"4\"} 5.28\n"), std::string::npos)
      << m.out;

  // Another threshold judges the day from the book, the passages gone.
  sql("delete from passagens");
  r = runApart(NOW, {"--livro", livro, "--calibration-pct", "20"});
  EXPECT_EQ(countOf(r.out, "AVISO: pista "), 0) << r.out;
  EXPECT_NE(r.out.find("pista 4 5.28 m\n"), std::string::npos) << r.out;
  // A lane not judged has no median.
  r = runApart(NOW, {"--prometheus", "--livro", livro, "--calibration-min", "151"});
  EXPECT_EQ(r.out.find("vkr_lane_car_length_median_meters{"), std::string::npos) << r.out;
}

namespace {

// A day as the reader hands it on: its row counts, and each passage in order.
struct DiaLido {
  std::string totais;
  std::vector<std::string> passagens;
};

DiaLido leODia(const Configuracao &c) {
  const Limites lim{};
  static ResumoDia r; // large for the stack
  DiaLido d;
  leDia(DAY, c, "consol_datahora", lim, &r, [&](const PassagemDia &p) {
    d.passagens.push_back(texto("%02d:%02d pista %d %.1f km/h %.2f m", p.hora, p.minuto, p.p.pista,
                                p.p.velocidade, p.p.compr));
  });
  d.totais = "linhas " + std::to_string(r.linhas);
  for (int p = 1; p <= LANES; ++p)
    d.totais += texto(", pista %d: %lld passagens, %lld contadas, sequencia %lld", p,
                      r.pista[p - 1].passagens, r.pista[p - 1].contadas,
                      r.pista[p - 1].maiorSequencia);
  return d;
}

// The program draining its backlog: every waiting passage of the day marked.
void marcaODia() {
  sql(std::string("update passagens set consol = 1 where consol = 0 and DATAHORA between '") +
      DAY + " 00:00:00' and '" + DAY + " 23:59:59'");
}

} // namespace

// Passages marked between the reader's two reads are read once, in the order
// they had when the reader began.
TEST_F(HealthTest, APassageMarkedWhileTheDayIsReadIsReadOnce) {
  Dia d;
  d.grava();
  // 300 waiting passages from 05:00, one a minute, many in the seconds of consolidated ones.
  sql(std::string("insert into passagens (NR_PISTA, TVEL, NR_EIXOS, TOCUP, img_file, DATAHORA, "
                  "consol) select 1 + seq % 3, 95 + seq % 11, 2, 145 + seq % 13, '', timestamp'") +
      DAY + " 05:00:00' + interval seq minute, 0 from seq_0_to_299");
  // And two the program reads but does not count.
  sql(std::string("insert into passagens (NR_PISTA, TVEL, NR_EIXOS, TOCUP, img_file, DATAHORA, "
                  "consol) values (NULL, 100, 2, 150, '', '") + DAY + " 06:00:00', 0), (2, NULL, "
      "NULL, 150, '', '" + DAY + " 06:00:00', 0)");
  Configuracao c;
  configuracaoDoPrograma(&c);
  const DiaLido antes = leODia(c);
  ASSERT_EQ(antes.passagens.size(), 3u * 177 + 300);

  aoMeioDaLeituraDoDia(marcaODia);
  const DiaLido durante = leODia(c);
  aoMeioDaLeituraDoDia(nullptr);
  ASSERT_EQ(sqlInt("select count(*) from passagens where consol = 0"), 0) << "nothing was marked";
  EXPECT_EQ(durante.totais, antes.totais);
  EXPECT_EQ(durante.passagens.size(), antes.passagens.size());
  size_t i = 0;
  while (i < antes.passagens.size() && i < durante.passagens.size() &&
         antes.passagens[i] == durante.passagens[i])
    ++i;
  if (i < antes.passagens.size() || i < durante.passagens.size())
    ADD_FAILURE() << "passage " << i << " differs: "
                  << (i < durante.passagens.size() ? durante.passagens[i] : "none") << ", expected "
                  << (i < antes.passagens.size() ? antes.passagens[i] : "none");
}
