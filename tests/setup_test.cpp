// The database's set-up program against a private server: the schema where
// missing, the logins with exactly the privileges listed, the indexes judged
// by their columns, and nothing existing changed.
#include "testdb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>

VKR_USES_DATABASE();

namespace {

struct SetupRun {
  int status = -1;
  std::string out; // standard output and error
};

SetupRun runSetup(const std::string &args = "") {
  SetupRun r;
  FILE *p = popen((std::string(VKR_SETUP_PROGRAM) + " " + args + " 2>&1").c_str(), "r");
  if (!p) return r;
  char buf[512];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
  int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

std::string lines(const Rows &rows) {
  std::string t;
  for (auto &r : rows) {
    for (size_t i = 0; i < r.size(); ++i) t += (i ? "\t" : "") + r[i];
    t += "\n";
  }
  return t;
}

// What the set-up must never change: the columns, the indexes and the rows.
std::string tables() {
  std::string t = lines(sqlRows("select table_name, column_name, column_type, is_nullable,"
                                " column_default, extra from information_schema.columns"
                                " where table_schema = 'VKR' order by table_name, ordinal_position"));
  for (const char *n : {"configs", "rede", "categorias", "faixas", "tempos", "IPcam", "passagens",
                        "amostras", "FTPfiles"})
    t += lines(sqlRows(std::string("checksum table VKR.") + n));
  return t;
}

std::string indexes() {
  return lines(sqlRows("select table_name, index_name, seq_in_index, column_name"
                       " from information_schema.statistics where table_schema = 'VKR'"
                       " order by table_name, index_name, seq_in_index"));
}

std::string grants(const char *login) {
  Rows r = sqlRows(std::string("show grants for ") + login + "@localhost");
  std::sort(r.begin(), r.end());
  return lines(r);
}

// The logins' privileges, and nothing more.
const char *const SERVICE_GRANTS =
    "GRANT INSERT ON `VKR`.`FTPfiles` TO `ruvendo`@`localhost`\n"
    "GRANT INSERT ON `VKR`.`amostras` TO `ruvendo`@`localhost`\n"
    "GRANT SELECT ON `VKR`.* TO `ruvendo`@`localhost`\n"
    "GRANT UPDATE, DELETE ON `VKR`.`passagens` TO `ruvendo`@`localhost`\n"
    "GRANT USAGE ON *.* TO `ruvendo`@`localhost` IDENTIFIED VIA unix_socket\n";
std::string readerGrants(const std::string &a) {
  return "GRANT SELECT ON `VKR`.* TO `" + a + "`@`localhost`\n" + "GRANT USAGE ON *.* TO `" + a +
         "`@`localhost` IDENTIFIED VIA unix_socket\n";
}

struct SetupTest : ::testing::Test {
  void SetUp() override {
    sql("DROP USER IF EXISTS ruvendo@localhost, viduzevazvkr@localhost, nobody@localhost;"
        "DROP DATABASE IF EXISTS VKR");
    // The schema as the test servers have it, loaded by the stock client.
    ASSERT_EQ(std::system(("mariadb --no-defaults -S " + PrivateServer::dir() +
                           "/mysqld.sock -uroot -p" VKR_DB_PASSWORD " < " VKR_SCHEMA_FILE)
                              .c_str()),
              0);
  }
};

} // namespace

TEST_F(SetupTest, MakesTheSchemaTheLoginsAndTheIndexesWhereMissingAndThenNothing) {
  const std::string schemaTables = tables(), schemaIndexes = indexes();
  sql("DROP DATABASE VKR");
  SetupRun first = runSetup("--reader nobody");
  ASSERT_EQ(first.status, 0) << first.out;
  EXPECT_NE(first.out.find("Esquema: 9 tabela(s) criada(s) no banco VKR\n"), std::string::npos)
      << first.out;
  // The same tables as the schema file makes.
  EXPECT_EQ(tables(), schemaTables);
  // The logins, through the socket, each with its list.
  EXPECT_EQ(grants("ruvendo"), SERVICE_GRANTS);
  EXPECT_EQ(grants("viduzevazvkr"), readerGrants("viduzevazvkr"));
  EXPECT_EQ(grants("nobody"), readerGrants("nobody"));
  // The schema's indexes, and the three it lacks, each built with a line.
  for (const char *l : {"construindo datahora", "construindo enviado", "construindo send_end"})
    EXPECT_NE(first.out.find(l), std::string::npos) << l << "\n" << first.out;
  EXPECT_EQ(first.out.find("construindo consol_datahora"), std::string::npos) << first.out;
  const std::string after = indexes();
  for (const char *i : {"amostras\tdatahora\t1\tDATAHORA\n", "amostras\tenviado\t1\tENVIADO\n",
                        "FTPfiles\tsend_end\t1\tdthr_send_end\n"})
    EXPECT_NE(after.find(i), std::string::npos) << i;
  EXPECT_EQ(std::count(after.begin(), after.end(), '\n'),
            std::count(schemaIndexes.begin(), schemaIndexes.end(), '\n') + 3)
      << after;

  // Again, with rows: nothing changes, nothing is built.
  loadConfig(Config());
  addPassagem(1, 300, 2, 150, "a.jpg", "2025-03-14 10:00:00");
  sql("insert into amostras (ARQUIVO, DATAHORA) values ('250314100000.txt', '2025-03-14 10:00:00')");
  const std::string rows = tables();
  SetupRun again = runSetup();
  ASSERT_EQ(again.status, 0) << again.out;
  EXPECT_EQ(again.out.find("construindo"), std::string::npos) << again.out;
  EXPECT_NE(again.out.find("banco VKR completo, nada criado"), std::string::npos) << again.out;
  EXPECT_EQ(tables(), rows);
  EXPECT_EQ(indexes(), after);
  EXPECT_EQ(grants("ruvendo"), SERVICE_GRANTS);
  EXPECT_EQ(grants("nobody"), readerGrants("nobody"));
}

TEST_F(SetupTest, JudgesIndexesByTheirColumnsAndLeavesOtherEnginesForAQuietHour) {
  // The detectors' own index of another name, which serves the same reads; a
  // table of another engine, which an index build would lock.
  sql("ALTER TABLE passagens DROP INDEX consol_datahora, ADD INDEX det (consol, DATAHORA, NR_PISTA);"
      "ALTER TABLE FTPfiles ENGINE = MyISAM");
  const std::string before = indexes();
  SetupRun r = runSetup();
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("Indice de VKR.passagens (consol, DATAHORA): ja existe (det)\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("    mariadb -e \"CREATE INDEX send_end ON VKR.FTPfiles (dthr_send_end)\"\n"),
            std::string::npos)
      << r.out;
  const std::string after = indexes();
  EXPECT_EQ(after.find("consol_datahora"), std::string::npos) << after;
  EXPECT_EQ(after.find("send_end"), std::string::npos) << after;
  EXPECT_NE(after.find("amostras\tenviado"), std::string::npos) << after;
  EXPECT_NE(before, after);
}

TEST_F(SetupTest, KeepsAnExistingLoginsAuthenticationAndAddsOnlyTheMissingGrants) {
  sql("CREATE USER ruvendo@localhost IDENTIFIED BY 'sua-senha'; GRANT SELECT ON VKR.* TO ruvendo@localhost");
  const std::string auth = sqlRows("show grants for ruvendo@localhost")[0][0];
  SetupRun r = runSetup();
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("Login ruvendo@localhost (o servico): ja existia"), std::string::npos) << r.out;
  EXPECT_EQ(sqlRows("show grants for ruvendo@localhost")[0][0], auth);
  EXPECT_NE(grants("ruvendo").find("GRANT UPDATE, DELETE ON `VKR`.`passagens`"), std::string::npos);
}

TEST_F(SetupTest, FailuresSayWhyAndTheirStatusTellsTheMaintainerScript) {
  // A statement the server refuses: the set-up stops after its message.
  sql("ALTER TABLE amostras DROP INDEX arquivo, DROP COLUMN ARQUIVO");
  SetupRun refused = runSetup();
  EXPECT_EQ(refused.status, 1) << refused.out;
  EXPECT_NE(refused.out.find("ARQUIVO"), std::string::npos) << refused.out;
  EXPECT_NE(refused.out.find("dpkg-reconfigure viduzevazvkr"), std::string::npos) << refused.out;

  // An account the system does not have: nothing is done.
  SetupRun unknown = runSetup("--reader conta-que-nao-existe");
  EXPECT_EQ(unknown.status, 2) << unknown.out;
  EXPECT_EQ(sqlInt("select count(*) from mysql.global_priv where User = 'conta-que-nao-existe'"), 0);

  // No server yet: its own status, for the set-up at the server's next start.
  const std::string stop = std::string(VKR_DB_SCRIPT_PATH) + " stop " + PrivateServer::dir();
  ASSERT_EQ(std::system(stop.c_str()), 0);
  SetupRun down = runSetup();
  EXPECT_EQ(down.status, 75) << down.out;
  EXPECT_NE(down.out.find("Can't connect to"), std::string::npos) << down.out;
  ASSERT_EQ(std::system((std::string(VKR_DB_SCRIPT_PATH) + " start " + PrivateServer::dir() +
                         " >/dev/null")
                            .c_str()),
            0);
}
