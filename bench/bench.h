// The benchmark's common part: the private server it talks to, the processes
// it times, and the history's board that the modes on a long history share.
// Each mode of bench/run.sh has a file of its own beside this one.
#ifndef VKR_BENCH_BENCH_H
#define VKR_BENCH_BENCH_H

#include <mysql.h>

#include <string>
#include <vector>

namespace bench {

// The interval measured, and a clock at which it has ended.
const char *const START = "2025-03-14 10:00:00";
const char *const END = "2025-03-14 10:14:59";
const char *const CLOCK = "2025-03-14 10:20:00";
const int RUNS = 5;

double now();
double median(std::vector<double> v);
std::string thousands(long v);
std::string fileText(const std::string &path);
// Ends the benchmark when the command fails.
void shell(const std::string &cmd);

// ---- the server ----

// The server's socket, for the benchmark's own statements and, through
// MYSQL_UNIX_PORT, for every program it runs.
void useServer(const std::string &socket);
// scripts/vkr-db, which starts and stops the history's servers.
void useServerScript(const std::string &vkrDb);
// scripts/vkr-db on DIR; opts are the server's extra options.
void server(const char *verb, const std::string &dir, const std::string &opts = "");

// The benchmark's own SQL (not the program's); a failure ends it.
MYSQL *conn();
void q(const std::string &stmt);
std::string keyUsed(const std::string &stmt); // the key EXPLAIN names
std::string sqlValue(const std::string &stmt); // first column of the first row
std::vector<std::string> sqlColumn(const std::string &stmt);
long sqlLong(const std::string &stmt);
// The statements a run sent, as the server logged them.
std::vector<std::string> statementsOf(std::vector<std::string> run);
// Every passagens access of the statements with its key; "ALL" marks a scan.
std::string accessOf(const std::vector<std::string> &stmts, bool *scan);

// The counter's configuration: 8 lanes, cameras on, the period given.
void setupCounter(int period = 15);
// The interval's passages back to waiting, no record or list of it.
void unpublish();
// N passages waiting in the interval.
void loadInterval(long n);
// Consolidated passages of the year before the interval, from..to of them.
void growHistory(long from, long to);

// ---- processes ----

// Runs argv with stdout to /dev/null; returns wall seconds, and CPU seconds and
// peak RSS (KiB) of the child through cpu and rssKb when given.
double timed(std::vector<std::string> args, double *cpu = nullptr, double killAfter = 0,
             bool anyStatus = false, long *rssKb = nullptr);
double stockClient(const std::string &stmt);
std::string fakeTimeLibrary();
// The status tool measured: the one built beside the benchmark, or another
// build's named by VKR_BENCH_STATUS.
std::string statusProgram();

// ---- the history's board ----
//
// A board of 8 lanes at period 5 with 50,000 passages a day spread evenly over
// the day and the lanes, every interval published and sent, seen at 10:00 of
// its last day. Each age has its own server and data directory, kept and
// reused while the data's stamp matches, because the long ones take minutes to
// load.

const char *const LAST_DAY = "2025-03-14"; // a Friday
const char *const YESTERDAY = "2025-03-13";
const char *const HISTORY_CLOCK = "2025-03-14 10:00:00";
// The interval that has just ended: its passages still wait, as at the second
// it ends; every earlier interval is published.
const char *const WAITING_FROM = "2025-03-14 09:55:00";
const long PER_DAY = 50000;
const int PERIOD = 5;
const long DAY_BOUND = PER_DAY * 11 / 10; // the recent past and one ended day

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

// Loads the age's data unless its directory already holds it; returns the
// load's seconds, 0 when reused.
double ensureData(const Age &a, const std::string &dir);
// Each extra index present (whatever its name) or absent.
void extraIndexes(bool on);
// One age's server for the runs of a mode: its data loaded or kept, the
// server started anew with the board's settings, per-table statistics on, the
// extra indexes present and every statement logged with its rows examined.
// Returns the load's seconds, 0 when the data was kept.
double openBoard(const Age &a, const std::string &dir);

struct Reads {
  long passagens = 0, amostras = 0, ftp = 0;
};
// Rows read per table since the last flush, from the server's statistics.
Reads readsSinceFlush();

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
                const std::string &out);

std::string daysOf(long rows); // in days of the board's traffic

// A section's label: how the mode ran the tool on the history's board, at
// the age given; then the data's load and place, paths as the reader finds
// them from the source tree where run.sh runs.
std::string boardLabel(const char *mode, const std::string &options, const Age &age);
std::string dataLabel(double loadS, const std::string &dir);

// ---- the modes ----

int consolidation(const char *self); // vkr_bench all
int oneRow(const char *self, const char *where);
int childOne(const char *mode);
void waiting();
void statusFigures();
int statusOnly();
int waitingDay();
int history(const std::string &root);
int livro(const std::string &root);
int ano(const std::string &root);

} // namespace bench

#endif
