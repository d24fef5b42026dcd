// Configuration readers, the start-up purge and the failure output of the
// connection convention, against a real private server.
#include "cycle/state.h"
#include "db/db.h"
#include "testdb.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

VKR_USES_DATABASE();

namespace {

struct DbTest : ::testing::Test {
  void SetUp() override {
    resetState();
    resetDb();
  }
};

using ::testing::ExitedWithCode;

} // namespace

TEST(AtoiDb, AtoiSemantics) {
  struct {
    const char *text;
    int value;
  } cases[] = {{"42", 42},       {"  -7", -7},        {"+3", 3},       {"12.7", 12},
               {"abc", 0},       {"", 0},             {nullptr, 0},    {"15min", 15},
               {"99999999999", INT_MAX}, {"-99999999999", INT_MIN}};
  for (auto &c : cases) EXPECT_EQ(atoiDb(c.text), c.value) << (c.text ? c.text : "NULL");
}

TEST_F(DbTest, SingleValueReaders) {
  sql("insert into configs (ID, NR_PISTAS, piezo, campres, fator_me40, fator_40_60, fator_60_80,"
      " fator_80_100, fator_100_120, fator_120_140, fator_ma140) values"
      " (1, 6, 1, 2, -1, 2, -3, 4, 5, -6, 7);"
      "insert into rede values (123); insert into tempos values (15)");
  EXPECT_EQ(getNR_FAIXAS(), 6);
  EXPECT_EQ(getID(), 123);
  EXPECT_EQ(getCamPress(), 2);
  EXPECT_EQ(getTime(), 1);
  EXPECT_EQ(TimeAmostra, 15);
  EXPECT_EQ(getFactors(), 1);
  int f[7] = {fator_me40, fator_40_60, fator_60_80, fator_80_100,
              fator_100_120, fator_120_140, fator_ma140};
  int expected[7] = {-1, 2, -3, 4, 5, -6, 7};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(f[i], expected[i]) << "factor " << i;
}

TEST_F(DbTest, EmptyTablesGiveTheDefaultsAndTouchNothing) {
  TimeAmostra = 15;
  fator_me40 = 9;
  faixas[0].DISTANCIA = 300;
  categoria[0] = {250, 0, 3};
  p_eixos = 1;
  ipcamativa[0] = 1;
  EXPECT_EQ(getNR_FAIXAS(), 4);
  EXPECT_EQ(getID(), 0);
  EXPECT_EQ(getCamPress(), 0);
  EXPECT_EQ(getTime(), 0);
  EXPECT_EQ(getFactors(), 0);
  EXPECT_EQ(getConfigFx(), 0);
  EXPECT_EQ(getConfigCat(), 0);
  EXPECT_EQ(getCAMpistas(), 0);
  EXPECT_EQ(TimeAmostra, 15);
  EXPECT_EQ(fator_me40, 9);
  EXPECT_EQ(faixas[0].DISTANCIA, 300);
  EXPECT_EQ(categoria[0].compr_max, 250);
  EXPECT_EQ(p_eixos, 1);
  EXPECT_EQ(ipcamativa[0], 1);

  // Categories without a configs row: the join is empty.
  sql("insert into categorias (COMPR_MIN, COMPR_MAX, EIXOS) values (0, 250, 0)");
  EXPECT_EQ(getConfigCat(), 0);
  // A period of 0 is read as such; refusing it is the cycle's task.
  sql("insert into tempos values (0)");
  EXPECT_EQ(getTime(), 1);
  EXPECT_EQ(TimeAmostra, 0);
}

TEST_F(DbTest, NullConfigurationValuesReadAsZero) {
  sql("insert into configs (ID) values (1); insert into rede values (NULL);"
      "insert into tempos values (NULL);"
      "insert into faixas (ATIVA, DISTANCIA, VIRTUAL_FX, SENTIDO) values (NULL, NULL, NULL, NULL);"
      "insert into categorias (COMPR_MIN, COMPR_MAX, EIXOS) values (NULL, NULL, NULL);"
      "insert into IPcam (ATIVA) values (NULL), (1)");
  faixas[0] = {1, 300, 1, 1};
  fator_ma140 = 5;
  EXPECT_EQ(getNR_FAIXAS(), 0);
  EXPECT_EQ(getID(), 0);
  EXPECT_EQ(getCamPress(), 0);
  EXPECT_EQ(getTime(), 1);
  EXPECT_EQ(TimeAmostra, 0);
  EXPECT_EQ(getFactors(), 1);
  EXPECT_EQ(fator_ma140, 0);
  EXPECT_EQ(getConfigFx(), 1);
  EXPECT_EQ(faixas[0].DISTANCIA, 0);
  EXPECT_EQ(faixas[0].ATIVA, 0);
  EXPECT_EQ(getConfigCat(), 1);
  EXPECT_EQ(categoria[0].compr_max, 0);
  EXPECT_EQ(p_eixos, 0);
  ipcamativa[0] = 7;
  EXPECT_EQ(getCAMpistas(), 1);
  EXPECT_EQ(ipcamativa[0], 0);
  EXPECT_EQ(ipcamativa[1], 1);
}

TEST_F(DbTest, RowListsFillInRowOrderAndAreNeverCleared) {
  for (int i = 0; i < MAX_CATEGORIAS; ++i) categoria[i] = {111, 11, 1};
  sql("insert into configs (ID, piezo) values (1, 1);"
      "insert into categorias (COMPR_MIN, COMPR_MAX, EIXOS) values"
      " (500, 1200, 3), (0, 250, 0), (250, 600, 7);"
      "insert into faixas (ATIVA, DISTANCIA, VIRTUAL_FX, SENTIDO) values (1, 300, 2, 3), (0, 250, 0, 1)");
  EXPECT_EQ(getConfigCat(), 1);
  // The select lists the minimum first; the record keeps the maximum first.
  EXPECT_EQ(categoria[0].compr_max, 1200);
  EXPECT_EQ(categoria[0].compr_min, 500);
  EXPECT_EQ(categoria[0].eixos, 3);
  EXPECT_EQ(categoria[2].compr_max, 600);
  EXPECT_EQ(categoria[3].compr_max, 111); // earlier value kept
  EXPECT_EQ(categoria[9].compr_min, 11);
  EXPECT_EQ(p_eixos, 1);

  faixas[2] = {9, 999, 9, 9};
  EXPECT_EQ(getConfigFx(), 1);
  EXPECT_EQ(faixas[0].DISTANCIA, 300);
  EXPECT_EQ(faixas[0].VIRTUAL_FX, 2);
  EXPECT_EQ(faixas[0].SENTIDO, 3);
  EXPECT_EQ(faixas[1].DISTANCIA, 250);
  EXPECT_EQ(faixas[2].DISTANCIA, 999);

  // A lane row removed between passes leaves its previous values.
  sql("delete from faixas where DISTANCIA = 250");
  EXPECT_EQ(getConfigFx(), 1);
  EXPECT_EQ(faixas[1].DISTANCIA, 250);
}

TEST_F(DbTest, TwoConfigsRowsRepeatEveryCategory) {
  sql("insert into configs (ID, piezo) values (1, 0), (2, 1);"
      "insert into categorias (COMPR_MIN, COMPR_MAX, EIXOS) values"
      " (0, 100, 0), (100, 200, 0), (200, 300, 0), (300, 400, 0), (400, 500, 0)");
  ASSERT_EQ(getConfigCat(), 1);
  // Ten records, each category twice, in the order the server pairs them.
  Rows pairs = sqlRows("select categorias.COMPR_MAX, configs.piezo from VKR.categorias, VKR.configs");
  ASSERT_EQ(pairs.size(), 10u);
  int counts[6] = {};
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(categoria[i].compr_max, std::atoi(pairs[i][0].c_str())) << "record " << i;
    counts[categoria[i].compr_max / 100]++;
  }
  for (int c = 1; c <= 5; ++c) EXPECT_EQ(counts[c], 2) << "category up to " << c * 100;
  EXPECT_EQ(p_eixos, std::atoi(pairs[9][1].c_str()));
}

TEST_F(DbTest, RowsBeyondTheTablesAreIgnored) {
  std::string q = "insert into configs (ID, piezo) values (1, 0);";
  for (int i = 1; i <= 12; ++i)
    q += "insert into categorias (COMPR_MIN, COMPR_MAX, EIXOS) values (" + std::to_string(i * 100) +
         ", " + std::to_string(i * 100 + 99) + ", 7);";
  for (int i = 1; i <= 10; ++i) {
    q += "insert into faixas (ATIVA, DISTANCIA, VIRTUAL_FX, SENTIDO) values (1, " +
         std::to_string(i * 10) + ", 0, 0);";
    q += "insert into IPcam (ATIVA) values (" + std::to_string(i % 2) + ");";
  }
  sql(q);
  EXPECT_EQ(getConfigCat(), 1);
  EXPECT_EQ(categoria[9].compr_min, 1000);
  EXPECT_EQ(getConfigFx(), 1);
  EXPECT_EQ(faixas[7].DISTANCIA, 80);
  EXPECT_EQ(getCAMpistas(), 1);
  EXPECT_EQ(ipcamativa[7], 0);
  EXPECT_EQ(ipcamativa[6], 1);
}

TEST_F(DbTest, PurgeRemovesOnlyImpossibleUnconsolidatedPassages) {
  struct {
    const char *values; // NR_PISTA, TVEL, TOCUP, consol
    bool removed;
  } cases[] = {
      {"8, 100, 100, 0", false},   {"9, 100, 100, 0", true},    {"0, 100, 100, 0", true},
      {"-1, 100, 100, 0", true},   {"1, 1, 100, 0", true},      {"1, 2, 100, 0", false},
      {"1, 100, 1, 0", true},      {"1, 100, 2, 0", false},     {"1, 0, 100, 0", true},
      {"9, 0, 0, 1", false},       {"NULL, 100, 100, 0", false}, {"NULL, 1, 100, 0", true},
      {"1, NULL, NULL, 0", false},
  };
  int expectedRemoved = 0;
  for (auto &c : cases) {
    sql(std::string("insert into passagens (NR_PISTA, TVEL, TOCUP, consol, NR_EIXOS, DATAHORA)"
                    " values (") + c.values + ", 2, '2025-03-14 10:00:00')");
    expectedRemoved += c.removed;
  }
  EXPECT_EQ(zera_invalid_pass(), expectedRemoved);
  EXPECT_EQ(sqlInt("select count(*) from passagens"),
            static_cast<long long>(std::size(cases)) - expectedRemoved);
  EXPECT_EQ(zera_invalid_pass(), 0);
}

TEST_F(DbTest, RejectedStatementsPrintTheServerMessageAndEndWithStatus1) {
  sql("drop table tempos");
  EXPECT_EXIT(getTime(), ExitedWithCode(1), "^Table 'VKR.tempos' doesn't exist\n$");
  sql("alter table configs drop column fator_ma140");
  EXPECT_EXIT(getFactors(), ExitedWithCode(1),
              "^Unknown column 'fator_ma140' in '[^']*'\nsqlquery SELECT Configs: .*\n$");
  sql("drop table rede");
  EXPECT_EXIT(getID(), ExitedWithCode(1), "^Table 'VKR.rede' doesn't exist\nsqlquery: .*\n$");
  sql("alter table passagens drop column TOCUP");
  EXPECT_EXIT(zera_invalid_pass(), ExitedWithCode(1),
              "^Unknown column 'TOCUP' in '[^']*'\nsqlquery DELETE Passagens: .*\n$");
  // Put the schema back for the tests that follow.
  sql("drop table configs; drop table passagens");
  ASSERT_EQ(std::system(("mariadb --no-defaults -S " + PrivateServer::dir() +
                         "/mysqld.sock -uroot -p" VKR_DB_PASSWORD " < " VKR_SCHEMA_FILE)
                            .c_str()),
            0);
}

TEST_F(DbTest, UnreachableServerEndsTheReaderWithStatus1) {
  const std::string stop = std::string(VKR_DB_SCRIPT_PATH) + " stop " + PrivateServer::dir();
  const std::string start =
      std::string(VKR_DB_SCRIPT_PATH) + " start " + PrivateServer::dir() + " >/dev/null";
  ASSERT_EQ(std::system(stop.c_str()), 0);
  EXPECT_EXIT(getID(), ExitedWithCode(1), "^Can't connect to .*\nsqlconecta: .*\n$");
  EXPECT_EXIT(getNR_FAIXAS(), ExitedWithCode(1), "^Can't connect to [^\n]*\n$");
  ASSERT_EQ(std::system(start.c_str()), 0);
}
