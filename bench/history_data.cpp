// The benchmark's common part: the history's board, its data and its server,
// and the status tool's runs on it.
#include "bench.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace bench {

namespace {

const long TODAY_SECONDS = 10 * 3600;
const long CHUNK = 1000000;

// Passages before the clock: one every 1.728 s (50,000 a day) from the first
// day's midnight.
long passagesOf(int days) {
  const long ms = (days * 86400L + TODAY_SECONDS) * 1000;
  return (ms + 1727) / 1728;
}

// Intervals published: every one of the days before, and today's up to the
// one that has just ended.
long intervalsOf(int days) {
  return days * (1440L / PERIOD) + (TODAY_SECONDS / 60 - PERIOD) / PERIOD;
}

std::string stampOf(const Age &a) {
  return "v1: " + std::to_string(a.days) + " days of " + std::to_string(PER_DAY) +
         " passages up to " + HISTORY_CLOCK + ", 8 lanes, period " + std::to_string(PERIOD) +
         ", intervals published before " + WAITING_FROM + "\n";
}

// Fills an empty schema, all on the server: the sequence engine numbers the
// rows, in chunks so that no statement holds millions of rows' undo.
void generate(const Age &a) {
  setupCounter(PERIOD);
  const std::string start =
      std::string("timestamp'") + LAST_DAY + " 00:00:00' - interval " + std::to_string(a.days) + " day";
  const long n = passagesOf(a.days);
  for (long from = 0; from < n; from += CHUNK) {
    const long to = std::min(n, from + CHUNK) - 1;
    // Each lane's consecutive passages differ in TVEL (no run of identical
    // readings); speeds 60 to 120 km/h, lengths 4.5 to 9 m, a few three-axle.
    q("insert into passagens (NR_PISTA, TVEL, NR_EIXOS, TOCUP, img_file, DATAHORA, consol) "
      "select 1 + k % 8, tvel, 2 + (k % 13 = 0), tvel * (3 + (k div 64) % 4) div 2, "
      "concat('p', k, '.jpg'), t, t < '" + std::string(WAITING_FROM) + "' from (select seq as k, "
      "90 + (seq div 8) % 91 as tvel, " + start + " + interval (seq * 1728 div 1000) second as t "
      "from seq_" + std::to_string(from) + "_to_" + std::to_string(to) + ") x");
    std::fprintf(stderr, "history: %s: %ld of %ld passages\n", a.name, to + 1, n);
  }
  const std::string intervals = "(select " + start + " + interval seq * " + std::to_string(PERIOD) +
                                " minute as t from seq_0_to_" + std::to_string(intervalsOf(a.days) - 1) +
                                ") x";
  q("insert into amostras (ARQUIVO, DATAHORA, ENVIADO) "
    "select concat(date_format(t, '%y%m%d%H%i%s'), '.txt'), t, 1 from " + intervals);
  // The sender's marks, a little after the interval's end.
  q("insert into FTPfiles (name, dthr_create, dthr_send_ini, dthr_send_end) "
    "select concat('sndpct_', date_format(t, '%y%m%d%H%i%s'), '.txt'), t, "
    "date_format(t + interval " + std::to_string(PERIOD * 60 + 20) + " second, '%Y-%m-%d %H:%i:%s'), "
    "date_format(t + interval " + std::to_string(PERIOD * 60 + 30) + " second, '%Y-%m-%d %H:%i:%s') from " +
    intervals);
  q("analyze table passagens, amostras, FTPfiles");
}

} // namespace

double ensureData(const Age &a, const std::string &dir) {
  const std::string stamp = dir + "/generated";
  if (fileText(stamp) == stampOf(a)) return 0;
  std::fprintf(stderr, "history: %s: loading into %s\n", a.name, dir.c_str());
  server("stop", dir); // a server left by an interrupted run
  shell("rm -rf '" + dir + "'");
  const double t0 = now();
  // Loading only: a buffer pool and redo log that hold the work, commits
  // flushed once a second. The measurements run with the board's settings.
  server("start", dir,
         "--innodb-buffer-pool-size=2G --innodb-log-file-size=1G --innodb-flush-log-at-trx-commit=2");
  generate(a);
  server("stop", dir);
  const double took = now() - t0;
  FILE *f = std::fopen(stamp.c_str(), "w");
  if (!f || std::fputs(stampOf(a).c_str(), f) < 0 || std::fclose(f) != 0) {
    std::fprintf(stderr, "bench: cannot write %s\n", stamp.c_str());
    std::exit(2);
  }
  return took;
}

void extraIndexes(bool on) {
  for (const Extra &e : EXTRAS) {
    const std::vector<std::string> have = sqlColumn(
        std::string("select distinct index_name from information_schema.statistics where "
                    "table_schema='VKR' and table_name='") + e.table + "' and column_name='" +
        e.column + "' and seq_in_index=1");
    if (on && have.empty())
      q(std::string("alter table ") + e.table + " add key `" + e.name + "` (" + e.column + ")");
    if (!on)
      for (const std::string &k : have) q(std::string("alter table ") + e.table + " drop key `" + k + "`");
  }
  q("analyze table amostras, FTPfiles");
}

Reads readsSinceFlush() {
  Reads r;
  MYSQL *h = conn();
  if (mysql_query(h, "select TABLE_NAME, ROWS_READ from information_schema.TABLE_STATISTICS "
                     "where TABLE_SCHEMA='VKR'") == 0) {
    if (MYSQL_RES *res = mysql_store_result(h)) {
      while (MYSQL_ROW row = mysql_fetch_row(res)) {
        const long n = row[1] ? std::atol(row[1]) : 0;
        if (!std::strcmp(row[0], "passagens")) r.passagens = n;
        if (!std::strcmp(row[0], "amostras")) r.amostras = n;
        if (!std::strcmp(row[0], "FTPfiles")) r.ftp = n;
      }
      mysql_free_result(res);
    }
  }
  mysql_close(h);
  return r;
}

double openBoard(const Age &a, const std::string &dir) {
  useServer(dir + "/mysqld.sock");
  const double loadS = ensureData(a, dir);
  server("stop", dir); // one left running would keep the loader's settings
  server("start", dir);
  q("set global userstat=1");
  extraIndexes(true);
  // Every statement with its rows examined, to name the one that reads most.
  q("set global log_output='TABLE'");
  q("set global log_slow_filter=''");
  q("set global long_query_time=0");
  q("set global slow_query_log=1");
  return loadS;
}

ToolRun runTool(std::vector<std::string> run, const std::vector<std::string> &args,
                const std::string &out) {
  run.insert(run.end(), {"env", "FAKETIME=" + std::string(HISTORY_CLOCK),
                         "LD_PRELOAD=" + fakeTimeLibrary(), statusProgram()});
  run.insert(run.end(), args.begin(), args.end());
  std::vector<char *> argv;
  for (auto &a : run) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  q("truncate table mysql.slow_log");
  q("flush table_statistics");
  const std::string err = out + ".err";
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ToolRun r{};
  const double t0 = now();
  pid_t pid;
  const int spawned = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  struct rusage ru;
  if (spawned != 0 || wait4(pid, &r.status, 0, &ru) < 0) {
    std::fprintf(stderr, "bench: cannot run %s\n", argv[0]);
    std::exit(2);
  }
  r.wall = now() - t0;
  r.rssKb = ru.ru_maxrss;
  return r;
}

std::string daysOf(long rows) {
  char b[32];
  std::snprintf(b, sizeof b, "%.2f", static_cast<double>(rows) / PER_DAY);
  return b;
}

std::string boardLabel(const char *mode, const std::string &options, const Age &age) {
  const std::string tool = statusProgram() == VKR_STATUS_PROGRAM ? "the status tool built here"
                                                                  : "`" + statusProgram() + "`";
  return "`bench/run.sh " + std::string(mode) + "`: " + tool + ", `" + options +
         "`, on the history's board (8 lanes, period " + std::to_string(PERIOD) + " min, " +
         thousands(PER_DAY) + " passages a day, every interval published and sent) at " +
         age.name + " of history: ";
}

std::string dataLabel(double loadS, const std::string &dir) {
  char cwd[4096];
  const std::string here = getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" : "";
  return "Load: " +
         (loadS > 0 ? std::to_string(static_cast<long>(loadS)) + " s" : "kept from an earlier run") +
         ". Data under " + (dir.compare(0, here.size(), here) == 0 ? dir.substr(here.size()) : dir) +
         ".\n\n";
}

} // namespace bench
