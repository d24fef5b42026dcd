// Configuration readers, the start-up purge and the failure output of the
// connection convention, against a real private server.
#include "cycle/state.h"
#include "db/db.h"
#include "testdb.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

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

namespace {

// Runs two configuration reads in a child process with the effective account
// uid (and USER set when user is not null), as the program would under that
// account; with rootSession, as if started by su or sudo from root's login
// session (its audit login uid root's). Returns the exit status, 97 when the
// login uid cannot be set here; what it printed goes to *err.
int readsAs(uid_t uid, const char *user, std::string *err, bool rootSession = false) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    dup2(fds[1], 2);
    if (user) setenv("USER", user, 1);
    if (rootSession) {
      FILE *f = std::fopen("/proc/self/loginuid", "w");
      if (!f || std::fputs("0", f) < 0 || std::fclose(f) != 0) _exit(97);
    }
    // Every user id, not the effective one alone: a sanitizer's leak check at
    // exit traces the process, which the kernel allows only when its ids agree
    // and it is dumpable, which a change of user turns off.
    if (setresuid(uid, uid, uid) != 0) _exit(99);
    prctl(PR_SET_DUMPABLE, 1);
    getID();
    getNR_FAIXAS();
    std::fflush(nullptr);
    _exit(0);
  }
  close(fds[1]);
  err->clear();
  char buf[512];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) err->append(buf, n);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs stmt (one without rows, or none) on a connection of the convention and
// returns that connection's id.
long long socketConnectionId(const char *stmt) {
  static const DbOp OP = {nullptr, nullptr, false};
  DbSession s(OP);
  if (stmt) s.exec(stmt);
  long long id = 0;
  s.fetchOne("select connection_id()", [&](MYSQL_ROW r) { id = std::atoll(r[0]); });
  return id;
}

// The accounts that tried to log in on connections after first and before
// last, one per connection in order, as the server's general log saw them.
std::vector<std::string> loginsTried(long long first, long long last) {
  std::vector<std::string> who;
  std::string thread;
  for (auto &r : sqlRows("select thread_id, argument from mysql.general_log"
                         " where command_type = 'Connect' and thread_id > " + std::to_string(first) +
                         " and thread_id < " + std::to_string(last) +
                         " order by thread_id, event_time")) {
    if (r[0] == thread) continue;
    thread = r[0];
    const std::string &a = r[1];
    const std::string denied = "Access denied for user '";
    who.push_back(a.compare(0, denied.size(), denied) == 0
                      ? a.substr(denied.size(), a.find('\'', denied.size()) - denied.size())
                      : a.substr(0, a.find('@')));
  }
  return who;
}

} // namespace

// The login: the process's own account through the socket first, root with
// the compiled password only when the server refuses that one (1044, 1045,
// 1698), then root first for the rest of the process; only the last try's
// message is printed.
TEST_F(DbTest, LoginTakesTheSocketFirstAndRootOnlyOnARefusal) {
  if (geteuid() != 0) GTEST_SKIP() << "reads as other accounts (setresuid), which needs root";
  const struct passwd *nobody = getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  // An account that has no name on this system: its socket login is refused
  // (1698) even for the login named after the USER it sends.
  uid_t nameless = 54321;
  while (getpwuid(nameless)) ++nameless;
  const char *const ROOT_SOCKET_AND_PASSWORD =
      "ALTER USER root@localhost IDENTIFIED VIA unix_socket OR mysql_native_password"
      " USING PASSWORD('" VKR_DB_PASSWORD "')";
  struct {
    const char *what;
    uid_t uid;
    const char *user;   // USER for the client library, where the account has no name
    const char *server; // the logins beforehand, besides root's
    int status;
    const char *printed; // regex of standard error
    std::vector<std::string> tried;
    bool down = false; // the server stopped
    bool rootSession = false; // run by su or sudo from root's login session
  } cases[] = {
      {"socket login accepted", nobody->pw_uid, nullptr,
       "CREATE USER nobody@localhost IDENTIFIED VIA unix_socket;"
       "GRANT SELECT ON VKR.* TO nobody@localhost",
       0, "^$", {"nobody", "nobody"}},
      // Given no user, the client library sends the account the process runs
      // as, not the login of the session it was started from.
      {"under su from root's session: the account it runs as", nobody->pw_uid, nullptr,
       "CREATE USER nobody@localhost IDENTIFIED VIA unix_socket;"
       "GRANT SELECT ON VKR.* TO nobody@localhost",
       0, "^$", {"nobody", "nobody"}, false, true},
      {"1045: no login of the account", nobody->pw_uid, nullptr, "", 0, "^$",
       {"nobody", "root", "root"}},
      {"1044: a login without the database", nobody->pw_uid, nullptr,
       "CREATE USER nobody@localhost IDENTIFIED VIA unix_socket", 0, "^$",
       {"nobody", "root", "root"}},
      {"1698: the socket login of another account", nameless, "nobody",
       "CREATE USER nobody@localhost IDENTIFIED VIA unix_socket;"
       "GRANT SELECT ON VKR.* TO nobody@localhost",
       0, "^$", {"nobody", "root", "root"}},
      {"both refused: root's text only", nobody->pw_uid, nullptr,
       "ALTER USER root@localhost IDENTIFIED VIA unix_socket", 1,
       "^Access denied for user 'root'@'localhost'[^\n]*\nsqlconecta: [^\n]*\n$",
       {"nobody", "root"}},
      {"server down: one try, today's text", 0, nullptr, "", 1,
       "^Can't connect to [^\n]*\nsqlconecta: [^\n]*\n$", {}, true},
  };
  const std::string stop = std::string(VKR_DB_SCRIPT_PATH) + " stop " + PrivateServer::dir();
  const std::string start =
      std::string(VKR_DB_SCRIPT_PATH) + " start " + PrivateServer::dir() + " >/dev/null";
  sql("SET GLOBAL log_output = 'TABLE'; SET GLOBAL general_log = 1");
  for (auto &c : cases) {
    sql("TRUNCATE mysql.general_log; DROP USER IF EXISTS nobody@localhost");
    if (*c.server) sql(c.server);
    // Through the socket, as root (the test runs as root), whatever root's password.
    const long long first = socketConnectionId(nullptr);
    if (c.down) {
      ASSERT_EQ(std::system(stop.c_str()), 0);
    }
    std::string printed;
    const int status = readsAs(c.uid, c.user, &printed, c.rootSession);
    if (c.rootSession && status == 97) {
      std::printf("%s: not run, this machine does not let a process set its login uid\n", c.what);
      socketConnectionId(ROOT_SOCKET_AND_PASSWORD);
      continue;
    }
    EXPECT_EQ(status, c.status) << c.what << ": " << printed;
    if (c.down) {
      ASSERT_EQ(std::system(start.c_str()), 0);
      EXPECT_TRUE(std::regex_search(printed, std::regex(c.printed))) << c.what << ": printed\n" << printed;
      continue;
    }
    // root back to its two logins, through the socket (the test runs as root).
    const long long last = socketConnectionId(ROOT_SOCKET_AND_PASSWORD);
    EXPECT_TRUE(std::regex_search(printed, std::regex(c.printed))) << c.what << ": printed\n" << printed;
    EXPECT_EQ(loginsTried(first, last), c.tried) << c.what;
  }
  // The restarted server logs nothing more; its log table is emptied.
  sql("TRUNCATE mysql.general_log; DROP USER IF EXISTS nobody@localhost");
}
