// bench/run.sh (the whole run): what one consolidation costs against the
// database's own work for the same statements, as the interval and the history
// grow, and what the program costs while it waits; bench/board.sh's row.
#include "bench.h"

#include "clock/clock_test.h"
#include "cycle/state.h"
#include "db/db.h"
#include "engine/engine.h"
#include "record/record.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

namespace bench {

namespace {

// Builds the interval condition shared by the statements below, with its closing ';' included, so
// each statement appends it last and groupStmt has to cut it off before adding its GROUP BY.
std::string filter() {
  return std::string("DATAHORA>='") + START + "' and DATAHORA<='" + END + "';";
}
// Only waiting passages (consol=0) inside the interval. The stock client runs this statement to
// give the fetch figure that consPass is compared against.
std::string passageStmt() {
  return "select NR_PISTA, TVEL, NR_EIXOS, TOCUP, img_file from passagens where consol=0 and " +
         filter();
}
// After one run, no passage in the interval has consol=0, so measure calls unpublish() before each
// of its runs of this statement.
std::string markStmt() { return "update passagens set consol=1 where consol=0 and " + filter(); }
// Ascending order with limit 1 yields a single DATAHORA, the oldest waiting passage before CLOCK.
std::string searchStmt() {
  return std::string("select DATAHORA from passagens where consol=0 and DATAHORA<'") + CLOCK +
         "' order by DATAHORA asc limit 1;";
}
// Counts waiting passages per lane over the interval. filter() without its last character drops
// the ';' so that the GROUP BY can follow.
std::string groupStmt() {
  return "select NR_PISTA, count(*) from passagens where consol=0 and " + filter().substr(0, filter().size() - 1) +
         " group by NR_PISTA;";
}

// One child run's wall seconds and its peak RSS in KiB, as childOne reports them (ru_maxrss is in
// kilobytes on Linux).
struct One {
  double wall;
  long rssKb;
};

// Runs this same program again as "self one mode", so each measurement gets a fresh process and
// its own peak RSS. It reads the four numbers childOne prints and exits with status 2 if popen
// fails, fewer than four fields parse, consPass handled zero passages, or putAmostra failed.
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

// Takes RUNS runs of each kind and keeps the medians. The child runs go first, then the stock
// client's statements.
Row measure(const char *self, long H, long N) {
  Row r{H, N, 0, 0, 0, 0, 0, 0, 0, "", ""};
  std::vector<double> cons, pub, fetch, mark, group, search;
  std::vector<double> rss;
  // consPass alone marks nothing (marking belongs to putAmostra in (2)), so these runs repeat on
  // the same waiting interval without unpublish().
  for (int i = 0; i < RUNS; ++i) {
    One o = one(self, "cons");
    cons.push_back(o.wall);
    rss.push_back(o.rssKb);
  }
  // Each pub run marks the interval, so unpublish() comes before every one of them.
  for (int i = 0; i < RUNS; ++i) {
    unpublish();
    pub.push_back(one(self, "pub").wall);
  }
  // The stock statements below all select consol=0 rows, so the last pub run's marking has to be
  // undone first.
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
  // Peak RSS comes from the cons runs only, which is what the table's "process that ran (1)"
  // means.
  r.rss = static_cast<long>(median(rss));
  r.keySearch = keyUsed(searchStmt());
  r.keyPass = keyUsed(passageStmt());
  return r;
}

// One fake hour of waiting mode with no traffic; CPU seconds used.
double waitingHour(const char *program, int speed, double *wall) {
  // An empty passagens table gives the program no traffic, so the hour measures only its waiting.
  q("delete from passagens");
  if (chdir(VKR_CONS_DIR) != 0) std::exit(2);
  // "@START xSPEED" starts the fake clock at START and runs it speed times faster. At x60, a fake
  // hour takes 60 s of real time, which is the 3600 / speed limit handed to timed.
  const std::string spec = std::string("@") + START + " x" + std::to_string(speed);
  setenv("FAKETIME", spec.c_str(), 1);
  setenv("LD_PRELOAD", fakeTimeLibrary().c_str(), 1);
  double cpu = 0;
  *wall = timed({program}, &cpu, 3600.0 / speed);
  // Cleared so that later children run on the real clock without the library preloaded.
  unsetenv("LD_PRELOAD");
  unsetenv("FAKETIME");
  return cpu;
}

// where: the first cell, for a row measured elsewhere than the table's machine.
void printRow(const Row &r, const char *where = nullptr) {
  // H in millions, for example 10000000 gives "  10M".
  char history[64];
  std::snprintf(history, sizeof history, "%4.0fM", r.H / 1e6);
  // Times are printed in ms. The per-passage figure is cons * 1e6 / N, so 0.5 s over 100000
  // passages gives 5.00 us. The two bold columns are the ratios against the stock floors.
  std::printf("| %s | %7ld | %8.1f | %5.2f | %8.1f | **%4.2f** | %8.1f | %8.1f | **%4.2f** | "
              "%6.1f | %6.1f | %6ld |\n",
              where ? where : history, r.N, r.cons * 1e3, r.cons * 1e6 / r.N, r.fetch * 1e3, r.cons / r.fetch,
              r.pub * 1e3, (r.fetch + r.mark) * 1e3, r.pub / (r.fetch + r.mark), r.group * 1e3,
              r.search * 1e3, r.rss);
}

} // namespace

int childOne(const char *mode) {
  // The original stdout is kept so the result line can still reach one()'s pipe while the
  // program's own output goes to /dev/null.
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
  // CLOCK is parsed as local time. With tm_isdst at -1, mktime decides whether daylight saving
  // applies.
  strptime(CLOCK, "%Y-%m-%d %H:%M:%S", &t);
  t.tm_isdst = -1;
  setClockForTest(mktime(&t));
  if (chdir(VKR_CONS_DIR) != 0) return 2;

  // Timing starts after the configuration has loaded, so wall covers only the pass (and putAmostra
  // in pub mode).
  double t0 = now();
  int n = consPass(0);
  // In cons mode, ok is always 1, so only pub mode can fail one()'s check.
  int ok = std::strcmp(mode, "pub") == 0 ? putAmostra() : 1;
  double wall = now() - t0;
  // Flushed so that buffered output goes to /dev/null rather than being mixed into the result line
  // written on fd out.
  std::fflush(stdout);
  struct rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  dprintf(out, "%.6f %ld %d %d\n", wall, ru.ru_maxrss, n, ok);
  return 0;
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

int consolidation(const char *self) {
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
  // Three interval sizes with no history yet (H = 0).
  for (long n : {1000L, 10000L, 100000L}) {
    loadInterval(n);
    rows.push_back(measure(self, 0, n));
    printRow(rows.back());
  }
  // The N = 100000 row at H = 0, the baseline for the history ratios printed below.
  const Row base = rows.back();
  growHistory(0, 1000000);
  // Refreshes the optimizer's statistics after the growth, so the timings and keyUsed's EXPLAIN
  // see the new row counts.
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
  // rows[2] is N = 100000 and rows[0] is N = 1000, both with no history.
  std::printf("Peak RSS: N = 100000 uses %+ld KiB against N = 1000.\n", rows[2].rss - rows[0].rss);

  statusFigures();
  waiting();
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

} // namespace bench
