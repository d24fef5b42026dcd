/*
 * Runs the database fixtures: a throw-away server per test executable, started by the build's
 * script in a scratch directory named after the process id, and plain SQL helpers over it.
 * PrivateServer::SetUp has to run before any helper because it sets MYSQL_UNIX_PORT, the socket
 * that connect() reaches with its null host. Every helper opens its own connection, runs its text
 * and closes it again, so only g_dir is shared between calls. loadConfig empties all tables
 * through resetDb before it inserts a new configuration.
 */
#include "testdb.h"

#include <mysql.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {
std::string g_dir;

// Returns the handle even when connecting fails, after recording a non-fatal failure; callers
// still close it.
MYSQL *connect() {
  MYSQL *h = mysql_init(nullptr);
  if (!mysql_real_connect(h, nullptr, "root", VKR_DB_PASSWORD, "VKR", 0, nullptr,
                          CLIENT_MULTI_STATEMENTS)) {
    ADD_FAILURE() << "test connection: " << mysql_error(h);
  }
  return h;
}

int shell(const std::string &cmd) { return std::system(cmd.c_str()); }
} // namespace

const std::string &PrivateServer::dir() { return g_dir; }

void PrivateServer::SetUp() {
  // The process id keeps concurrently running test executables apart, and removing the directory
  // first clears anything left behind by an earlier run with the same id.
  g_dir = std::string(VKR_TEST_TMP) + "/db-" + std::to_string(getpid());
  shell("rm -rf '" + g_dir + "'");
  int rc = shell(std::string(VKR_DB_SCRIPT) + " start '" + g_dir + "' >/dev/null");
  // A fatal failure here leaves SetUp before MYSQL_UNIX_PORT is set.
  ASSERT_EQ(rc, 0) << "private server did not start in " << g_dir;
  setenv("MYSQL_UNIX_PORT", (g_dir + "/mysqld.sock").c_str(), 1);
}

void PrivateServer::TearDown() {
  shell(std::string(VKR_DB_SCRIPT) + " stop '" + g_dir + "'");
  shell("rm -rf '" + g_dir + "'");
}

// Statements may be several joined by ";" because connect() asks for CLIENT_MULTI_STATEMENTS.
void sql(const std::string &stmt) {
  MYSQL *h = connect();
  if (mysql_query(h, stmt.c_str()) != 0) ADD_FAILURE() << stmt << ": " << mysql_error(h);
  // Drain every result of a multi-statement text.
  do {
    // Each result is stored and freed until mysql_next_result reports that no more follow.
    if (MYSQL_RES *r = mysql_store_result(h)) mysql_free_result(r);
  } while (mysql_next_result(h) == 0);
  mysql_close(h);
}

Rows sqlRows(const std::string &stmt) {
  Rows rows;
  MYSQL *h = connect();
  if (mysql_query(h, stmt.c_str()) != 0) {
    ADD_FAILURE() << stmt << ": " << mysql_error(h);
  } else if (MYSQL_RES *r = mysql_store_result(h)) {
    unsigned n = mysql_num_fields(r);
    while (MYSQL_ROW row = mysql_fetch_row(r)) {
      std::vector<std::string> v;
      // A NULL column becomes the text "NULL".
      for (unsigned i = 0; i < n; ++i) v.push_back(row[i] ? row[i] : "NULL");
      rows.push_back(v);
    }
    mysql_free_result(r);
  }
  mysql_close(h);
  return rows;
}

long long sqlInt(const std::string &stmt) {
  Rows r = sqlRows(stmt);
  // No row, an empty row, or a non-numeric first column all give 0; for example a count(*) row
  // holding "3" gives 3.
  return r.empty() || r[0].empty() ? 0 : std::atoll(r[0][0].c_str());
}

void resetDb() {
  sql("truncate configs; truncate rede; truncate categorias; truncate faixas; truncate tempos;"
      "truncate IPcam; truncate passagens; truncate amostras; truncate FTPfiles");
}

void loadConfig(const Config &c) {
  resetDb();
  std::ostringstream q;
  // The configs row is id 1, then lanes, piezo and camera flag, followed by every factor in order
  // (seven by default).
  q << "insert into configs values (1, " << c.pistas << ", " << c.piezo << ", " << c.campres;
  for (int f : c.fatores) q << ", " << f;
  q << ");";
  q << "insert into rede values (" << c.idvk << ");";
  q << "insert into tempos values (" << c.periodo << ");";
  // Eight lane rows are inserted whatever the lane count, each active with 300 cm spacing.
  for (int i = 0; i < 8; ++i) q << "insert into faixas (ATIVA, DISTANCIA, VIRTUAL_FX, SENTIDO) values (1, 300, 0, 0);";
  // Category table of a typical counter: lengths in cm, axle masks.
  q << "insert into categorias (COMPR_MIN, COMPR_MAX, EIXOS) values"
       " (0, 250, 0), (250, 600, 0), (600, 900, 3), (900, 1300, 3), (1300, 1800, 7),"
       " (1800, 2500, 7), (2500, 3000, 7), (3000, 4000, 7), (0, 0, 0), (0, 0, 0);";
  // One IPcam row per entry of cameras; an empty list inserts none.
  for (int a : c.cameras) q << "insert into IPcam (ATIVA) values (" << a << ");";
  sql(q.str());
}

void addPassagem(int pista, int tvel, int eixos, int tocup, const std::string &img,
                 const std::string &datahora, int consol) {
  std::ostringstream q;
  q << "insert into passagens (NR_PISTA, TVEL, NR_EIXOS, TOCUP, img_file, DATAHORA, consol) values ("
    << pista << ", " << tvel << ", " << eixos << ", " << tocup << ", '" << img << "', '" << datahora
    << "', " << consol << ")";
  sql(q.str());
}

std::string readFile(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return "<missing>";
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// main stops the tests unless both fixed directories lie inside the build tree, which bounds what
// this rm -rf removes.
void freshDirs() {
  // The status tool's own day book goes too: a test that wants it makes it.
  shell(std::string("rm -rf '") + VKR_CONS_DIR + "' '" + VKR_FTP_DIR + "' '" VKR_BUILD_TREE
        "/run/livro'");
  shell(std::string("mkdir -p '") + VKR_CONS_DIR + "' '" + VKR_FTP_DIR + "'");
}
