// bench/run.sh history: the status tool as the history grows, on the
// history's board once with a week of history and once with 300 days.
#include "bench.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace bench {

namespace {

// Indexed by the index state s: 0 has the extra indexes dropped, 1 has them added, matching
// extraIndexes(s == 1) in measureAges.
const char *const STATES[] = {"without the extra indexes", "with the extra indexes"};
const char *const STATE_TITLES[] = {"Without the extra indexes", "With the extra indexes"};

// One mode's figures at one age and index state. Only the passagens reads decide steady.
struct Figure {
  double wall = 0;
  Reads reads;
  bool steady = true; // every run read the same rows
};

// The tool under the fixed clock; any exit status (the check's is its verdict).
double toolRun(const std::vector<std::string> &run) {
  // The whole tool runs under the fixed HISTORY_CLOCK, so every run sees the same "now" and the
  // same waiting interval.
  setenv("FAKETIME", HISTORY_CLOCK, 1);
  setenv("LD_PRELOAD", fakeTimeLibrary().c_str(), 1);
  const double wall = timed(run, nullptr, 0, true);
  // Cleared again so the floor runs and the benchmark's own queries are not under faketime.
  unsetenv("LD_PRELOAD");
  unsetenv("FAKETIME");
  return wall;
}

// Looks for --livro in the help text, with stderr merged into it. If popen fails, help stays empty
// and the answer is false.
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

// A mode number indexes both MODE_NAMES and Board::run's argument lists: 0 check, 1 prometheus, 2
// the report (no arguments), 3 trafego with svg. verdict treats modes below 2 as the minutely
// ones.
const int N_MODES = 4;
const char *const MODE_NAMES[N_MODES] = {"`--check`", "`--prometheus`, the minute's run", "report",
                                         "`--trafego` yesterday `--svg`"};

// One age's data facts, plus its floor and mode figures for each of the two index states.
struct AgeFigures {
  long passages = 0, waiting = 0, records = 0, lists = 0;
  double loadS = 0, dataMiB = 0, probeRead = 0;
  long probeDay = 0;
  double floor[2] = {0, 0};
  Figure mode[2][N_MODES];
};

// A bare client that connects and selects 1, the process start and connection cost that every tool
// run also pays.
double floorRun() {
  return timed({"mariadb", "--no-defaults", "-uroot", "-p" VKR_DB_PASSWORD, "-e", "select 1"});
}

// One age's server, data and the tool's files.
struct Board {
  const Age *age;
  std::string dir, book, prom, svg;
  // Points the benchmark's later queries and the tool at this board's server through the socket
  // under its dir.
  void use() const { useServer(dir + "/mysqld.sock"); }
  // For mode 1 with a book, the result is {tool, --livro, book, --prometheus, prom}. The book
  // option always comes before the mode's arguments.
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
  // Flushed so that the ROWS_READ read afterwards belongs to the one-day count alone. printAges
  // shows it beside probeDay.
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
  // Warm-up run per age, with its time and reads discarded.
  for (int a = 0; a < N_AGES; ++a) {
    boards[a].use();
    toolRun(boards[a].run(m, book));
  }
  for (int i = 0; i < RUNS; ++i)
    for (int a = 0; a < N_AGES; ++a) {
      boards[a].use();
      floors[a].push_back(floorRun());
      // The flush comes after the floor run, so the statistics read next hold only the tool's own
      // reads.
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
    // A run is steady when the smallest and largest passagens reads over the RUNS runs are equal.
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
    // ensureData returns 0 when the data stamp already matches, which printAges shows as "kept
    // from an earlier run".
    g[a].loadS = ensureData(AGES[a], dir);
  }
  for (int a = 0; a < N_AGES; ++a) {
    boards[a].use();
    server("stop", boards[a].dir); // one left running would keep other settings
    server("start", boards[a].dir);
    // userstat makes the server fill TABLE_STATISTICS, which describe and readsSinceFlush read.
    q("set global userstat=1");
    describe(g[a]);
  }
  for (int s = 0; s < 2; ++s) {
    std::fprintf(stderr, "history: %s\n", STATES[s]);
    for (int a = 0; a < N_AGES; ++a) {
      const Board &b = boards[a];
      b.use();
      extraIndexes(s == 1);
      // Removes the book, the metrics file and its day-health file, so each index state starts
      // from nothing.
      shell("rm -rf '" + b.book + "' '" + b.prom + "' '" + b.prom + ".day-health' && mkdir -p '" +
            b.book + "'");
      // The book a board's minutely service keeps: the days the report and
      // the picture need, and the metrics' first run of the day.
      toolRun(b.run(2, book));
      toolRun(b.run(3, book));
      toolRun(b.run(1, book));
    }
    std::vector<double> floors[N_AGES];
    // The floors vector is shared by all modes, so each age's floor is the median of N_MODES *
    // RUNS runs, the count printModes states.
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
  // A pointer to member picks the same long field from both ages, so each row is a single call.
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
    // A load time of 0 means ensureData found the data already generated.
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
  // The worse of the two ages decides the rows budget. Growth is the 300-day time over the week's
  // time.
  const long most = std::max(week.reads.passagens, old.reads.passagens);
  const double growth = old.wall / week.wall;
  if (m < 2) {
    // Example: rows within budget and growth 1.3 gives "**not met**: time". Both failing gives
    // "**not met**: rows, time".
    const bool rows = most <= 5000, time = growth <= 1.2;
    return std::string("<= 5,000 rows, time x1.2 | ") +
           (rows && time ? "met" : std::string("**not met**") + (rows ? "" : ": rows") +
                                       (time ? "" : (rows ? ": time" : ", time")));
  }
  // For the report and the picture, 1.1 days of passages in integer arithmetic.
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
    // "(varies)" is shown when either age's runs read different numbers of passagens rows.
    const bool steady = w.steady && o.steady;
    // The days figure is the 300-day reads over PER_DAY. The floor ratio uses the 300-day age's
    // floor for the same index state.
    std::printf("| %s | %s | %s (%.2f days)%s | %.3f → %.3f s | %.2fx | %.0fx | %s → %s | %s → %s | %s |\n",
                MODE_NAMES[m], thousands(w.reads.passagens).c_str(), thousands(o.reads.passagens).c_str(),
                static_cast<double>(o.reads.passagens) / PER_DAY, steady ? "" : " (varies)", w.wall,
                o.wall, o.wall / w.wall, o.wall / g[1].floor[s], thousands(w.reads.amostras).c_str(),
                thousands(o.reads.amostras).c_str(), thousands(w.reads.ftp).c_str(),
                thousands(o.reads.ftp).c_str(), verdict(m, w, o).c_str());
  }
}

} // namespace

int history(const std::string &root) {
  // Detected before measuring, because Board::run and the priming runs add --livro only when the
  // tool has it.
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
  // A comma goes before every entry except the first, which is found by comparing its address with
  // EXTRAS.
  for (const Extra &e : EXTRAS) std::printf("%s`%s (%s)`", &e == EXTRAS ? "" : ", ", e.table, e.column);
  std::printf(". Budgets: rows at both ages; \"time x1.2\" is 300 days against a week.\n");
  return 0;
}

} // namespace bench
