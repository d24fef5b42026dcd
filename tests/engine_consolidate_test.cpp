// Counting one interval against a real server: validity, bounds, means, the
// picture list, the filter text and the console lines.
#include "clock/clock.h"
#include "clock/clock_test.h"
#include "cycle/state.h"
#include "db/db.h"
#include "engine/engine.h"
#include "record/record.h"
#include "program.h"
#include "testdb.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <string>

VKR_USES_DATABASE();

namespace {

// The picture list that consPass writes for passages on lanes with an active camera; readFile
// gives "<missing>" when consPass never created it.
const std::string LISTA = std::string(VKR_CONS_DIR) + "sndpct.txt";

// Four lanes of 300 cm, period 15, cameras active on lanes 1 and 3.
struct ConsolidateTest : ::testing::Test {
  // Standard output captured during the latest run call; each call replaces it.
  std::string out;

  void SetUp() override {
    resetState();
    freshDirs();
    // Cameras on lanes 1 and 3 only, so the picture tests can tell active lanes from inactive
    // ones.
    Config c;
    c.pistas = 4;
    c.cameras = {1, 0, 1, 0};
    load(c);
  }
  void TearDown() override { useSystemClock(); }

  // Stores c on the server through loadConfig, sets the globals the cycle would set, then rereads
  // cameras, lanes, categories and factors. A test that changes a configuration table afterwards
  // must call the matching reader again, as the lane-spacing test does with getConfigFx.
  void load(const Config &c) {
    loadConfig(c);
    nr_pistas = c.pistas;
    TimeAmostra = c.periodo;
    work_w_imgfile = c.campres;
    getCAMpistas();
    getConfigFx();
    getConfigCat();
    getFactors();
  }

  // Pins the clock to the given UTC time, runs one consPass with wait and keeps its console text
  // in out. stdout is flushed before the capture ends so that buffered printf output is not lost.
  int run(int wait, const char *clock) {
    setClockForTest(utcSeconds(clock));
    ::testing::internal::CaptureStdout();
    int n = consPass(wait);
    std::fflush(stdout);
    out = ::testing::internal::GetCapturedStdout();
    return n;
  }
};

// Joins the first n values with single spaces, e.g. {0, 29, 0} with n 3 gives "0 29 0", so a whole
// counter row is compared at once.
std::string row(const int *v, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += (i ? " " : "") + std::to_string(v[i]);
  return s;
}

} // namespace

TEST_F(ConsolidateTest, BacklogWithNothingToDo) {
  // The only passage is already consolidated (last argument 1), so nothing is counted, yet these
  // preset counters still come back zeroed.
  categorias[2][3] = velocidades[1][1] = 5;
  addPassagem(1, 100, 2, 150, "a.jpg", "2025-03-14 09:00:00", 1);
  EXPECT_EQ(run(0, "2025-03-14 12:00:00"), 0);
  EXPECT_EQ(out, "\n\nViduzevazndo passagens anteriores a partir de: ");
  EXPECT_EQ(categorias[2][3], 0);
  EXPECT_EQ(velocidades[1][1], 0);
}

TEST_F(ConsolidateTest, AnIntervalEndsOnlyAfterItsLastSecond) {
  addPassagem(1, 100, 2, 150, "a.jpg", "2025-03-14 10:05:00");
  // 10:14:59 is still inside the interval that starts at 10:00 with period 15, so nothing is
  // counted and only the current date line follows the header.
  EXPECT_EQ(run(0, "2025-03-14 10:14:59"), 0);
  EXPECT_EQ(out, "\n\nViduzevazndo passagens anteriores a partir de: "
                 "\n\nData Atual = 2025-03-14 10:14:59");
  // One second later the interval 10:00:00 to 10:14:59 has ended and its single passage is
  // counted.
  EXPECT_EQ(run(0, "2025-03-14 10:15:00"), 1);
  EXPECT_STREQ(myGlobalFiltro,
               "DATAHORA>='2025-03-14 10:00:00' and DATAHORA<='2025-03-14 10:14:59';");
  EXPECT_EQ(sqlInt("select count(*) from passagens where consol=1"), 0) << "counting marks nothing";
}

TEST_F(ConsolidateTest, ValidityBoundsAndConsoleLines) {
  work_w_imgfile = 0;
  addPassagem(1, 100, 2, 150, "before.jpg", "2025-03-14 09:59:59");
  addPassagem(1, 100, 2, 150, "first.jpg", "2025-03-14 10:00:00");
  addPassagem(2, 100, 0, 150, "zero-axles.jpg", "2025-03-14 10:07:00");
  addPassagem(4, 100, 3, 150, "last.jpg", "2025-03-14 10:14:59");
  addPassagem(1, 100, 2, 150, "after.jpg", "2025-03-14 10:15:00");
  // Rows that leave no trace: lane 0, lane above nr_pistas, no times, negative axles.
  addPassagem(0, 100, 2, 150, "bad", "2025-03-14 10:01:00");
  addPassagem(5, 100, 2, 150, "bad", "2025-03-14 10:01:00");
  addPassagem(1, 0, 2, 150, "bad", "2025-03-14 10:01:00");
  addPassagem(1, 100, 2, 0, "bad", "2025-03-14 10:01:00");
  addPassagem(1, 100, -1, 150, "bad", "2025-03-14 10:01:00");
  addPassagem(1, 100, 2, 150, "marked", "2025-03-14 10:02:00", 1);

  // At 10:16:20 with wait 1 the interval 10:00:00 to 10:14:59 is counted: first, zero-axles and
  // last. The rows before and after lie outside it, and the rest are invalid or already
  // consolidated. 300 cm over 100 ms is 30 m/s, or 108 km/h, speed class 5; 150 ms of occupation
  // at that speed is 4.5 m.
  EXPECT_EQ(run(1, "2025-03-14 10:16:20"), 3);
  const char *expected =
      "\n\nData Atual = 2025-03-14 10:16:20"
      "\nQuery-> select NR_PISTA, TVEL, NR_EIXOS, TOCUP, img_file from passagens where consol=0 "
      "and DATAHORA>='2025-03-14 10:00:00' and DATAHORA<='2025-03-14 10:14:59';"
      "\n\nDados:"
      "\n[Pista 1] [100]=[Velocidade 108.00km/h] [Nr Eixos 2] [150]=[Tamanho 4.50m] [Categoria 2] "
      "[Velocidade 5] \n"
      "\n[Pista 2] [100]=[Velocidade 108.00km/h] [Nr Eixos 0] [150]=[Tamanho 4.50m] [Categoria 2] "
      "[Velocidade 5] \n"
      "\n[Pista 4] [100]=[Velocidade 108.00km/h] [Nr Eixos 3] [150]=[Tamanho 4.50m] [Categoria 2] "
      "[Velocidade 5] \n"
      "\n\n[Total passagens pista 1 = 1]\n[Categorias 0 1 0 0 0 0 0 0 0 0]"
      "\n[Velocidades 0 0 0 0 1 0 0 0]"
      "\n[Velocidade media = 108] [Comprimento medio = 4] [GAP Medio = 0]"
      "\n\n[Total passagens pista 2 = 1]\n[Categorias 0 1 0 0 0 0 0 0 0 0]"
      "\n[Velocidades 0 0 0 0 1 0 0 0]"
      "\n[Velocidade media = 108] [Comprimento medio = 4] [GAP Medio = 0]"
      "\n\n[Total passagens pista 3 = 0]\n[Categorias 0 0 0 0 0 0 0 0 0 0]"
      "\n[Velocidades 0 0 0 0 0 0 0 0]"
      "\n[Velocidade media = 0] [Comprimento medio = 0] [GAP Medio = 0]"
      "\n\n[Total passagens pista 4 = 1]\n[Categorias 0 1 0 0 0 0 0 0 0 0]"
      "\n[Velocidades 0 0 0 0 1 0 0 0]"
      "\n[Velocidade media = 108] [Comprimento medio = 4] [GAP Medio = 0]";
  EXPECT_EQ(out, expected);
  EXPECT_EQ(passagensLidas, 8) << "the statement's rows, the invalid ones included";
  // The interval's start, 10:00, is kept for the caller.
  EXPECT_EQ(g_hour, 10);
  EXPECT_EQ(g_min, 0);
  EXPECT_EQ(readFile(LISTA), "<missing>") << "no cameras: the list is not touched";
}

TEST_F(ConsolidateTest, MeansGapAndSpeedClassZero) {
  work_w_imgfile = 0;
  // Lane 1: 108 km/h and 4.5 m, 90 km/h and 12.0 m: means 99 and 8 (8.25 cut).
  addPassagem(1, 100, 2, 150, "", "2025-03-14 10:01:00");
  // 300 cm over 120 ms is 25 m/s, or 90 km/h; 480 ms at 25 m/s is 12.0 m.
  addPassagem(1, 120, 2, 480, "", "2025-03-14 10:02:00");
  // Lane 2: 29 passages give one per minute; lane 3: 14 give 0.
  for (int i = 0; i < 29; ++i) addPassagem(2, 200, 2, 100, "", "2025-03-14 10:03:00");
  for (int i = 0; i < 14; ++i) addPassagem(3, 200, 2, 100, "", "2025-03-14 10:03:00");
  // Lane 4 has no detector spacing: speed 0, class 0, counted in its own lane only.
  sql("update faixas set DISTANCIA = 0 where id = 4");
  // The changed spacing reaches the counter only after the lanes are reread.
  getConfigFx();
  addPassagem(4, 100, 2, 150, "", "2025-03-14 10:04:00");

  // 48 passages: lane 4's passage still counts, even at speed 0.
  EXPECT_EQ(run(1, "2025-03-14 10:20:00"), 2 + 29 + 14 + 1);
  EXPECT_EQ(velocMedia[0], 99);
  EXPECT_EQ(comprMedio[0], 8);
  EXPECT_EQ(gapMedio[1], 1);
  EXPECT_EQ(gapMedio[2], 0);
  // Speed 0 gives length 0, which no category holds, so it goes to the last slot.
  EXPECT_EQ(row(categorias[3], 10), "0 0 0 0 0 0 0 0 0 1");
  // Speed class 0 is not tallied: the row stays empty.
  EXPECT_EQ(row(velocidades[3], 10), "0 0 0 0 0 0 0 0 0 0");
  EXPECT_EQ(velocMedia[3], 0);
  EXPECT_EQ(comprMedio[3], 0);
  EXPECT_EQ(row(velocidades[1], 10), "0 29 0 0 0 0 0 0 0 0"); // 54 km/h
  EXPECT_EQ(row(velocidades[2], 10), "0 14 0 0 0 0 0 0 0 0");
}

TEST_F(ConsolidateTest, FactorsCorrectSpeedButNotLength) {
  Config c;
  c.pistas = 1;
  // Only the 100 to 120 band gets +5 %: 108 km/h becomes 113.4 km/h, and the length stays 4.50 m.
  c.fatores = {0, 0, 0, 0, 5, 0, 0};
  load(c);
  addPassagem(1, 100, 2, 150, "", "2025-03-14 10:01:00");
  EXPECT_EQ(run(1, "2025-03-14 10:20:00"), 1);
  EXPECT_NE(out.find("[Velocidade 113.40km/h] [Nr Eixos 2] [150]=[Tamanho 4.50m]"),
            std::string::npos);
  // 113.4 is cut to 113.
  EXPECT_EQ(velocMedia[0], 113);
}

TEST_F(ConsolidateTest, PictureListHoldsActiveCamerasInRowOrder) {
  work_w_imgfile = 1;
  const std::string longName(300, 'p');
  addPassagem(3, 100, 2, 150, "c3.jpg", "2025-03-14 10:01:00");
  addPassagem(2, 100, 2, 150, "c2.jpg", "2025-03-14 10:02:00"); // camera inactive
  // A 300-character name is written whole to the list.
  addPassagem(1, 100, 2, 150, longName, "2025-03-14 10:03:00");
  // NULL axle count and NULL picture on a camera lane.
  sql("insert into passagens (NR_PISTA, TVEL, NR_EIXOS, TOCUP, img_file, DATAHORA) values"
      " (1, 100, NULL, 150, NULL, '2025-03-14 10:04:00')");
  EXPECT_EQ(run(1, "2025-03-14 10:20:00"), 4);
  // Lane 2's camera is off and the NULL picture adds no line, so there are two quoted lines, in
  // row order.
  EXPECT_EQ(readFile(LISTA), "\"c3.jpg\"\n\"" + longName + "\"\n");
  EXPECT_EQ(imgfile_created, 1);
  EXPECT_EQ(imgfile_fresh, 1);
  EXPECT_NE(out.find("[Categoria 2] [Velocidade 5]\n[Arquivo c3.jpg] \n"), std::string::npos);
  EXPECT_NE(out.find("[Pista 2] [100]=[Velocidade 108.00km/h] [Nr Eixos 2] [150]=[Tamanho "
                     "4.50m] [Categoria 2] [Velocidade 5] \n"),
            std::string::npos);
  // A NULL axle count reads as 0; a NULL picture writes no line.
  EXPECT_NE(out.find("[Pista 1] [100]=[Velocidade 108.00km/h] [Nr Eixos 0]"), std::string::npos);

  // The next interval with no camera passage empties the list.
  addPassagem(2, 100, 2, 150, "c2b.jpg", "2025-03-14 10:16:00");
  // The interval 10:15:00 to 10:29:59 holds only the lane-2 passage.
  EXPECT_EQ(run(1, "2025-03-14 10:31:00"), 1);
  EXPECT_EQ(readFile(LISTA), "");

  // A list that cannot be created: the interval is still counted, the list is not fresh.
  std::remove(LISTA.c_str());
  // A directory where the list should be makes opening it fail.
  ASSERT_EQ(std::system(("mkdir '" + LISTA + "'").c_str()), 0);
  addPassagem(1, 100, 2, 150, "c1.jpg", "2025-03-14 10:31:00");
  EXPECT_EQ(run(1, "2025-03-14 10:46:00"), 1);
  EXPECT_NE(out.find("\n\nErro! Impossivel abrir arquivo sndpct.txt para enviar imagens das "
                     "passagens!!!!"),
            std::string::npos);
  EXPECT_EQ(imgfile_created, 1);
  EXPECT_EQ(imgfile_fresh, 0);

  // A list whose writing fails (a full disk) is not this interval's list either.
  ASSERT_EQ(std::system(("rmdir '" + LISTA + "' && ln -s /dev/full '" + LISTA + "'").c_str()), 0);
  addPassagem(1, 100, 2, 150, "c1b.jpg", "2025-03-14 10:46:00");
  EXPECT_EQ(run(1, "2025-03-14 11:01:00"), 1);
  EXPECT_NE(out.find("\n\nErro! Falha ao gravar arquivo sndpct.txt com a lista das imagens!!!!"),
            std::string::npos)
      << out;
  EXPECT_EQ(imgfile_fresh, 0);
}

TEST_F(ConsolidateTest, NullLaneOrTimesMakeARowInvalid) {
  work_w_imgfile = 0;
  sql("insert into passagens (NR_PISTA, TVEL, NR_EIXOS, TOCUP, img_file, DATAHORA) values"
      " (NULL, 100, 2, 150, 'x', '2025-03-14 10:01:00'),"
      " (1, NULL, 2, 150, 'x', '2025-03-14 10:01:00'),"
      " (1, 100, 2, NULL, 'x', '2025-03-14 10:01:00'),"
      " (1, 100, 2, 150, 'ok', '2025-03-14 10:01:00')");
  // Only the last row counts: a NULL lane, TVEL or TOCUP each make a row invalid.
  EXPECT_EQ(run(1, "2025-03-14 10:20:00"), 1);
}

TEST_F(ConsolidateTest, IntervalWithoutValidPassagesIsMarkedSoTheBacklogMovesOn) {
  work_w_imgfile = 0;
  addPassagem(1, 100, 2, 150, "", "2025-03-14 09:50:00");
  // 09:50 falls in the interval 09:45:00 to 09:59:59, which is counted first.
  EXPECT_EQ(run(1, "2025-03-14 10:10:00"), 1);
  EXPECT_EQ(velocMedia[0], 108);
  sql("update passagens set consol=1"); // as its publication would

  // Only rows on lane 6 (the purge keeps them, nr_pistas is 4) in the next interval.
  addPassagem(6, 100, 2, 150, "", "2025-03-14 10:01:00");
  addPassagem(6, 100, 2, 150, "", "2025-03-14 10:02:00");
  addPassagem(1, 100, 2, 150, "", "2025-03-14 10:20:00"); // a later interval
  // The interval 10:00:00 to 10:14:59 holds only lane-6 rows: both are read, none is counted, so
  // the result is 0 and the filter still names that interval.
  EXPECT_EQ(run(0, "2025-03-14 10:40:00"), 0);
  EXPECT_EQ(passagensLidas, 2);
  EXPECT_EQ(velocMedia[0], 0);
  EXPECT_EQ(comprMedio[0], 0);
  EXPECT_STREQ(myGlobalFiltro,
               "DATAHORA>='2025-03-14 10:00:00' and DATAHORA<='2025-03-14 10:14:59';");
  // The two lane-6 rows and the 10:20 passage.
  EXPECT_EQ(sqlInt("select count(*) from passagens where consol=0"), 3) << "counting marks nothing";

  // The caller clears it, and with it a passage stored into it meanwhile,
  // which no record counts.
  addPassagem(1, 100, 2, 150, "", "2025-03-14 10:03:00");
  ::testing::internal::CaptureStdout();
  // Marks the interval's rows as consolidated: the two lane-6 rows and the 10:03 arrival. It
  // returns 3 and reports the late arrival on a separate line.
  EXPECT_EQ(marcaInvalidas(), 3);
  std::fflush(stdout);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "\n\nIntervalo sem passagens validas: 2 passagens invalidas marcadas como "
            "consolidadas!"
            "\n\nAtencao! 1 passagens chegaram durante a consolidacao e foram marcadas sem "
            "contagem!");
  // Only the 10:20 passage is left.
  EXPECT_EQ(sqlInt("select count(*) from passagens where consol=0"), 1);

  // The backlog now reaches past it.
  EXPECT_EQ(run(0, "2025-03-14 10:40:00"), 1);
  // The interval now starts at 10:15.
  EXPECT_EQ(g_hour, 10);
  EXPECT_EQ(g_min, 15);
}

// The server's condition and contaPassagem agree on every combination of the
// boundary values of the four columns, NULLs included, with lanes in use below
// and above the counter's 8.
TEST_F(ConsolidateTest, CountedConditionSelectsExactlyTheCountedRows) {
  const char *const pistas[] = {"NULL", "-1", "0", "1", "4", "5", "8", "9"};
  const char *const tempos[] = {"NULL", "-5", "0", "1", "2"};
  const char *const eixos[] = {"NULL", "-1", "0", "2"};
  std::string q = "insert into passagens (NR_PISTA, TVEL, NR_EIXOS, TOCUP, DATAHORA) values ";
  bool first = true;
  for (const char *p : pistas)
    for (const char *t : tempos)
      for (const char *e : eixos)
        for (const char *o : tempos) {
          // One row for each combination, all at the same time, so only the four columns decide
          // whether a row counts.
          q += std::string(first ? "" : ", ") + "(" + p + ", " + t + ", " + e + ", " + o +
               ", '2025-03-14 10:00:00')";
          first = false;
        }
  sql(q);
  // A NULL cell becomes a null pointer, the form in which contaPassagem receives a missing value.
  auto text = [](const std::string &v) { return v == "NULL" ? nullptr : v.c_str(); };
  for (int lanes : {4, 9}) {
    // 9 lanes is capped at MAX_PISTAS, so the second pass tests the largest lane count the counter
    // holds.
    nr_pistas = std::min(lanes, MAX_PISTAS);
    char cond[CONDICAO_SIZE];
    condicaoContada(cond, sizeof cond);
    // coalesce turns a NULL result of the condition into 0, so each row yields "0" or "1" to
    // compare with contaPassagem.
    const Rows rows = sqlRows(std::string("select NR_PISTA, TVEL, NR_EIXOS, TOCUP, coalesce(") +
                              cond + ", 0) from passagens");
    // 8 lanes × 5 speed times × 4 axle counts × 5 occupation times gives 800 rows.
    ASSERT_EQ(rows.size(), 8u * 5 * 4 * 5);
    int counted = 0;
    for (const auto &r : rows) {
      // Fresh sums for each row, so that counting one row cannot change how the next one is
      // judged.
      SomaPista somas[MAX_PISTAS] = {};
      PassagemContada p;
      const bool conta = contaPassagem(text(r[0]), text(r[1]), text(r[2]), text(r[3]), somas, &p);
      counted += conta;
      EXPECT_EQ(r[4] == "1", conta) << lanes << " lanes: NR_PISTA " << r[0] << ", TVEL " << r[1]
                                    << ", NR_EIXOS " << r[2] << ", TOCUP " << r[3];
    }
    // Lanes 1 and 4 (and 5 and 8 with 8 lanes), TVEL and TOCUP 1 or 2, axles NULL, 0 or 2.
    EXPECT_EQ(counted, (lanes == 4 ? 2 : 4) * 2 * 3 * 2) << lanes;
  }
}
