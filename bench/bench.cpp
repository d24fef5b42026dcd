// Benchmark: what one consolidation costs against the database's own work for
// the same statements, as the interval and the history grow, and what the
// program costs while it waits.
//
//   vkr_bench all            runs everything and prints one table
//   vkr_bench status         only the status tool's figures (loads its own data)
//   vkr_bench row WHERE      one row (N = 10000, no history) measured on WHERE
//   vkr_bench history DIR VKR_DB
//                            the status tool at a week and at 300 days of
//                            history; starts its own servers under DIR with
//                            VKR_DB (scripts/vkr-db), keeping their data there
//   vkr_bench waiting-day    the status tool's peak memory on a day of 300,000
//                            passages all waiting, against them all consolidated
//   vkr_bench livro DIR VKR_DB
//                            the check's rows per run in every state of the
//                            day book, at 40 days of history (same data loader)
//   vkr_bench ano DIR VKR_DB --ano of the year the 300 days of history cover
//                            most, on an empty day book and on the full one
//   vkr_bench one cons|pub   (internal) one call of the program's own code
//
// The others need MYSQL_UNIX_PORT pointing at a private server with the schema loaded.
#include "clock/clock_test.h"
#include "cycle/state.h"
#include "db/db.h"
#include "engine/engine.h"
#include "record/record.h"

#include <mysql.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <glob.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

const char *const START = "2025-03-14 10:00:00";
const char *const END = "2025-03-14 10:14:59";
const char *const CLOCK = "2025-03-14 10:20:00"; // the interval has ended
const int RUNS = 5;

double now() {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// ---- the driver's own SQL (not the program's) ----

MYSQL *conn() {
  MYSQL *h = mysql_init(nullptr);
  // Read at each connection: the client library reads it once, and the
  // history's servers change it.
  if (!mysql_real_connect(h, nullptr, "root", VKR_DB_PASSWORD, "VKR", 0,
                          std::getenv("MYSQL_UNIX_PORT"), 0)) {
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
  if (MYSQL_RES *r = mysql_store_result(h)) mysql_free_result(r);
  mysql_close(h);
}

// The key EXPLAIN names for a statement.
std::string keyUsed(const std::string &stmt) {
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

// First column of the first row, as text.
std::string sqlValue(const std::string &stmt) {
  std::string v;
  MYSQL *h = conn();
  if (mysql_query(h, stmt.c_str()) == 0) {
    if (MYSQL_RES *r = mysql_store_result(h)) {
      if (MYSQL_ROW row = mysql_fetch_row(r)) v = row[0] ? row[0] : "";
      mysql_free_result(r);
    }
  }
  mysql_close(h);
  return v;
}

// Runs argv with stdout to /dev/null; returns wall seconds, and CPU seconds and
// peak RSS (KiB) of the child through cpu and rssKb when given.
double timed(std::vector<std::string> args, double *cpu = nullptr, double killAfter = 0,
             bool anyStatus = false, long *rssKb = nullptr) {
  std::vector<char *> argv;
  for (auto &a : args) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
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
  if (killAfter > 0) {
    while (now() - t0 < killAfter) usleep(100000);
    kill(pid, SIGKILL);
  }
  wait4(pid, &st, 0, &ru);
  double wall = now() - t0;
  if (cpu)
    *cpu = ru.ru_utime.tv_sec + ru.ru_utime.tv_usec / 1e6 + ru.ru_stime.tv_sec +
           ru.ru_stime.tv_usec / 1e6;
  if (rssKb) *rssKb = ru.ru_maxrss;
  if (killAfter == 0 && !(WIFEXITED(st) && (anyStatus || WEXITSTATUS(st) == 0))) {
    std::fprintf(stderr, "bench: %s failed\n", argv[0]);
    std::exit(2);
  }
  return wall;
}

double stockClient(const std::string &stmt) {
  return timed({"mariadb", "--no-defaults", "--quick", "-uroot", "-p" VKR_DB_PASSWORD, "VKR", "-e", stmt});
}

std::string filter() {
  return std::string("DATAHORA>='") + START + "' and DATAHORA<='" + END + "';";
}
std::string passageStmt() {
  return "select NR_PISTA, TVEL, NR_EIXOS, TOCUP, img_file from passagens where consol=0 and " +
         filter();
}
std::string markStmt() { return "update passagens set consol=1 where consol=0 and " + filter(); }
std::string searchStmt() {
  return std::string("select DATAHORA from passagens where consol=0 and DATAHORA<'") + CLOCK +
         "' order by DATAHORA asc limit 1;";
}
std::string groupStmt() {
  return "select NR_PISTA, count(*) from passagens where consol=0 and " + filter().substr(0, filter().size() - 1) +
         " group by NR_PISTA;";
}

void unpublish() {
  q(std::string("update passagens set consol=0 where DATAHORA>='") + START + "' and DATAHORA<='" +
    END + "'");
  q("delete from amostras");
  q("delete from FTPfiles");
  std::system("rm -f " VKR_CONS_DIR "*.txt " VKR_FTP_DIR "*.txt");
}

void loadInterval(long n) {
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

// History: consolidated passages of the year before the interval.
void growHistory(long from, long to) {
  const long chunk = 1000000;
  for (long done = from; done < to; done += chunk) {
    long n = std::min(chunk, to - done);
    q("insert into passagens (NR_PISTA, TVEL, NR_EIXOS, TOCUP, img_file, DATAHORA, consol) "
      "select 1 + seq % 8, 60 + seq % 140, 2, 100 + seq % 500, concat('h', seq, '.jpg'), "
      "timestamp'2024-01-01 00:00:00' + interval (" + std::to_string(done) +
      " + seq) * 3 second, 1 from seq_1_to_" + std::to_string(n));
  }
}

struct One {
  double wall;
  long rssKb;
};

One one(const char *self, const char *mode) {
  std::string cmd = std::string(self) + " one " + mode;
  FILE *p = popen(cmd.c_str(), "r");
  One o{0, 0};
  int n = 0, ok = 0;
  if (!p || std::fscanf(p, "%lf %ld %d %d", &o.wall, &o.rssKb, &n, &ok) != 4 || n == 0 || !ok) {
    std::fprintf(stderr, "bench: %s gave nothing\n", cmd.c_str());
    std::exit(2);
  }
  pclose(p);
  return o;
}

struct Row {
  long H, N;
  double cons, pub, fetch, mark, group, search;
  long rss;
  std::string keySearch, keyPass;
};

Row measure(const char *self, long H, long N) {
  Row r{H, N, 0, 0, 0, 0, 0, 0, 0, "", ""};
  std::vector<double> cons, pub, fetch, mark, group, search;
  std::vector<double> rss;
  for (int i = 0; i < RUNS; ++i) {
    One o = one(self, "cons");
    cons.push_back(o.wall);
    rss.push_back(o.rssKb);
  }
  for (int i = 0; i < RUNS; ++i) {
    unpublish();
    pub.push_back(one(self, "pub").wall);
  }
  unpublish();
  for (int i = 0; i < RUNS; ++i) fetch.push_back(stockClient(passageStmt()));
  for (int i = 0; i < RUNS; ++i) group.push_back(stockClient(groupStmt()));
  for (int i = 0; i < RUNS; ++i) search.push_back(stockClient(searchStmt()));
  for (int i = 0; i < RUNS; ++i) {
    unpublish();
    mark.push_back(stockClient(markStmt()));
  }
  unpublish();
  r.cons = median(cons), r.pub = median(pub), r.fetch = median(fetch), r.mark = median(mark);
  r.group = median(group), r.search = median(search);
  r.rss = static_cast<long>(median(rss));
  r.keySearch = keyUsed(searchStmt());
  r.keyPass = keyUsed(passageStmt());
  return r;
}

// libfaketime, preloaded straight into the program: the faketime command would
// fork it, and its processor time would escape wait4.
std::string fakeTimeLibrary() {
  glob_t g;
  std::string path;
  if (glob("/usr/lib/*/faketime/libfaketime.so.1", 0, nullptr, &g) == 0 && g.gl_pathc > 0)
    path = g.gl_pathv[0];
  globfree(&g);
  if (path.empty()) {
    std::fprintf(stderr, "bench: libfaketime not found\n");
    std::exit(2);
  }
  return path;
}

// One fake hour of waiting mode with no traffic; CPU seconds used.
double waitingHour(const char *program, int speed, double *wall) {
  q("delete from passagens");
  if (chdir(VKR_CONS_DIR) != 0) std::exit(2);
  const std::string spec = std::string("@") + START + " x" + std::to_string(speed);
  setenv("FAKETIME", spec.c_str(), 1);
  setenv("LD_PRELOAD", fakeTimeLibrary().c_str(), 1);
  double cpu = 0;
  *wall = timed({program}, &cpu, 3600.0 / speed);
  unsetenv("LD_PRELOAD");
  unsetenv("FAKETIME");
  return cpu;
}

int childOne(const char *mode) {
  int out = dup(1);
  if (!std::freopen("/dev/null", "w", stdout)) return 2;
  // Configuration as start-up and the pass load it.
  idVK = getID();
  nr_pistas = getNR_FAIXAS();
  work_w_imgfile = getCamPress();
  getCAMpistas();
  getTime();
  getConfigFx();
  getConfigCat();
  getFactors();
  nrMsg = 1;
  struct tm t = {};
  strptime(CLOCK, "%Y-%m-%d %H:%M:%S", &t);
  t.tm_isdst = -1;
  setClockForTest(mktime(&t));
  if (chdir(VKR_CONS_DIR) != 0) return 2;

  double t0 = now();
  int n = consPass(0);
  int ok = std::strcmp(mode, "pub") == 0 ? putAmostra() : 1;
  double wall = now() - t0;
  std::fflush(stdout);
  struct rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  dprintf(out, "%.6f %ld %d %d\n", wall, ru.ru_maxrss, n, ok);
  return 0;
}

// where: the first cell, for a row measured elsewhere than the table's machine.
void printRow(const Row &r, const char *where = nullptr) {
  char history[64];
  std::snprintf(history, sizeof history, "%4.0fM", r.H / 1e6);
  std::printf("| %s | %7ld | %8.1f | %5.2f | %8.1f | **%4.2f** | %8.1f | %8.1f | **%4.2f** | "
              "%6.1f | %6.1f | %6ld |\n",
              where ? where : history, r.N, r.cons * 1e3, r.cons * 1e6 / r.N, r.fetch * 1e3, r.cons / r.fetch,
              r.pub * 1e3, (r.fetch + r.mark) * 1e3, r.pub / (r.fetch + r.mark), r.group * 1e3,
              r.search * 1e3, r.rss);
}

// ---- the status tool against the stock client running its own statements ----

// The statements a run of the status tool sends, as the server logged them.
std::vector<std::string> statementsOf(std::vector<std::string> run) {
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

// Every passagens access of the statements with its key; "ALL" marks a scan.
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

std::string joined(const std::vector<std::string> &stmts) {
  std::string all;
  for (const std::string &st : stmts) all += st + ";\n";
  return all;
}

// The tool's clock: the interval has ended and its passages wait.
std::vector<std::string> statusRun(std::vector<std::string> args) {
  std::vector<std::string> run = {VKR_STATUS_PROGRAM};
  run.insert(run.end(), args.begin(), args.end());
  return run;
}

void statusFigures() {
  const char *const DAY = "2025-03-13";
  setenv("FAKETIME", CLOCK, 1);
  setenv("LD_PRELOAD", fakeTimeLibrary().c_str(), 1);
  setenv("TZ", "UTC", 1);
  unpublish(); // the interval's passages are the backlog
  const long passages = std::atol(sqlValue("select count(*) from passagens").c_str());

  std::printf("\n## Status tool\n\nStatus tool, %ld passages in passagens (%ld consolidated, "
              "%ld waiting in the ended interval): the tool's run against `mariadb --quick` "
              "running the very statements the tool sent (taken from the server's general log), "
              "both with process start. Times in ms, medians of %d runs.\n\n",
              passages, std::atol(sqlValue("select count(*) from passagens where consol=1").c_str()),
              std::atol(sqlValue("select count(*) from passagens where consol=0").c_str()), RUNS);
  std::printf("| run | statements | tool | stock client | tool / stock | passagens access "
              "(EXPLAIN type/key) |\n|---|---:|---:|---:|---:|---|\n");
  auto figureOf = [&](const std::string &name, const std::vector<std::string> &run) {
    const std::vector<std::string> stmts = statementsOf(run);
    // Taken in turns, so that whatever else the machine runs weighs on both alike.
    std::vector<double> tool, stock;
    for (int i = 0; i < RUNS; ++i) {
      tool.push_back(timed(run, nullptr, 0, true));
      unsetenv("LD_PRELOAD");
      stock.push_back(stockClient(joined(stmts)));
      setenv("LD_PRELOAD", fakeTimeLibrary().c_str(), 1);
    }
    bool scan = false;
    const std::string access = accessOf(stmts, &scan);
    std::printf("| %s | %zu | %.1f | %.1f | **%.2f** | %s%s |\n", name.c_str(), stmts.size(),
                median(tool) * 1e3, median(stock) * 1e3, median(tool) / median(stock),
                access.c_str(), scan ? " **(scan!)**" : "");
  };
  auto figure = [&](const std::string &name, std::vector<std::string> args) {
    figureOf(name, statusRun(args));
  };
  figure("report", {});
  figure("--check", {"--check"});

  // A busy day, consolidated, with its records registered (their files are not
  // there: the audit's cost is the recount).
  q(std::string("delete from passagens where DATAHORA>='") + DAY + " 00:00:00' and DATAHORA<='" +
    DAY + " 23:59:59'");
  q("insert into passagens (NR_PISTA, TVEL, NR_EIXOS, TOCUP, img_file, DATAHORA, consol) "
    "select 1 + seq % 8, 60 + seq % 140, 2 + seq % 4, 100 + seq % 500, '', "
    "timestamp'" + std::string(DAY) + " 00:00:00' + interval (seq * 86399 div 300000) second, "
    "1 from seq_1_to_300000");
  q("insert into amostras (ARQUIVO, DATAHORA, ENVIADO) select "
    "concat(date_format(t, '%y%m%d%H%i%s'), '.txt'), t, 1 from (select timestamp'" +
    std::string(DAY) + " 00:00:00' + interval (seq * 15) minute as t from seq_0_to_95) x");
  q("analyze table passagens");
  {
    const std::vector<std::string> run = statusRun({"--audit", DAY});
    const std::vector<std::string> stmts = statementsOf(run);
    std::string fetch;
    for (const std::string &st : stmts)
      if (st.find("from passagens") != std::string::npos) fetch = st;
    std::vector<double> tool, stock;
    for (int i = 0; i < RUNS; ++i) tool.push_back(timed(run, nullptr, 0, true));
    unsetenv("LD_PRELOAD");
    for (int i = 0; i < RUNS; ++i) stock.push_back(stockClient(fetch));
    bool scan = false;
    const std::string access = accessOf({fetch}, &scan);
    std::printf("| --audit of a day of 300000 passages, 96 records | %zu (1 streams the day) | "
                "%.1f | %.1f (the day's rows) | **%.2f** | %s%s |\n",
                stmts.size(), median(tool) * 1e3, median(stock) * 1e3, median(tool) / median(stock),
                access.c_str(), scan ? " **(scan!)**" : "");
    setenv("LD_PRELOAD", fakeTimeLibrary().c_str(), 1);
  }

  // The report judges yesterday, that busy day, against the same weekday of
  // the 4 weeks before, as busy.
  for (int w = 1; w <= 4; ++w)
    q("insert into passagens (NR_PISTA, TVEL, NR_EIXOS, TOCUP, img_file, DATAHORA, consol) "
      "select 1 + seq % 8, 60 + seq % 140, 2 + seq % 4, 100 + seq % 500, '', timestamp'" +
      std::string(DAY) + " 00:00:00' - interval " + std::to_string(7 * w) +
      " day + interval (seq * 86399 div 300000) second, 1 from seq_1_to_300000");
  q("analyze table passagens");
  figure("report with the day health of a day of 300000 passages (its 4 earlier weekdays as "
         "busy; " + sqlValue("select count(*) from passagens") + " passages in passagens)",
         {});
  // The day's traffic with its picture: the day streamed once; the calendar's
  // grouped counts cover the 31 days and the 4 weeks before, the busy weekdays
  // above included.
  const std::string svg = std::string(VKR_CONS_DIR) + "../trafego.svg";
  figure("--trafego with --svg of that day (a calendar of 31 days)", {"--trafego", DAY, "--svg", svg});

  // The minute's metrics for node_exporter: the first run of a day reads the
  // judged day whole and adds it to the day book; the others read the book.
  const std::string prom = std::string(VKR_CONS_DIR) + "../vkr.prom";
  const std::string tool = std::string(VKR_STATUS_PROGRAM) + " --prometheus " + prom;
  // The day in every key's folder: the run's own key is the one that counts.
  const std::string book = std::string(VKR_BOOK_DIR) + "chave-*/" + std::string(DAY) + ".txt";
  figureOf("--prometheus, the day's first run (adds the judged day to the day book)",
           {"/bin/sh", "-c", "rm -f " + book + " && exec " + tool});
  figureOf("--prometheus, other runs (from the day book)", {"/bin/sh", "-c", "exec " + tool});
  unsetenv("LD_PRELOAD");
  unsetenv("FAKETIME");
}

void waiting() {
  const int speed = 60;
  double wallPause, wallBusy;
  double cpuPause = waitingHour(VKR_PROGRAM, speed, &wallPause);
  double cpuBusy = waitingHour(VKR_PROGRAM_BUSYPOLL, speed, &wallBusy);
  // Polling back to back burns the core for as long as the boundary is ahead,
  // whatever the clock speed: scale its extra CPU back to real time.
  double busyReal = cpuPause + (cpuBusy - cpuPause) * speed;
  std::printf("\nWaiting mode, one hour with no traffic (faketime x%d, %.0f s of real time):\n",
              speed, wallPause);
  std::printf("| polling | CPU measured (s) | share of one core over a real hour |\n|---|---|---|\n");
  std::printf("| 1 s pause between polls | %.2f | %.3f %% |\n", cpuPause, cpuPause / 3600 * 100);
  std::printf("| back to back | %.2f | %.1f %% (projected: extra CPU x%d) |\n", cpuBusy,
              busyReal / 3600 * 100, speed);
}

void setupCounter(int period = 15) {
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
  for (int i = 0; i < 8; ++i) {
    q("insert into faixas (ATIVA, DISTANCIA, VIRTUAL_FX, SENTIDO) values (1, 300, 0, 0)");
    q("insert into IPcam (ATIVA) values (1)");
  }
  q("insert into categorias (COMPR_MIN, COMPR_MAX, EIXOS) values (0, 250, 0), (250, 600, 0),"
    " (600, 900, 3), (900, 1300, 3), (1300, 1800, 7), (1800, 2500, 7), (2500, 3000, 7),"
    " (3000, 4000, 7), (4000, 6000, 7), (0, 0, 0)");
}

int driver(const char *self) {
  setupCounter();
  std::printf("Times in ms, medians of %d runs. (1) consPass in backlog mode on one interval of N "
              "passages over 8 lanes, cameras on, output to /dev/null; (2) the same followed by "
              "putAmostra (record, rows, list copy, marking). \"stock\" is `mariadb --quick` "
              "running the program's own statement, output to /dev/null, process start "
              "included. Peak RSS is that of the process that ran (1).\n\n",
              RUNS);
  std::printf("| history H | passages N | (1) consPass | us per passage | stock fetch | (1) / "
              "fetch | (2) consPass + putAmostra | stock fetch + mark | (2) / (fetch + mark) | "
              "stock GROUP BY | stock backlog search | peak RSS (KiB) |\n");
  std::printf("|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
  std::vector<Row> rows;
  for (long n : {1000L, 10000L, 100000L}) {
    loadInterval(n);
    rows.push_back(measure(self, 0, n));
    printRow(rows.back());
  }
  const Row base = rows.back();
  growHistory(0, 1000000);
  q("analyze table passagens");
  rows.push_back(measure(self, 1000000, 100000));
  printRow(rows.back());
  growHistory(1000000, 10000000);
  q("analyze table passagens");
  rows.push_back(measure(self, 10000000, 100000));
  const Row big = rows.back();
  printRow(big);

  std::printf("\nHistory, 10M against 0 consolidated passages (N = 100000): backlog search "
              "%.2fx, consPass %.2fx, consPass+putAmostra %.2fx; consPass+putAmostra against its "
              "floor at 10M: %.2fx.\n",
              big.search / base.search, big.cons / base.cons, big.pub / base.pub,
              big.pub / (big.fetch + big.mark));
  std::printf("EXPLAIN at 10M: backlog search uses key %s, passage statement uses key %s.\n",
              big.keySearch.c_str(), big.keyPass.c_str());
  std::printf("Peak RSS: N = 100000 uses %+ld KiB against N = 1000.\n", rows[2].rss - rows[0].rss);

  statusFigures();
  waiting();
  return 0;
}

// The status tool's figures alone, on the same data as the whole run.
int statusOnly() {
  setupCounter();
  loadInterval(100000);
  const long have = std::atol(sqlValue("select count(*) from passagens where consol=1").c_str());
  growHistory(have, 10000000);
  q("analyze table passagens");
  statusFigures();
  return 0;
}

// One row of the table, N = 10000 with no history, on another machine (the
// emulated board); where names it in the first cell.
int oneRow(const char *self, const char *where) {
  setupCounter();
  loadInterval(10000);
  printRow(measure(self, 0, 10000), where);
  return 0;
}

// ---- the status tool's memory on a day whose passages all wait ----

std::string statusProgram();

// Peak RSS of `--trafego` on a day of 300,000 passages over 8 lanes, all still
// waiting (the program stopped that day) and then all consolidated: the day
// reader holds a day's waiting passages while its consolidated ones stream.
int waitingDay() {
  const char *const DAY = "2025-03-13";
  const long N = 300000;
  setupCounter();
  q("insert into passagens (NR_PISTA, TVEL, NR_EIXOS, TOCUP, img_file, DATAHORA, consol) "
    "select 1 + seq % 8, 60 + seq % 140, 2 + seq % 4, 100 + seq % 500, '', timestamp'" +
    std::string(DAY) + " 00:00:00' + interval (seq * 86399 div " + std::to_string(N) +
    ") second, 0 from seq_1_to_" + std::to_string(N));
  q("analyze table passagens");
  setenv("FAKETIME", CLOCK, 1);
  setenv("LD_PRELOAD", fakeTimeLibrary().c_str(), 1);
  setenv("TZ", "UTC", 1);
  const std::vector<std::string> run = {statusProgram(), "--trafego", DAY};
  auto peak = [&] {
    std::vector<double> kb;
    for (int i = 0; i < RUNS; ++i) {
      long k = 0;
      timed(run, nullptr, 0, false, &k);
      kb.push_back(static_cast<double>(k));
    }
    return median(kb);
  };
  const double waiting = peak();
  unsetenv("LD_PRELOAD");
  q("update passagens set consol = 1");
  setenv("LD_PRELOAD", fakeTimeLibrary().c_str(), 1);
  const double consolidated = peak();
  unsetenv("LD_PRELOAD");
  unsetenv("FAKETIME");
  std::printf("`%s --trafego %s`, a day of %ld passages over 8 lanes. Peak RSS, median of %d "
              "runs: %.0f KiB with them all waiting, %.0f KiB with them all consolidated; the "
              "waiting ones held cost %+.0f KiB, %.0f bytes a passage.\n",
              statusProgram().c_str(), DAY, N, RUNS, waiting, consolidated,
              waiting - consolidated, (waiting - consolidated) * 1024 / N);
  return 0;
}

// ---- the status tool as the history grows ----
//
// A board of 8 lanes at period 5 with 50,000 passages a day spread evenly over
// the day and the lanes, every interval published and sent, seen at 10:00 of
// its last day: once with a week of history, once with 300 days. Each age has
// its own server and data directory, kept and reused while the data's stamp
// matches, because the 300 days take minutes to load.

const char *const LAST_DAY = "2025-03-14"; // a Friday
const char *const YESTERDAY = "2025-03-13";
const char *const HISTORY_CLOCK = "2025-03-14 10:00:00";
// The interval that has just ended: its passages still wait, as at the second
// it ends; every earlier interval is published.
const char *const WAITING_FROM = "2025-03-14 09:55:00";
const long PER_DAY = 50000;
const int PERIOD = 5;
const long TODAY_SECONDS = 10 * 3600;
const long CHUNK = 1000000;

struct Age {
  const char *name, *dir;
  int days;
};
const Age AGES[] = {{"a week", "week", 7}, {"300 days", "300d", 300}};
const int N_AGES = 2;

// The indexes that could keep the reads of the two small tables flat.
struct Extra {
  const char *table, *column, *name;
};
const Extra EXTRAS[] = {{"amostras", "DATAHORA", "datahora"},
                        {"amostras", "ENVIADO", "enviado"},
                        {"FTPfiles", "dthr_send_end", "dthr_send_end"}};
const char *const STATES[] = {"without the extra indexes", "with the extra indexes"};
const char *const STATE_TITLES[] = {"Without the extra indexes", "With the extra indexes"};

std::string g_vkrDb;

std::string thousands(long v) {
  std::string s = std::to_string(v < 0 ? -v : v);
  for (int i = static_cast<int>(s.size()) - 3; i > 0; i -= 3) s.insert(static_cast<size_t>(i), ",");
  return v < 0 ? "-" + s : s;
}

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

void shell(const std::string &cmd) {
  if (std::system(cmd.c_str()) != 0) {
    std::fprintf(stderr, "bench: %s failed\n", cmd.c_str());
    std::exit(2);
  }
}

// scripts/vkr-db on DIR; opts are the server's extra options.
void server(const char *verb, const std::string &dir, const std::string &opts = "") {
  setenv("VKR_DB_OPTS", opts.c_str(), 1);
  shell("'" + g_vkrDb + "' " + verb + " '" + dir + "' >/dev/null");
  unsetenv("VKR_DB_OPTS");
}

// Every first column of a statement's rows.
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

// Loads the age's data unless its directory already holds it; returns the
// load's seconds, 0 when reused.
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

// Each extra index present (whatever its name) or absent.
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

struct Reads {
  long passagens = 0, amostras = 0, ftp = 0;
};

// Rows read per table since the last flush, from the server's statistics.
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

struct Figure {
  double wall = 0;
  Reads reads;
  bool steady = true; // every run read the same rows
};

// The tool under the fixed clock; any exit status (the check's is its verdict).
double toolRun(const std::vector<std::string> &run) {
  setenv("FAKETIME", HISTORY_CLOCK, 1);
  setenv("LD_PRELOAD", fakeTimeLibrary().c_str(), 1);
  const double wall = timed(run, nullptr, 0, true);
  unsetenv("LD_PRELOAD");
  unsetenv("FAKETIME");
  return wall;
}

// The tool measured: the one built beside the benchmark, or another build's
// named by VKR_BENCH_STATUS (to set two builds side by side on the same data).
std::string statusProgram() {
  const char *other = std::getenv("VKR_BENCH_STATUS");
  return other && *other ? other : VKR_STATUS_PROGRAM;
}

bool toolHasBook() {
  std::string help;
  if (FILE *p = popen(("'" + statusProgram() + "' --help 2>&1").c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) help.append(buf, n);
    pclose(p);
  }
  return help.find("--livro") != std::string::npos;
}

const int N_MODES = 4;
const char *const MODE_NAMES[N_MODES] = {"`--check`", "`--prometheus`, the minute's run", "report",
                                         "`--trafego` yesterday `--svg`"};

struct AgeFigures {
  long passages = 0, waiting = 0, records = 0, lists = 0;
  double loadS = 0, dataMiB = 0, probeRead = 0;
  long probeDay = 0;
  double floor[2] = {0, 0};
  Figure mode[2][N_MODES];
};

double floorRun() {
  return timed({"mariadb", "--no-defaults", "-uroot", "-p" VKR_DB_PASSWORD, "-e", "select 1"});
}

// One age's server, data and the tool's files.
struct Board {
  const Age *age;
  std::string dir, book, prom, svg;
  void use() const { setenv("MYSQL_UNIX_PORT", (dir + "/mysqld.sock").c_str(), 1); }
  std::vector<std::string> run(int mode, bool withBook) const {
    std::vector<std::string> r = {statusProgram()};
    if (withBook) r.insert(r.end(), {"--livro", book});
    const std::vector<std::vector<std::string>> args = {
        {"--check"}, {"--prometheus", prom}, {}, {"--trafego", YESTERDAY, "--svg", svg}};
    r.insert(r.end(), args[mode].begin(), args[mode].end());
    return r;
  }
};

// The data's facts, and whether reads through a covering index count.
void describe(AgeFigures &g) {
  g.passages = sqlLong("select count(*) from passagens");
  g.waiting = sqlLong("select count(*) from passagens where consol=0");
  g.records = sqlLong("select count(*) from amostras where ENVIADO=1");
  g.lists = sqlLong("select count(*) from FTPfiles where dthr_send_end > ' '");
  g.dataMiB = std::atof(sqlValue("select sum(data_length + index_length) / 1048576 from "
                                 "information_schema.tables where table_schema='VKR'").c_str());
  q("flush table_statistics");
  g.probeDay = sqlLong(std::string("select count(*) from passagens where consol=1 and DATAHORA "
                                   "between '") + YESTERDAY + " 00:00:00' and '" + YESTERDAY + " 23:59:59'");
  g.probeRead = static_cast<double>(readsSinceFlush().passagens);
}

// Both ages' servers run side by side and their runs alternate, each preceded
// by one run of the floor, so that whatever else the machine runs weighs on
// both ages and the floor alike. One warm-up run each, then RUNS runs, each
// with its own rows read.
void measureMode(int m, int state, bool book, const Board *boards, AgeFigures *g,
                 std::vector<double> *floors) {
  std::vector<double> wall[N_AGES], p[N_AGES], am[N_AGES], ft[N_AGES];
  for (int a = 0; a < N_AGES; ++a) {
    boards[a].use();
    toolRun(boards[a].run(m, book));
  }
  for (int i = 0; i < RUNS; ++i)
    for (int a = 0; a < N_AGES; ++a) {
      boards[a].use();
      floors[a].push_back(floorRun());
      q("flush table_statistics");
      wall[a].push_back(toolRun(boards[a].run(m, book)));
      const Reads r = readsSinceFlush();
      p[a].push_back(r.passagens), am[a].push_back(r.amostras), ft[a].push_back(r.ftp);
    }
  for (int a = 0; a < N_AGES; ++a) {
    Figure &f = g[a].mode[state][m];
    f.wall = median(wall[a]);
    f.reads.passagens = static_cast<long>(median(p[a]));
    f.reads.amostras = static_cast<long>(median(am[a]));
    f.reads.ftp = static_cast<long>(median(ft[a]));
    f.steady = *std::min_element(p[a].begin(), p[a].end()) == *std::max_element(p[a].begin(), p[a].end());
  }
}

// Every mode at both ages, in both index states.
void measureAges(const std::string &root, bool book, AgeFigures *g) {
  Board boards[N_AGES];
  for (int a = 0; a < N_AGES; ++a) {
    const std::string dir = root + "/" + AGES[a].dir;
    boards[a] = {&AGES[a], dir, dir + "/book", dir + "/vkr.prom", dir + "/trafego.svg"};
    boards[a].use();
    g[a].loadS = ensureData(AGES[a], dir);
  }
  for (int a = 0; a < N_AGES; ++a) {
    boards[a].use();
    server("stop", boards[a].dir); // one left running would keep other settings
    server("start", boards[a].dir);
    q("set global userstat=1");
    describe(g[a]);
  }
  for (int s = 0; s < 2; ++s) {
    std::fprintf(stderr, "history: %s\n", STATES[s]);
    for (int a = 0; a < N_AGES; ++a) {
      const Board &b = boards[a];
      b.use();
      extraIndexes(s == 1);
      shell("rm -rf '" + b.book + "' '" + b.prom + "' '" + b.prom + ".day-health' && mkdir -p '" +
            b.book + "'");
      // The book a board's minutely service keeps: the days the report and
      // the picture need, and the metrics' first run of the day.
      toolRun(b.run(2, book));
      toolRun(b.run(3, book));
      toolRun(b.run(1, book));
    }
    std::vector<double> floors[N_AGES];
    for (int m = 0; m < N_MODES; ++m) measureMode(m, s, book, boards, g, floors);
    for (int a = 0; a < N_AGES; ++a) g[a].floor[s] = median(floors[a]);
  }
  for (int a = 0; a < N_AGES; ++a) server("stop", boards[a].dir);
}

void printAges(const AgeFigures *g) {
  std::printf("| | %s | %s |\n|---|---:|---:|\n", AGES[0].name, AGES[1].name);
  auto row = [&](const char *what, const std::string &x, const std::string &y) {
    std::printf("| %s | %s | %s |\n", what, x.c_str(), y.c_str());
  };
  auto both = [&](const char *what, long AgeFigures::*field) {
    row(what, thousands(g[0].*field), thousands(g[1].*field));
  };
  both("passages in `passagens`", &AgeFigures::passages);
  both("of which waiting (`consol` = 0)", &AgeFigures::waiting);
  both("records in `amostras`, all sent", &AgeFigures::records);
  both("picture lists in `FTPfiles`, all sent", &AgeFigures::lists);
  char mib[2][32], load[2][64];
  for (int i = 0; i < N_AGES; ++i) {
    std::snprintf(mib[i], sizeof mib[i], "%.0f", g[i].dataMiB);
    if (g[i].loadS > 0)
      std::snprintf(load[i], sizeof load[i], "%.0f s", g[i].loadS);
    else
      std::snprintf(load[i], sizeof load[i], "kept from an earlier run");
  }
  row("data and indexes (MiB)", mib[0], mib[1]);
  row("load", load[0], load[1]);
  row("one day's `count(*)` through (consol, DATAHORA): rows counted / ROWS_READ",
      thousands(g[0].probeDay) + " / " + thousands(static_cast<long>(g[0].probeRead)),
      thousands(g[1].probeDay) + " / " + thousands(static_cast<long>(g[1].probeRead)));
}

// The budget of a mode and whether both ages keep it.
std::string verdict(int m, const Figure &week, const Figure &old) {
  const long most = std::max(week.reads.passagens, old.reads.passagens);
  const double growth = old.wall / week.wall;
  if (m < 2) {
    const bool rows = most <= 5000, time = growth <= 1.2;
    return std::string("<= 5,000 rows, time x1.2 | ") +
           (rows && time ? "met" : std::string("**not met**") + (rows ? "" : ": rows") +
                                       (time ? "" : (rows ? ": time" : ", time")));
  }
  const bool rows = most <= PER_DAY * 11 / 10;
  return std::string("<= 55,000 rows (1.1 days) | ") + (rows ? "met" : "**not met**");
}

void printModes(const AgeFigures *g, int s) {
  std::printf("\n### %s\n\nThe floor, `mariadb -e 'select 1'` (median of its %d runs, one "
              "before each measured run): %.1f ms at a week, %.1f ms at 300 days.\n\n",
              STATE_TITLES[s], N_MODES * RUNS, g[0].floor[s] * 1e3, g[1].floor[s] * 1e3);
  std::printf("| mode | `passagens` rows read per run, a week | at 300 days | time, a week → 300 "
              "days | growth | 300 days / floor | `amostras` rows read, a week → 300 days | "
              "`FTPfiles` rows read, a week → 300 days | budget | |\n"
              "|---|---:|---:|---|---:|---:|---|---|---|---|\n");
  for (int m = 0; m < N_MODES; ++m) {
    const Figure &w = g[0].mode[s][m], &o = g[1].mode[s][m];
    const bool steady = w.steady && o.steady;
    std::printf("| %s | %s | %s (%.2f days)%s | %.3f → %.3f s | %.2fx | %.0fx | %s → %s | %s → %s | %s |\n",
                MODE_NAMES[m], thousands(w.reads.passagens).c_str(), thousands(o.reads.passagens).c_str(),
                static_cast<double>(o.reads.passagens) / PER_DAY, steady ? "" : " (varies)", w.wall,
                o.wall, o.wall / w.wall, o.wall / g[1].floor[s], thousands(w.reads.amostras).c_str(),
                thousands(o.reads.amostras).c_str(), thousands(w.reads.ftp).c_str(),
                thousands(o.reads.ftp).c_str(), verdict(m, w, o).c_str());
  }
}

int history(const std::string &root, const std::string &vkrDb) {
  setvbuf(stdout, nullptr, _IOLBF, 0);
  g_vkrDb = vkrDb;
  setenv("TZ", "UTC", 1);
  shell("mkdir -p '" + root + "' " VKR_CONS_DIR " " VKR_FTP_DIR);
  const bool book = toolHasBook();
  AgeFigures g[N_AGES];
  measureAges(root, book, g);

  std::printf("\n## Status tool as the history grows\n\n`%s`%s.\n\n", statusProgram().c_str(),
              book ? ", with a day book" : ", which has no day book");
  std::printf(
              "The board: 8 lanes, period %d min, %s passages a day spread evenly over the day "
              "and the lanes, every interval published and sent (a record and a picture list "
              "each), seen at %s UTC (faketime): the interval that has just ended still waits, "
              "every earlier one is published. No record files on disk. Data under %s.\n\n",
              PERIOD, thousands(PER_DAY).c_str(), HISTORY_CLOCK, root.c_str());
  printAges(g);
  std::printf("\n%s Each mode: one warm-up run, then %d runs; times are their medians, process "
              "start included; rows read are the server's per-table statistics (`userstat`, "
              "`information_schema.TABLE_STATISTICS`, flushed before each run). Default options, "
              "picture of yesterday (%s).\n",
              book ? "The day book (`--livro DIR`) primed per age and index state by one report, "
                     "one `--trafego` yesterday `--svg` and one `--prometheus` run."
                   : "This tool has no day book (no `--livro` in its help): each age and index "
                     "state starts with one report, one `--trafego` yesterday `--svg` and one "
                     "`--prometheus` run (its day health kept beside its file).",
              RUNS, YESTERDAY);
  std::printf("Both ages' servers run side by side; each measured run alternates between "
              "them.\n");
  for (int s = 0; s < 2; ++s) printModes(g, s);
  std::printf("\nThe extra indexes: ");
  for (const Extra &e : EXTRAS) std::printf("%s`%s (%s)`", &e == EXTRAS ? "" : ", ", e.table, e.column);
  std::printf(". Budgets: rows at both ages; \"time x1.2\" is 300 days against a week.\n");
  return 0;
}

// ---- the day book's states, in rows ----
//
// The history's board at 40 days, so that every ended day the check needs has
// its traffic: the rows of passagens each --check run reads while a new book
// fills, under a second key, with the two keys alternating, and for a user who
// cannot write the book. A run that fills the book cannot be repeated: each
// figure is one run.

const Age BOOK_AGE = {"40 days", "40d", 40};
const long DAY_BOUND = PER_DAY * 11 / 10; // the recent past and one ended day
const long RECENT_BOUND = PER_DAY / 10;   // the recent past alone

struct BookRun {
  const char *state = "", *user = "", *options = "";
  int n = 0;
  long rows = 0, bound = 0, missing = -1, needs = -1;
  double wall = 0;
  std::string said; // the check's line before its perfdata
  // The statement on passagens that examined the most rows.
  long topRows = 0;
  std::string top, topAccess;
};

// One run of the tool under the fixed clock (libfaketime in the tool alone,
// through env, so that a prefix such as setpriv runs without it), its output
// to out and its errors to out.err, after the server's table statistics and
// slow log are emptied. Ends the benchmark when it cannot be started.
struct ToolRun {
  double wall;
  long rssKb; // the tool's peak resident memory
  int status; // waitpid's
};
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

// The text after the first mark, up to any of stops.
std::string after(const std::string &s, const std::string &mark, const char *stops) {
  const size_t i = s.find(mark);
  if (i == std::string::npos) return "";
  const size_t from = i + mark.size();
  const size_t to = s.find_first_of(stops, from);
  return s.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

// One --check run under the fixed clock, as root or as nobody (no groups: the
// book's folders are root's, so it reads them and writes nothing). Its output
// goes to out, its errors to out.err.
BookRun bookRun(const std::string &book, const std::vector<std::string> &options, bool nobody,
                const std::string &out) {
  // libfaketime goes into the tool alone: loaded into setpriv, still root, it
  // would hand the tool a shared clock that the user nobody cannot open.
  std::vector<std::string> prefix;
  if (nobody) {
    const struct passwd *pw = getpwnam("nobody");
    if (!pw) {
      std::fprintf(stderr, "bench: no user nobody\n");
      std::exit(2);
    }
    prefix = {"setpriv", "--reuid=" + std::to_string(pw->pw_uid),
              "--regid=" + std::to_string(pw->pw_gid), "--clear-groups", "--"};
  }
  std::vector<std::string> args = {"--livro", book, "--check"};
  args.insert(args.end(), options.begin(), options.end());
  const ToolRun t = runTool(prefix, args, out);
  BookRun r;
  r.wall = t.wall;
  const int st = t.status;
  r.rows = readsSinceFlush().passagens;
  const std::string text = fileText(out);
  r.said = text.substr(0, text.find(" | "));
  const std::string m = after(text, "'livro_dias_faltando'=", " \n");
  // A check that ran gives a status of 0 to 3 and its book's perfdata.
  if (!WIFEXITED(st) || WEXITSTATUS(st) > 3 || m.empty()) {
    std::fprintf(stderr, "bench: %s --check failed:\n%s%s", statusProgram().c_str(), text.c_str(),
                 fileText(out + ".err").c_str());
    std::exit(2);
  }
  r.missing = std::atol(m.c_str());
  r.needs = std::atol(m.substr(m.rfind(';') + 1).c_str());
  const std::vector<std::string> top = sqlColumn(
      "select concat(rows_examined, ' ', sql_text) from mysql.slow_log where sql_text like "
      "'select%passagens%' order by rows_examined desc limit 1");
  if (!top.empty()) {
    r.topRows = std::atol(top[0].c_str());
    r.top = top[0].substr(top[0].find(' ') + 1);
    bool scan = false;
    r.topAccess = accessOf({r.top}, &scan);
  }
  return r;
}

// The key folders in the book.
int keyFolders(const std::string &book) {
  glob_t g;
  const int n = glob((book + "/chave-*/").c_str(), 0, nullptr, &g) == 0 ? static_cast<int>(g.gl_pathc) : 0;
  globfree(&g);
  return n;
}

std::string daysOf(long rows) {
  char b[32];
  std::snprintf(b, sizeof b, "%.2f", static_cast<double>(rows) / PER_DAY);
  return b;
}

int livro(const std::string &root, const std::string &vkrDb) {
  setvbuf(stdout, nullptr, _IOLBF, 0);
  g_vkrDb = vkrDb;
  setenv("TZ", "UTC", 1);
  shell("mkdir -p '" + root + "' " VKR_CONS_DIR " " VKR_FTP_DIR);
  const std::string dir = root + "/" + BOOK_AGE.dir;
  setenv("MYSQL_UNIX_PORT", (dir + "/mysqld.sock").c_str(), 1);
  const double loadS = ensureData(BOOK_AGE, dir);
  server("stop", dir); // one left running would keep the loader's settings
  server("start", dir);
  q("set global userstat=1");
  extraIndexes(true);
  const long passages = sqlLong("select count(*) from passagens");
  const long waiting = sqlLong("select count(*) from passagens where consol=0");
  // Every statement with its rows examined, to name the one that reads.
  q("set global log_output='TABLE'");
  q("set global log_slow_filter=''");
  q("set global long_query_time=0");
  q("set global slow_query_log=1");
  // Root's, under the build tree: nobody reaches it and the socket, and
  // cannot write in it.
  const std::string book = dir + "/livro-bench";
  shell("rm -rf '" + book + "' && mkdir -m 755 '" + book + "'");
  const std::string out = dir + "/check.out";

  std::vector<BookRun> runs;
  auto add = [&](BookRun r, const char *state, const char *user, const char *options, int n,
                 long bound) {
    r.state = state, r.user = user, r.options = options, r.n = n, r.bound = bound;
    std::fprintf(stderr, "livro: %s, run %d: %ld rows, %ld days missing, %.3f s\n", state, n,
                 r.rows, r.missing, r.wall);
    runs.push_back(r);
  };
  // A run may read one ended day while the book lacks one; the run after one
  // that found nothing missing reads the recent past alone, and ends the fill.
  auto fill = [&](const char *state, const std::vector<std::string> &options, const char *shown) {
    bool full = false;
    for (int n = 1; n <= 15 && !full; ++n) {
      const bool wasFull = n > 1 && runs.back().missing == 0;
      add(bookRun(book, options, false, out), state, "root", shown, n,
          wasFull ? RECENT_BOUND : DAY_BOUND);
      full = wasFull;
    }
  };
  const std::vector<std::string> none, speed = {"--max-speed", "180"},
                                       length = {"--max-length", "2500"};
  const char *const STATE[] = {"1. a new, empty book", "2. `--max-speed 180` on that book",
                               "3. the two keys alternating",
                               "4. a user who cannot write, full book",
                               "5. a user who cannot write, its own `--max-length`"};
  fill(STATE[0], none, "defaults");
  fill(STATE[1], speed, "`--max-speed 180`");
  for (int n = 1; n <= 3; ++n) {
    add(bookRun(book, none, false, out), STATE[2], "root", "defaults", n, RECENT_BOUND);
    add(bookRun(book, speed, false, out), STATE[2], "root", "`--max-speed 180`", n, RECENT_BOUND);
  }
  const int foldersBefore = keyFolders(book);
  for (int n = 1; n <= 3; ++n)
    add(bookRun(book, none, true, out), STATE[3], "nobody", "defaults", n, RECENT_BOUND);
  for (int n = 1; n <= 3; ++n)
    add(bookRun(book, length, true, out), STATE[4], "nobody", "`--max-length 2500`", n, DAY_BOUND);
  const int foldersAfter = keyFolders(book);
  q("set global slow_query_log=0");
  server("stop", dir);

  // Paths as the reader finds them, from the source tree where run.sh runs.
  char cwd[4096];
  const std::string here = getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" : "";
  const std::string shownDir = dir.compare(0, here.size(), here) == 0 ? dir.substr(here.size()) : dir;
  const char *other = std::getenv("VKR_BENCH_STATUS");
  const std::string tool = other && *other ? "`" + statusProgram() + "`" : "the status tool built here";
  std::printf("\n## Status tool and the day book\n\n");
  std::printf("`bench/run.sh livro`: %s, `--livro DIR --check`, on the history's board (8 lanes, "
              "period %d min, %s passages a day, every interval published and sent) at %s of "
              "history: %s passages in `passagens`, %s of them waiting, seen at %s UTC "
              "(faketime); the extra indexes of `amostras` and `FTPfiles` present. Load: %s. "
              "Data under %s.\n\n",
              tool.c_str(), PERIOD, thousands(PER_DAY).c_str(), BOOK_AGE.name,
              thousands(passages).c_str(), thousands(waiting).c_str(), HISTORY_CLOCK,
              loadS > 0 ? (std::to_string(static_cast<long>(loadS)) + " s").c_str()
                        : "kept from an earlier run",
              shownDir.c_str());
  std::printf("The check needs 11 ended days: the judged day (%s), the same weekday of the 4 "
              "weeks before and the 7 final days of the disk projection. Each row is one run, "
              "in this order, on one book that starts empty: a run that fills the book cannot "
              "be repeated. Rows read are the server's per-table statistics of `passagens` "
              "(`userstat`, flushed before each run); the days missing are the check's "
              "perfdata `'livro_dias_faltando'` after the run; the time is the run's own, "
              "process start included, with every statement logged to `mysql.slow_log` "
              "(`long_query_time` 0), which names the statement that examined the most rows "
              "of `passagens` and, through EXPLAIN, its access. `nobody` runs through "
              "`setpriv` without groups: it reads the book, which is root's, and cannot write "
              "it. Bounds: a run that may read one ended day, %s rows (1.1 days); a run on a "
              "full book, %s rows (0.1 day).\n\n",
              YESTERDAY, thousands(DAY_BOUND).c_str(), thousands(RECENT_BOUND).c_str());
  std::printf("| state | run | user | options | `passagens` rows read | days missing after "
              "| time | most rows in one statement (examined, access) | bound | |\n"
              "|---|---:|---|---|---:|---:|---:|---|---:|---|\n");
  for (const BookRun &r : runs)
    std::printf("| %s | %d | %s | %s | %s (%s days) | %ld of %ld | %.3f s | %s, %s | <= %s | %s |\n",
                r.state, r.n, r.user, r.options, thousands(r.rows).c_str(), daysOf(r.rows).c_str(),
                r.missing, r.needs, r.wall, thousands(r.topRows).c_str(),
                r.topAccess.c_str(), thousands(r.bound).c_str(),
                r.rows <= r.bound ? "holds" : "**does not hold**");

  std::printf("\n");
  for (const char *s : STATE) {
    int n = 0, over = 0, missingAtEnd = -1;
    long most = 0, last = 0;
    for (const BookRun &r : runs)
      if (std::strcmp(r.state, s) == 0) {
        ++n, most = std::max(most, r.rows), last = r.rows, missingAtEnd = static_cast<int>(r.missing);
        over += r.rows > r.bound;
      }
    std::printf("- %s: %d runs, at most %s rows (%s days), the last %s; %d days missing at the "
                "end; %s.\n",
                s, n, thousands(most).c_str(), daysOf(most).c_str(), thousands(last).c_str(),
                missingAtEnd, over ? (std::to_string(over) + " runs over their bound").c_str()
                                   : "every bound holds");
  }
  std::printf("\nKey folders in the book: %d before the runs as `nobody`, %d after.\n",
              foldersBefore, foldersAfter);
  // What the checks said, each text once: the verdicts, not the rows, vary
  // with the board's state.
  std::vector<std::string> said;
  for (const BookRun &r : runs)
    if (std::find(said.begin(), said.end(), r.said) == said.end()) said.push_back(r.said);
  std::printf("\nThe checks said (no counter program runs here):");
  for (const std::string &t : said) {
    const long n = std::count_if(runs.begin(), runs.end(), [&](const BookRun &r) { return r.said == t; });
    std::printf(" `%s` (%ld runs)%s", t.c_str(), n, &t == &said.back() ? ".\n" : ";");
  }
  bool first = true;
  for (const BookRun &r : runs)
    if (r.rows > r.bound) {
      if (first) std::printf("\nThe statements of the runs over their bound that examined the most rows:\n\n");
      first = false;
      std::printf("- %s, run %d (%s rows, %s of them in one statement, %s): `%s`\n", r.state, r.n,
                  thousands(r.rows).c_str(), thousands(r.topRows).c_str(), r.topAccess.c_str(),
                  r.top.c_str());
    }
  return 0;
}

// ---- the station's year, from the day book ----
//
// The history's 300 days: --ano of the calendar year they cover most, first on
// an empty book (every final day the book lacks read once and kept), then on
// the book it filled, where a run should read no day of passagens.

const double YEAR_SECONDS_BOUND = 1.0; // a run on the full book
const int FIRST_RUNS = 3;
const int YEAR_DAYS_READ = 365 + 28; // a year's days and the 4 weeks the volume rule compares

struct YearRun {
  double wall = 0;
  long rows = 0, rssKb = 0;
  int statements = 0; // statements reading passagens
  long topRows = 0;   // rows examined by the one that examined the most
  std::string top;
};

// One run of the tool under the fixed clock, its output to out and its errors
// to out.err; the rows of passagens from the server's statistics, the
// statements on it from the slow log.
YearRun yearRun(const std::vector<std::string> &args, const std::string &out) {
  const ToolRun t = runTool({}, args, out);
  YearRun r;
  r.wall = t.wall;
  r.rssKb = t.rssKb;
  if (!WIFEXITED(t.status) || WEXITSTATUS(t.status) != 0) {
    std::fprintf(stderr, "bench: %s failed:\n%s", statusProgram().c_str(),
                 fileText(out + ".err").c_str());
    std::exit(2);
  }
  r.rows = readsSinceFlush().passagens;
  // Statements that read the table, not those that only name it.
  const std::string like = "from mysql.slow_log where sql_text rlike 'from +(VKR[.])?passagens'";
  r.statements = static_cast<int>(sqlLong("select count(*) " + like));
  const std::vector<std::string> top =
      sqlColumn("select concat(rows_examined, ' ', sql_text) " + like + " order by rows_examined desc limit 1");
  if (!top.empty()) {
    r.topRows = std::atol(top[0].c_str());
    r.top = top[0].substr(top[0].find(' ') + 1);
  }
  return r;
}

// The days kept in the book's key folders; those of year in *inYear.
int daysKept(const std::string &book, const std::string &year, int *inYear) {
  glob_t g;
  int n = 0;
  *inYear = 0;
  if (glob((book + "/chave-*/[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9].txt").c_str(), 0, nullptr, &g) == 0) {
    n = static_cast<int>(g.gl_pathc);
    for (size_t i = 0; i < g.gl_pathc; ++i) {
      const std::string p = g.gl_pathv[i];
      if (p.compare(p.size() - 14, 4, year) == 0) ++*inYear;
    }
  }
  globfree(&g);
  return n;
}

struct YearSeries {
  double wall = 0, rssKb = 0;
  long rows = 0, most = 0;
  bool steady = true;
  YearRun worst; // the run that read the most rows
};

YearSeries yearSeries(const std::vector<std::string> &args, const std::string &out) {
  std::vector<double> wall, rss, rows;
  YearSeries s;
  for (int i = 0; i < RUNS; ++i) {
    const YearRun r = yearRun(args, out);
    std::fprintf(stderr, "ano: %s run %d: %ld rows, %.3f s, %ld KiB\n", args.back().c_str(), i + 1,
                 r.rows, r.wall, r.rssKb);
    wall.push_back(r.wall), rss.push_back(static_cast<double>(r.rssKb));
    rows.push_back(static_cast<double>(r.rows));
    if (i == 0 || r.rows > s.worst.rows) s.worst = r;
  }
  s.wall = median(wall), s.rssKb = median(rss), s.rows = static_cast<long>(median(rows));
  s.most = static_cast<long>(*std::max_element(rows.begin(), rows.end()));
  s.steady = s.most == static_cast<long>(*std::min_element(rows.begin(), rows.end()));
  return s;
}

std::string minutes(double s) {
  char b[64];
  std::snprintf(b, sizeof b, "%.1f s (%.1f min)", s, s / 60);
  return b;
}

int anoMode(const std::string &root, const std::string &vkrDb) {
  setvbuf(stdout, nullptr, _IOLBF, 0);
  g_vkrDb = vkrDb;
  setenv("TZ", "UTC", 1);
  shell("mkdir -p '" + root + "' " VKR_CONS_DIR " " VKR_FTP_DIR);
  const Age &age = AGES[1];
  const std::string dir = root + "/" + age.dir;
  setenv("MYSQL_UNIX_PORT", (dir + "/mysqld.sock").c_str(), 1);
  const double loadS = ensureData(age, dir);
  server("stop", dir); // one left running would keep the loader's settings
  server("start", dir);
  q("set global userstat=1");
  extraIndexes(true);
  const std::string flushMethod = sqlValue("select @@innodb_flush_method");
  const long passages = sqlLong("select count(*) from passagens");
  // The calendar year with the most days of data, and those days.
  const std::vector<std::string> most = sqlColumn(
      "select concat(y, ' ', n) from (select year(d) y, count(*) n from (select distinct "
      "date(DATAHORA) d from passagens) x group by y) z order by n desc, y desc limit 1");
  if (most.empty()) {
    std::fprintf(stderr, "bench: no data in %s\n", dir.c_str());
    std::exit(2);
  }
  const std::string year = most[0].substr(0, 4);
  const long dataDays = std::atol(most[0].c_str() + 5);
  const std::string next = std::to_string(std::atoi(year.c_str()) + 1);
  const std::string firstDay = sqlValue("select date(min(DATAHORA)) from passagens where DATAHORA >= '" +
                                        year + "-01-01' and DATAHORA < '" + next + "-01-01'");
  const std::string lastDay = sqlValue("select date(max(DATAHORA)) from passagens where DATAHORA >= '" +
                                       year + "-01-01' and DATAHORA < '" + next + "-01-01'");
  const long yearRows = sqlLong("select count(*) from passagens where DATAHORA >= '" + year +
                                "-01-01' and DATAHORA < '" + next + "-01-01'");
  // Every statement with its rows examined, to name the one that reads most.
  q("set global log_output='TABLE'");
  q("set global log_slow_filter=''");
  q("set global long_query_time=0");
  q("set global slow_query_log=1");

  const std::string book = dir + "/livro-ano";
  const std::string out = dir + "/ano.out", svg = dir + "/ano.svg";
  const std::vector<std::string> sheet = {"--livro", book, "--ano", year};
  // The first run, on a book emptied before each: the median of a few, since
  // it alone gives the time a day of history adds.
  std::vector<double> firstWalls, firstRss;
  YearRun first;
  bool firstSteady = true;
  for (int i = 0; i < FIRST_RUNS; ++i) {
    shell("rm -rf '" + book + "' && mkdir -m 755 '" + book + "'");
    const YearRun r = yearRun(sheet, out);
    std::fprintf(stderr, "ano: %s on an empty book, run %d: %ld rows, %.1f s, %ld KiB\n",
                 year.c_str(), i + 1, r.rows, r.wall, r.rssKb);
    firstWalls.push_back(r.wall), firstRss.push_back(static_cast<double>(r.rssKb));
    firstSteady = firstSteady && (i == 0 || r.rows == first.rows);
    first = r;
  }
  first.wall = median(firstWalls);
  first.rssKb = static_cast<long>(median(firstRss));
  std::string firstTimes;
  for (double w : firstWalls) {
    char b[32];
    std::snprintf(b, sizeof b, "%s%.1f s", firstTimes.empty() ? "" : ", ", w);
    firstTimes += b;
  }
  const std::string firstSheet = fileText(out);
  int keptInYear = 0;
  const int kept = daysKept(book, year, &keptInYear);
  const YearSeries full = yearSeries(sheet, out);
  const bool same = fileText(out) == firstSheet;
  std::vector<std::string> csv = sheet, pic = sheet;
  csv.push_back("--csv");
  pic.insert(pic.end(), {"--svg", svg});
  const YearSeries fullCsv = yearSeries(csv, out);
  const YearSeries fullSvg = yearSeries(pic, out);
  int keptInYearAtEnd = 0;
  const int keptAtEnd = daysKept(book, year, &keptInYearAtEnd);
  q("set global slow_query_log=0");
  server("stop", dir);

  // What a day of history adds to a run: the first run less one on the full book.
  const double perDay = dataDays > 0 ? (first.wall - full.wall) / dataDays : 0;
  const double perRow = first.rows > 0 ? (first.wall - full.wall) / first.rows : 0;
  const double yearS = YEAR_DAYS_READ * perDay + full.wall;
  char cwd[4096];
  const std::string here = getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" : "";
  const std::string shownDir = dir.compare(0, here.size(), here) == 0 ? dir.substr(here.size()) : dir;
  const char *other = std::getenv("VKR_BENCH_STATUS");
  const std::string tool = other && *other ? "`" + statusProgram() + "`" : "the status tool built here";
  std::printf("\n## Status tool: the station's year\n\n");
  std::printf("`bench/run.sh ano`: %s, `--livro DIR --ano %s`, on the history's board (8 lanes, "
              "period %d min, %s passages a day, every interval published and sent) at %s of "
              "history: %s passages in `passagens`, seen at %s UTC (faketime). %s, the calendar "
              "year the history covers most, has data on %ld days (%s to %s, %s passages); its "
              "other days and the 4 weeks before it that the volume rule compares have none. "
              "Load: %s. Data under %s.\n\n",
              tool.c_str(), year.c_str(), PERIOD, thousands(PER_DAY).c_str(), age.name,
              thousands(passages).c_str(), HISTORY_CLOCK, year.c_str(), dataDays, firstDay.c_str(),
              lastDay.c_str(), thousands(yearRows).c_str(),
              loadS > 0 ? (std::to_string(static_cast<long>(loadS)) + " s").c_str()
                        : "kept from an earlier run",
              shownDir.c_str());
  std::printf("The server restarted before the runs, with the board's settings "
              "(`innodb_flush_method` %s: the pages it lacks come from the disk, not from this "
              "system's page cache). The first run %d times, the book emptied before each "
              "(%s), then %d runs of each on the book it filled; figures are medians. Rows read "
              "are the server's per-table statistics of `passagens` (`userstat`, flushed before "
              "each run); the statements reading `passagens` and the rows the busiest examined "
              "come from `mysql.slow_log` (`long_query_time` 0, on for every run); peak memory "
              "is the tool's `getrusage` (`ru_maxrss`); times are the run's own, process start "
              "included. Bounds on the full book: %s rows (1.1 days) and under %.0f s.\n\n",
              flushMethod.c_str(), FIRST_RUNS, firstTimes.c_str(), RUNS,
              thousands(DAY_BOUND).c_str(), YEAR_SECONDS_BOUND);
  std::printf("| run | `passagens` rows read | statements reading `passagens` (most rows examined "
              "in one) | time | peak RSS | days kept after | bound | |\n"
              "|---|---:|---|---:|---:|---:|---|---|\n");
  std::printf("| 1. `--ano %s`, empty book (the first run) | %s (%s days)%s | %d (%s) | %s | "
              "%ld KiB | %d (%d of %s, %d before it) | | |\n",
              year.c_str(), thousands(first.rows).c_str(), daysOf(first.rows).c_str(),
              firstSteady ? "" : " (varies)", first.statements, thousands(first.topRows).c_str(), minutes(first.wall).c_str(),
              first.rssKb, kept, keptInYear, year.c_str(), kept - keptInYear);
  auto row = [&](const std::string &what, const YearSeries &s) {
    const bool rows = s.most <= DAY_BOUND, fast = s.wall < YEAR_SECONDS_BOUND;
    std::printf("| %s | %s (%s days)%s | %d (%s) | %.3f s | %.0f KiB | %d | <= %s rows, < %.0f s "
                "| %s |\n",
                what.c_str(), thousands(s.rows).c_str(), daysOf(s.rows).c_str(),
                s.steady ? "" : (", at most " + thousands(s.most)).c_str(), s.worst.statements,
                thousands(s.worst.topRows).c_str(), s.wall, s.rssKb, keptAtEnd,
                thousands(DAY_BOUND).c_str(), YEAR_SECONDS_BOUND,
                rows && fast ? "holds"
                : rows       ? "**does not hold**: time"
                : fast       ? "**does not hold**: rows"
                             : "**does not hold**: rows, time");
  };
  row("2. `--ano " + year + "`, full book", full);
  row("3. `--ano " + year + " --csv`, full book", fullCsv);
  row("3. `--ano " + year + " --svg FILE`, full book", fullSvg);
  std::printf("\nThe sheet of the full book's runs is %s that of the first run.\n",
              same ? "byte for byte" : "**not** byte for byte");
  std::printf("\nPer day of history read (the first run less a full-book run, over the %ld days "
              "with data; the days without data are in it): %.3f s a day of %s passages, %.2f "
              "us a row read. A whole year of such days that the book lacks, as after a "
              "configuration change (a new key), reads %d days (365 and the 4 weeks before) and "
              "would take about %d x %.3f s + %.3f s = %s on this machine.\n",
              dataDays, perDay, thousands(PER_DAY).c_str(), perRow * 1e6, YEAR_DAYS_READ, YEAR_DAYS_READ,
              perDay, full.wall, minutes(yearS).c_str());
  bool over = false;
  for (const YearSeries *s : {&full, &fullCsv, &fullSvg})
    if (s->most > DAY_BOUND || s->wall >= YEAR_SECONDS_BOUND) {
      if (!over) std::printf("\nThe statement reading `passagens` that examined the most rows, in each run over a bound:\n\n");
      over = true;
      std::printf("- %s rows read, %.3f s, %d statements reading `passagens`, %s rows in `%s`\n",
                  thousands(s->most).c_str(), s->wall, s->worst.statements,
                  thousands(s->worst.topRows).c_str(), s->worst.top.c_str());
    }
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  if (argc >= 3 && std::strcmp(argv[1], "one") == 0) return childOne(argv[2]);
  if (argc >= 2 && std::strcmp(argv[1], "all") == 0) return driver(argv[0]);
  if (argc >= 2 && std::strcmp(argv[1], "status") == 0) return statusOnly();
  if (argc >= 3 && std::strcmp(argv[1], "row") == 0) return oneRow(argv[0], argv[2]);
  if (argc >= 4 && std::strcmp(argv[1], "history") == 0) return history(argv[2], argv[3]);
  if (argc >= 2 && std::strcmp(argv[1], "waiting-day") == 0) return waitingDay();
  if (argc >= 4 && std::strcmp(argv[1], "livro") == 0) return livro(argv[2], argv[3]);
  if (argc >= 4 && std::strcmp(argv[1], "ano") == 0) return anoMode(argv[2], argv[3]);
  if (argc >= 2 && std::strcmp(argv[1], "waiting") == 0) {
    waiting();
    return 0;
  }
  std::fprintf(stderr, "usage: vkr_bench all\n");
  return 2;
}
