// bench/run.sh livro: the day book's states, in rows.
//
// The history's board at 40 days, so that every ended day the check needs has
// its traffic: the rows of passagens each --check run reads while a new book
// fills, under a second key, with the two keys alternating, and for a user who
// cannot write the book. A run that fills the book cannot be repeated: each
// figure is one run.

#include "bench.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <glob.h>
#include <pwd.h>
#include <sys/wait.h>

namespace bench {

namespace {

const Age BOOK_AGE = {"40 days", "40d", 40};
const long RECENT_BOUND = PER_DAY / 10; // the recent past alone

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

} // namespace

int livro(const std::string &root) {
  const std::string dir = root + "/" + BOOK_AGE.dir;
  const double loadS = openBoard(BOOK_AGE, dir);
  const long passages = sqlLong("select count(*) from passagens");
  const long waiting = sqlLong("select count(*) from passagens where consol=0");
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

  std::printf("\n## Status tool and the day book\n\n");
  std::printf("%s%s passages in `passagens`, %s of them waiting, seen at %s UTC (faketime); the "
              "extra indexes of `amostras` and `FTPfiles` present. %s",
              boardLabel("livro", "--livro DIR --check", BOOK_AGE).c_str(),
              thousands(passages).c_str(), thousands(waiting).c_str(), HISTORY_CLOCK,
              dataLabel(loadS, dir).c_str());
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

} // namespace bench
