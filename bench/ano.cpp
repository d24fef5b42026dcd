// bench/run.sh ano: the station's year, from the day book.
//
// The history's 300 days: --ano of the calendar year they cover most, first on
// an empty book (every final day the book lacks read once and kept), then on
// the book it filled, where a run should read no day of passagens.

#include "bench.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <glob.h>
#include <sys/wait.h>

namespace bench {

namespace {

// Compared with each full-book series' median time using `<` in the table and `>=` in the list of
// runs over a bound, so a median of exactly 1.0 s does not hold.
const double YEAR_SECONDS_BOUND = 1.0; // a run on the full book
const int FIRST_RUNS = 3;
// 365 + 28 = 393 days; only the whole-year estimate below uses it, as `yearS = 393 × perDay +
// full.wall`.
const int YEAR_DAYS_READ = 365 + 28; // a year's days and the 4 weeks the volume rule compares

// Filled by yearRun: the time and memory come from the process, `rows` from the server's table
// statistics, and the statement figures from the slow log.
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
  // The empty prefix runs the tool directly under `env` with the fake clock. runTool empties the
  // slow log and flushes table statistics before it spawns, so the reads below cover this run
  // alone.
  const ToolRun t = runTool({}, args, out);
  YearRun r;
  r.wall = t.wall;
  r.rssKb = t.rssKb;
  // Unlike `--check`, whose status is its verdict, `--ano` must exit 0. Any other status or a
  // signal ends the benchmark with exit 2 and shows the run's stderr file.
  if (!WIFEXITED(t.status) || WEXITSTATUS(t.status) != 0) {
    std::fprintf(stderr, "bench: %s failed:\n%s", statusProgram().c_str(),
                 fileText(out + ".err").c_str());
    std::exit(2);
  }
  r.rows = readsSinceFlush().passagens;
  // Statements that read the table, not those that only name it.
  const std::string like = "from mysql.slow_log where sql_text rlike 'from +(VKR[.])?passagens'";
  r.statements = static_cast<int>(sqlLong("select count(*) " + like));
  // The row count and the text are joined so that one row gives both. atol reads the leading
  // number, and the text after the first space is the statement: "50000 select …" gives 50000 and
  // "select …".
  const std::vector<std::string> top =
      sqlColumn("select concat(rows_examined, ' ', sql_text) " + like + " order by rows_examined desc limit 1");
  // Empty when no logged statement read passagens, as expected on a full book. topRows then stays
  // 0 and top stays empty.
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
  // Only names shaped YYYY-MM-DD.txt inside `chave-*` folders count. Every key folder is included,
  // so a day kept under two keys counts twice. A failed glob, including one with no match, leaves
  // both counts at 0.
  if (glob((book + "/chave-*/[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9].txt").c_str(), 0, nullptr, &g) == 0) {
    n = static_cast<int>(g.gl_pathc);
    for (size_t i = 0; i < g.gl_pathc; ++i) {
      const std::string p = g.gl_pathv[i];
      // The last 14 characters are "YYYY-MM-DD.txt", so this compares the four year digits:
      // ".../2024-06-01.txt" counts for "2024".
      if (p.compare(p.size() - 14, 4, year) == 0) ++*inYear;
    }
  }
  globfree(&g);
  return n;
}

// Summary of RUNS runs with the same arguments. Time, memory and rows are medians, `most` is the
// highest row count, and `steady` holds when the lowest equals the highest.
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
    // The first run seeds `worst`, and only a run with strictly more rows replaces it, so ties
    // keep the earliest run.
    if (i == 0 || r.rows > s.worst.rows) s.worst = r;
  }
  // median sorts and takes element size/2, the middle of an odd count. Rows go through double and
  // back to long.
  s.wall = median(wall), s.rssKb = median(rss), s.rows = static_cast<long>(median(rows));
  s.most = static_cast<long>(*std::max_element(rows.begin(), rows.end()));
  s.steady = s.most == static_cast<long>(*std::min_element(rows.begin(), rows.end()));
  return s;
}

// 90 s gives "90.0 s (1.5 min)".
std::string minutes(double s) {
  char b[64];
  std::snprintf(b, sizeof b, "%.1f s (%.1f min)", s, s / 60);
  return b;
}

} // namespace

int ano(const std::string &root) {
  // The second age, the one with the long history, whose data directory the runs use.
  const Age &age = AGES[1];
  const std::string dir = root + "/" + age.dir;
  const double loadS = openBoard(age, dir);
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
  // most[0] is "YEAR DAYS". substr takes a four-digit year and atol skips "YYYY ": "2024 228"
  // gives year "2024" and dataDays 228.
  const std::string year = most[0].substr(0, 4);
  const long dataDays = std::atol(most[0].c_str() + 5);
  // The following year bounds the half-open range [YEAR-01-01, NEXT-01-01) used by the three
  // queries below.
  const std::string next = std::to_string(std::atoi(year.c_str()) + 1);
  const std::string firstDay = sqlValue("select date(min(DATAHORA)) from passagens where DATAHORA >= '" +
                                        year + "-01-01' and DATAHORA < '" + next + "-01-01'");
  const std::string lastDay = sqlValue("select date(max(DATAHORA)) from passagens where DATAHORA >= '" +
                                       year + "-01-01' and DATAHORA < '" + next + "-01-01'");
  const long yearRows = sqlLong("select count(*) from passagens where DATAHORA >= '" + year +
                                "-01-01' and DATAHORA < '" + next + "-01-01'");

  const std::string book = dir + "/livro-ano";
  const std::string out = dir + "/ano.out", svg = dir + "/ano.svg";
  const std::vector<std::string> sheet = {"--livro", book, "--ano", year};
  // The first run, on a book emptied before each: the median of a few, since
  // it alone gives the time a day of history adds.
  std::vector<double> firstWalls, firstRss;
  YearRun first;
  bool firstSteady = true;
  for (int i = 0; i < FIRST_RUNS; ++i) {
    // The book is removed and recreated before every first run, so each of them reads every day
    // the year needs and then keeps it.
    shell("rm -rf '" + book + "' && mkdir -m 755 '" + book + "'");
    const YearRun r = yearRun(sheet, out);
    std::fprintf(stderr, "ano: %s on an empty book, run %d: %ld rows, %.1f s, %ld KiB\n",
                 year.c_str(), i + 1, r.rows, r.wall, r.rssKb);
    firstWalls.push_back(r.wall), firstRss.push_back(static_cast<double>(r.rssKb));
    // Each run is compared with the previous one, which `first` still holds here. Since the check
    // chains through every run, firstSteady stays true only if all runs read the same rows.
    firstSteady = firstSteady && (i == 0 || r.rows == first.rows);
    // After the loop `first` is the last run. Its wall and rssKb are then replaced by medians,
    // while rows, statements and topRows stay those of that last run.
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
  // This is the sheet of the last empty-book run. It must be read before the full-book runs
  // overwrite `out`.
  const std::string firstSheet = fileText(out);
  int keptInYear = 0;
  // Counted between the empty-book runs and the full-book runs, so it shows what the first run
  // kept.
  const int kept = daysKept(book, year, &keptInYear);
  const YearSeries full = yearSeries(sheet, out);
  // `out` now holds the last plain full-book run's sheet. It is compared here, before the `--csv`
  // and `--svg` series overwrite the same file.
  const bool same = fileText(out) == firstSheet;
  std::vector<std::string> csv = sheet, pic = sheet;
  csv.push_back("--csv");
  pic.insert(pic.end(), {"--svg", svg});
  const YearSeries fullCsv = yearSeries(csv, out);
  const YearSeries fullSvg = yearSeries(pic, out);
  int keptInYearAtEnd = 0;
  const int keptAtEnd = daysKept(book, year, &keptInYearAtEnd);
  // Logging is turned off and the server stopped before printing. Everything the report needs has
  // already been read into locals.
  q("set global slow_query_log=0");
  server("stop", dir);

  // What a day of history adds to a run: the first run less one on the full book.
  const double perDay = dataDays > 0 ? (first.wall - full.wall) / dataDays : 0;
  // The same difference divided by the rows of the last empty-book run, printed in microseconds.
  const double perRow = first.rows > 0 ? (first.wall - full.wall) / first.rows : 0;
  // With 0.1 s a day and a full-book run of 0.2 s: 393 × 0.1 + 0.2 = 39.5 s.
  const double yearS = YEAR_DAYS_READ * perDay + full.wall;
  std::printf("\n## Status tool: the station's year\n\n");
  std::printf("%s%s passages in `passagens`, seen at %s UTC (faketime). %s, the calendar year the "
              "history covers most, has data on %ld days (%s to %s, %s passages); its other days "
              "and the 4 weeks before it that the volume rule compares have none. %s",
              boardLabel("ano", "--livro DIR --ano " + year, age).c_str(),
              thousands(passages).c_str(), HISTORY_CLOCK, year.c_str(), dataDays, firstDay.c_str(),
              lastDay.c_str(), thousands(yearRows).c_str(), dataLabel(loadS, dir).c_str());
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
    // The row bound uses `most`, the worst run of the series, while the time bound uses the
    // median, so one slow run alone does not fail it.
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
  // The header is printed once, before the first series over either bound. For each such series
  // the statement shown is the one from its run with the most rows.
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

} // namespace bench
