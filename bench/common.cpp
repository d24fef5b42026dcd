// The benchmark's common part: the server, its SQL, the processes it times.
#include "bench.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <glob.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

// Passed to posix_spawnp so that every child inherits MYSQL_UNIX_PORT as useServer set it, and any
// other variable set in this process.
extern char **environ;

namespace bench {

double now() {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

// Takes a copy, so the caller's order is kept. For an even count it returns the upper middle: {4,
// 1, 3, 2} sorts to {1, 2, 3, 4} and gives 3. An empty vector gives 0.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Commas go in from the right on the digits alone, then the sign is put back. For -1234567 the
// digits "1234567" get a comma at 4 and then at 1, giving "1,234,567", and the result is
// "-1,234,567".
std::string thousands(long v) {
  std::string s = std::to_string(v < 0 ? -v : v);
  for (int i = static_cast<int>(s.size()) - 3; i > 0; i -= 3) s.insert(static_cast<size_t>(i), ",");
  return v < 0 ? "-" + s : s;
}

// A file that cannot be opened gives the empty string, the same as an empty file.
std::string fileText(const std::string &path) {
  std::string s;
  if (FILE *f = std::fopen(path.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    std::fclose(f);
  }
  return s;
}

// Exit status 2 is shared with every other fatal path in this file.
void shell(const std::string &cmd) {
  if (std::system(cmd.c_str()) != 0) {
    std::fprintf(stderr, "bench: %s failed\n", cmd.c_str());
    std::exit(2);
  }
}

// ---- the server ----

namespace {
// Left empty, conn passes no socket and the client library chooses its default.
std::string g_socket;
std::string g_vkrDb;
} // namespace

void useServer(const std::string &socket) {
  g_socket = socket;
  setenv("MYSQL_UNIX_PORT", socket.c_str(), 1);
}

void useServerScript(const std::string &vkrDb) { g_vkrDb = vkrDb; }

void server(const char *verb, const std::string &dir, const std::string &opts) {
  // VKR_DB_OPTS is set only for the script's run and removed afterwards, so later children never
  // see it.
  setenv("VKR_DB_OPTS", opts.c_str(), 1);
  shell("'" + g_vkrDb + "' " + verb + " '" + dir + "' >/dev/null");
  unsetenv("VKR_DB_OPTS");
}

// Each helper opens a fresh connection as root on database VKR and closes it when done; no
// connection is shared between calls.
MYSQL *conn() {
  MYSQL *h = mysql_init(nullptr);
  if (!mysql_real_connect(h, nullptr, "root", VKR_DB_PASSWORD, "VKR", 0,
                          g_socket.empty() ? nullptr : g_socket.c_str(), 0)) {
    std::fprintf(stderr, "bench: %s\n", mysql_error(h));
    std::exit(2);
  }
  return h;
}

void q(const std::string &stmt) {
  MYSQL *h = conn();
  if (mysql_query(h, stmt.c_str())) {
    std::fprintf(stderr, "bench: %s: %s\n", stmt.c_str(), mysql_error(h));
    std::exit(2);
  }
  // Any result set is read and freed before closing, so a statement that returns rows still leaves
  // the connection in order.
  if (MYSQL_RES *r = mysql_store_result(h)) mysql_free_result(r);
  mysql_close(h);
}

std::string keyUsed(const std::string &stmt) {
  // "?" means EXPLAIN failed or returned no row. "none" means its key column was NULL. Only the
  // first row of the plan is read.
  std::string key = "?";
  MYSQL *h = conn();
  if (mysql_query(h, ("explain " + stmt).c_str()) == 0) {
    if (MYSQL_RES *r = mysql_store_result(h)) {
      MYSQL_FIELD *f = mysql_fetch_fields(r);
      unsigned n = mysql_num_fields(r);
      if (MYSQL_ROW row = mysql_fetch_row(r))
        for (unsigned i = 0; i < n; ++i)
          if (std::strcmp(f[i].name, "key") == 0) key = row[i] ? row[i] : "none";
      mysql_free_result(r);
    }
  }
  mysql_close(h);
  return key;
}

std::string sqlValue(const std::string &stmt) {
  std::string v;
  MYSQL *h = conn();
  if (mysql_query(h, stmt.c_str()) == 0) {
    if (MYSQL_RES *r = mysql_store_result(h)) {
      // A failed query, no row and a NULL all give "", so sqlLong turns each of them into 0.
      if (MYSQL_ROW row = mysql_fetch_row(r)) v = row[0] ? row[0] : "";
      mysql_free_result(r);
    }
  }
  mysql_close(h);
  return v;
}

std::vector<std::string> sqlColumn(const std::string &stmt) {
  std::vector<std::string> out;
  MYSQL *h = conn();
  if (mysql_query(h, stmt.c_str()) == 0) {
    if (MYSQL_RES *r = mysql_store_result(h)) {
      while (MYSQL_ROW row = mysql_fetch_row(r)) out.push_back(row[0] ? row[0] : "");
      mysql_free_result(r);
    }
  }
  mysql_close(h);
  return out;
}

long sqlLong(const std::string &stmt) { return std::atol(sqlValue(stmt).c_str()); }

std::vector<std::string> statementsOf(std::vector<std::string> run) {
  // The steps must run in this order: log to a table, empty it, switch logging on, run the program
  // whatever its exit status, then switch logging off. The benchmark's own "set global" statements
  // are logged too, which is why the query drops them.
  q("set global log_output='TABLE'");
  q("truncate table mysql.general_log");
  q("set global general_log=1");
  timed(run, nullptr, 0, true);
  q("set global general_log=0");
  std::vector<std::string> out;
  MYSQL *h = conn();
  if (mysql_query(h, "select argument from mysql.general_log where command_type='Query' "
                     "and argument not like 'set global%' order by event_time") == 0) {
    if (MYSQL_RES *r = mysql_store_result(h)) {
      while (MYSQL_ROW row = mysql_fetch_row(r)) out.push_back(row[0] ? row[0] : "");
      mysql_free_result(r);
    }
  }
  mysql_close(h);
  return out;
}

// Only statements beginning with lowercase "select" and naming passagens are explained. Each plan
// row for passagens adds "type/key", for example "ref/PRIMARY, ALL/none". The scan flag is only
// ever set to true, so the caller must clear it first.
std::string accessOf(const std::vector<std::string> &stmts, bool *scan) {
  std::string keys;
  MYSQL *h = conn();
  for (const std::string &st : stmts) {
    if (st.compare(0, 6, "select") != 0 || st.find("passagens") == std::string::npos) continue;
    if (mysql_query(h, ("explain " + st).c_str()) != 0) continue;
    MYSQL_RES *r = mysql_store_result(h);
    if (!r) continue;
    MYSQL_FIELD *f = mysql_fetch_fields(r);
    unsigned n = mysql_num_fields(r);
    while (MYSQL_ROW row = mysql_fetch_row(r)) {
      std::string table, type, key;
      for (unsigned i = 0; i < n; ++i) {
        if (!std::strcmp(f[i].name, "table")) table = row[i] ? row[i] : "";
        if (!std::strcmp(f[i].name, "type")) type = row[i] ? row[i] : "";
        if (!std::strcmp(f[i].name, "key")) key = row[i] ? row[i] : "none";
      }
      if (table != "passagens") continue;
      if (type == "ALL") *scan = true;
      keys += (keys.empty() ? "" : ", ") + type + "/" + key;
    }
    mysql_free_result(r);
  }
  mysql_close(h);
  return keys;
}

void setupCounter(int period) {
  // Line buffering makes each progress line appear at once, even when stdout is a pipe.
  setvbuf(stdout, nullptr, _IOLBF, 0);
  std::system("mkdir -p " VKR_CONS_DIR " " VKR_FTP_DIR);
  q("delete from passagens; ");
  q("delete from configs");
  q("delete from rede");
  q("delete from tempos");
  q("delete from faixas");
  q("delete from categorias");
  q("delete from IPcam");
  q("insert into configs values (1, 8, 1, 1, 0, 0, 0, 0, 5, 0, 0)");
  q("insert into rede values (37)");
  q("insert into tempos values (" + std::to_string(period) + ")");
  // One lane row and one camera row per lane, eight of each, to match the lane count in configs.
  for (int i = 0; i < 8; ++i) {
    q("insert into faixas (ATIVA, DISTANCIA, VIRTUAL_FX, SENTIDO) values (1, 300, 0, 0)");
    q("insert into IPcam (ATIVA) values (1)");
  }
  q("insert into categorias (COMPR_MIN, COMPR_MAX, EIXOS) values (0, 250, 0), (250, 600, 0),"
    " (600, 900, 3), (900, 1300, 3), (1300, 1800, 7), (1800, 2500, 7), (2500, 3000, 7),"
    " (3000, 4000, 7), (4000, 6000, 7), (0, 0, 0)");
}

void unpublish() {
  q(std::string("update passagens set consol=0 where DATAHORA>='") + START + "' and DATAHORA<='" +
    END + "'");
  q("delete from amostras");
  q("delete from FTPfiles");
  std::system("rm -f " VKR_CONS_DIR "*.txt " VKR_FTP_DIR "*.txt");
}

void loadInterval(long n) {
  // The interval's rows are deleted first, so calling this again replaces the interval instead of
  // adding to it.
  q(std::string("delete from passagens where DATAHORA>='") + START + "' and DATAHORA<='" + END +
    "'");
  unpublish();
  // 8 lanes, cameras on, speeds and lengths spread over every class.
  q("insert into passagens (NR_PISTA, TVEL, NR_EIXOS, TOCUP, img_file, DATAHORA, consol) "
    "select 1 + seq % 8, 60 + seq % 140, 2 + seq % 4, 100 + seq % 500, "
    "concat('cam', 1 + seq % 8, '_20250314_', lpad(seq, 7, '0'), '.jpg'), "
    "timestamp'" + std::string(START) + "' + interval (seq % 900) second, 0 from seq_1_to_" +
    std::to_string(n));
}

void growHistory(long from, long to) {
  // Rows go in per million so no single statement grows too large. Each row lies 3 seconds after
  // the one before, counted from 2024-01-01. from=0, to=2,500,000 sends batches of 1M, 1M and
  // 0.5M, and the last row lands at 7,500,000 seconds.
  const long chunk = 1000000;
  for (long done = from; done < to; done += chunk) {
    long n = std::min(chunk, to - done);
    q("insert into passagens (NR_PISTA, TVEL, NR_EIXOS, TOCUP, img_file, DATAHORA, consol) "
      "select 1 + seq % 8, 60 + seq % 140, 2, 100 + seq % 500, concat('h', seq, '.jpg'), "
      "timestamp'2024-01-01 00:00:00' + interval (" + std::to_string(done) +
      " + seq) * 3 second, 1 from seq_1_to_" + std::to_string(n));
  }
}

// ---- processes ----

double timed(std::vector<std::string> args, double *cpu, double killAfter, bool anyStatus,
             long *rssKb) {
  std::vector<char *> argv;
  // The pointers point into args, the by-value copy, which lives until the function returns.
  for (auto &a : args) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // Only stdout is redirected; the child's stderr stays with the benchmark's.
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  double t0 = now();
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) {
    std::perror(argv[0]);
    std::exit(2);
  }
  posix_spawn_file_actions_destroy(&fa);
  int st;
  struct rusage ru;
  // With killAfter set, the loop waits the whole time and then sends SIGKILL even if the child
  // finished sooner, so wall is at least killAfter. The exit status is not checked in that case.
  if (killAfter > 0) {
    while (now() - t0 < killAfter) usleep(100000);
    kill(pid, SIGKILL);
  }
  wait4(pid, &st, 0, &ru);
  double wall = now() - t0;
  if (cpu)
    *cpu = ru.ru_utime.tv_sec + ru.ru_utime.tv_usec / 1e6 + ru.ru_stime.tv_sec +
           ru.ru_stime.tv_usec / 1e6;
  // On Linux, ru_maxrss is given in KiB.
  if (rssKb) *rssKb = ru.ru_maxrss;
  // anyStatus accepts any exit code, but the child must still have exited normally; death by a
  // signal ends the benchmark.
  if (killAfter == 0 && !(WIFEXITED(st) && (anyStatus || WEXITSTATUS(st) == 0))) {
    std::fprintf(stderr, "bench: %s failed\n", argv[0]);
    std::exit(2);
  }
  return wall;
}

double stockClient(const std::string &stmt) {
  // --no-defaults keeps option files out of the timing. The client finds the socket through the
  // inherited MYSQL_UNIX_PORT.
  return timed({"mariadb", "--no-defaults", "--quick", "-uroot", "-p" VKR_DB_PASSWORD, "VKR", "-e", stmt});
}

// libfaketime, preloaded straight into the program: the faketime command would
// fork it, and its processor time would escape wait4.
std::string fakeTimeLibrary() {
  glob_t g;
  std::string path;
  // The first match across the architecture directories is the one used.
  if (glob("/usr/lib/*/faketime/libfaketime.so.1", 0, nullptr, &g) == 0 && g.gl_pathc > 0)
    path = g.gl_pathv[0];
  globfree(&g);
  if (path.empty()) {
    std::fprintf(stderr, "bench: libfaketime not found\n");
    std::exit(2);
  }
  return path;
}

std::string statusProgram() {
  const char *other = std::getenv("VKR_BENCH_STATUS");
  // An empty VKR_BENCH_STATUS counts as unset.
  return other && *other ? other : VKR_STATUS_PROGRAM;
}

} // namespace bench
