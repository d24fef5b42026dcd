// Crash consistency of the whole program: killed at any moment, or losing its
// database, then restarted, it neither loses a passage nor counts one twice.
//
// The built program runs under faketime, fast, on a backlog of several days with
// passages on every lane, while the test kills it with SIGKILL at pseudo-random
// moments (many of them inside a publication) or stops the database under it,
// and restarts it with the board clock going on from where the previous run
// left it. Records are checked against counts the test derives itself from the
// passage rows. VKR_SEED=<number> replays a run; VKR_SEED=random picks a new one.
#include "count_model.h"
#include "program.h"
#include "record_text.h"
#include "testdb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

VKR_USES_DATABASE();

namespace {

constexpr int LANES = 8;
constexpr int PERIOD_MIN = 30;
constexpr time_t PERIOD = PERIOD_MIN * 60;
constexpr int SPEED = 2000;         // board seconds per real second
constexpr int DISTANCIA_CM = MODEL_DISTANCIA_CM;
constexpr int ID_VK = 37;
const std::string CONS = VKR_CONS_DIR;
const std::string FTP = VKR_FTP_DIR;
const std::vector<int> CAMERAS = {1, 1, 0, 1, 1, 1, 0, 1}; // active per lane

// Passage times (TVEL, ms over 300 cm) whose speed lies in the middle of a
// speed class: 20, 50, 70, 90, 110, 130 and 180 km/h.
const int TVEL_OF_CLASS[8] = {0, 540, 216, 154, 120, 98, 83, 60};
// Vehicle lengths (m) in the middle of a category of loadConfig's table;
// 60 m fits none of them, so it is category 10.
const double LENGTH_OF_CATEGORY[11] = {0, 1.5, 4.5, 7.5, 11, 15.5, 21, 27.5, 35, 0, 60};
const int CATEGORIES[] = {1, 2, 3, 4, 5, 6, 7, 8, 10};

uint64_t seedFor(int test) {
  const char *s = std::getenv("VKR_SEED");
  uint64_t base = 20250301;
  if (s && std::string(s) == "random")
    base = static_cast<uint64_t>(time(nullptr)) ^ static_cast<uint64_t>(getpid());
  else if (s && *s)
    base = std::strtoull(s, nullptr, 10);
  std::printf("[ seed     ] VKR_SEED=%llu replays this run\n", static_cast<unsigned long long>(base));
  std::fflush(stdout);
  return base * 31 + test;
}

struct Rng {
  std::mt19937_64 g;
  explicit Rng(uint64_t seed) : g(seed) {}
  int below(int n) { return static_cast<int>(g() % static_cast<uint64_t>(n)); }
  bool chance(int inN) { return below(inN) == 0; }
};

time_t intervalStart(time_t t) { return t - t % PERIOD; }

std::string recordName(time_t start) {
  struct tm tm;
  gmtime_r(&start, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%y%m%d%H%M00.txt", &tm);
  return buf;
}

// Traffic of the detectors from `from` (inclusive) to `to` (exclusive): up to
// three passages per lane and interval, a few intervals without any, times on
// the first and last second of an interval now and then, one passage in 25 with
// an impossible axle count. With allInvalid, every passage is invalid.
void addTraffic(Rng &rng, time_t from, time_t to, bool allInvalid = false) {
  std::vector<std::string> rows;
  for (time_t t = intervalStart(from); t < to; t += PERIOD) {
    if (!allInvalid && rng.chance(12)) continue;
    for (int lane = 1; lane <= LANES; ++lane) {
      for (int n = rng.below(4); n > 0; --n) {
        time_t at = t + rng.below(PERIOD);
        if (rng.chance(10)) at = t;
        if (rng.chance(10)) at = t + PERIOD - 1;
        if (at < from || at >= to) continue;
        const int cls = 1 + rng.below(7);
        const int cat = CATEGORIES[rng.below(9)];
        const int tvel = TVEL_OF_CLASS[cls];
        const int tocup = static_cast<int>(std::lround(LENGTH_OF_CATEGORY[cat] * tvel * 1000.0 /
                                                       (DISTANCIA_CM * 10.0)));
        const int eixos = (allInvalid || rng.chance(25)) ? -1 : 2 + rng.below(3);
        std::ostringstream r;
        r << "(" << lane << "," << tvel << "," << eixos << "," << tocup << ",'p" << at << "_"
          << lane << "_" << n << ".jpg','" << utcStamp(at) << "')";
        rows.push_back(r.str());
      }
    }
  }
  for (size_t i = 0; i < rows.size(); i += 400) {
    std::string q = "insert into passagens (NR_PISTA, TVEL, NR_EIXOS, TOCUP, img_file, DATAHORA) "
                    "values ";
    for (size_t j = i; j < rows.size() && j < i + 400; ++j) q += (j > i ? "," : "") + rows[j];
    sql(q);
  }
}

struct Passage {
  int lane, tvel, eixos, tocup, consol;
  time_t at;
  std::string img;
  bool valid() const { return lane >= 1 && lane <= LANES && tvel >= 1 && tocup >= 1 && eixos >= 0; }
};

std::vector<Passage> loadPassages() {
  std::vector<Passage> v;
  for (auto &r : sqlRows("select NR_PISTA, TVEL, NR_EIXOS, TOCUP, consol, DATAHORA, img_file "
                         "from passagens"))
    v.push_back({std::atoi(r[0].c_str()), std::atoi(r[1].c_str()), std::atoi(r[2].c_str()),
                 std::atoi(r[3].c_str()), std::atoi(r[4].c_str()), utcSeconds(r[5]), r[6]});
  return v;
}

struct Figures {
  long valid = 0;        // valid passages of ended intervals
  long lost = 0;         // of them, marked or left without being counted in a record
  long twice = 0;        // counted beyond once
  long records = 0;
  // Picture lists of registered intervals: sent whole, never queued, or queued
  // without their copy (or with another content).
  long listsSent = 0, listsUnqueued = 0, listsUncopied = 0;
};

// Every invariant at a moment when the program is not running and its clock
// never went past `now`. With final, every interval before `now` must be done.
Figures verify(time_t now, bool final, const std::string &when) {
  SCOPED_TRACE(when);
  Figures fig;
  std::vector<std::string> problems;
  auto problem = [&](const std::string &s) {
    if (problems.size() < 12) problems.push_back(s);
  };

  // Registrations: one per interval, named after its start.
  std::map<time_t, std::string> registered;
  for (auto &r : sqlRows("select ARQUIVO, DATAHORA from amostras")) {
    const time_t start = utcSeconds(r[1]);
    if (r[0] != recordName(start)) problem("amostras row " + r[0] + " dated " + r[1]);
    if (registered.count(start)) {
      problem("interval " + r[1] + " registered twice");
      fig.twice += 1;
    }
    registered[start] = r[0];
  }
  fig.records = static_cast<long>(registered.size());

  // Expected counts of every interval, from the valid passages.
  std::map<time_t, ModelLane[LANES]> expected;
  std::set<time_t> unmarked;
  std::map<time_t, std::vector<std::string>> pictures;
  for (const Passage &p : loadPassages()) {
    const time_t start = intervalStart(p.at);
    const bool ended = start + PERIOD - 1 < now;
    if (p.consol == 1 && !ended)
      problem("passage of " + utcStamp(p.at) + " marked before its interval ended");
    if (!p.valid()) continue;
    const int i = p.lane - 1;
    expected[start][i].add(p.tvel, p.tocup);
    if (p.consol == 0) unmarked.insert(start);
    if (CAMERAS[i]) pictures[start].push_back("\"" + p.img + "\"");
    if (ended && final) fig.valid += 1;
    if (p.consol == 1 && !registered.count(start)) {
      problem("passage of " + utcStamp(p.at) + " marked but its interval is not registered");
      fig.lost += 1;
    }
    if (final && ended && p.consol == 0) {
      problem("passage of " + utcStamp(p.at) + " left unconsolidated");
      fig.lost += 1;
    }
  }

  // Every registered record: complete, and counting exactly its interval's passages.
  for (auto &[start, name] : registered) {
    if (unmarked.count(start) && final)
      problem("registered interval " + utcStamp(start) + " has unmarked passages");
    Record r;
    std::string why;
    if (!parseRecord(readFile(CONS + name), r, why)) {
      problem("record " + name + " incomplete: " + why);
      fig.lost += 1;
      continue;
    }
    struct tm tm;
    gmtime_r(&start, &tm);
    if (r.msg != 1 || r.id != ID_VK || r.day != unsigned(tm.tm_mday) ||
        r.month != unsigned(tm.tm_mon + 1) || r.year != unsigned(tm.tm_year % 100) ||
        r.hour != unsigned(tm.tm_hour) || r.min != unsigned(tm.tm_min) || r.sec != 0 ||
        r.period != PERIOD_MIN)
      problem("record " + name + " has a wrong header");
    if (r.lanes.size() != LANES) {
      problem("record " + name + " has " + std::to_string(r.lanes.size()) + " lanes");
      continue;
    }
    for (int i = 0; i < LANES; ++i) {
      const RecordLane &got = r.lanes[i];
      const ModelLane &want = expected.count(start) ? expected[start][i] : ModelLane();
      for (int k = 0; k < 10; ++k) {
        fig.lost += std::max(0, want.cat[k] - got.cat[k]);
        fig.twice += std::max(0, got.cat[k] - want.cat[k]);
        if (got.cat[k] != want.cat[k] || got.cls[k] != want.cls[k])
          problem("record " + name + " lane " + std::to_string(i + 1) + " counts differ");
      }
      // Means are single-precision sums cut toward zero: one unit of leeway.
      if (std::abs(got.vm - std::floor(want.meanSpeed())) > 1 ||
          std::abs(got.cm - std::floor(want.meanLength())) > 1 || got.gap != want.n / PERIOD_MIN ||
          got.zero != 0)
        problem("record " + name + " lane " + std::to_string(i + 1) + " means differ");
    }
  }

  // No record file that no row registers, once the program has caught up.
  if (final) {
    if (DIR *d = opendir(CONS.c_str())) {
      while (dirent *e = readdir(d)) {
        const std::string n = e->d_name;
        if (n.size() == 16 && n.compare(12, 4, ".txt") == 0 &&
            n.find_first_not_of("0123456789") == 12) {
          bool known = false;
          for (auto &kv : registered) known = known || kv.second == n;
          if (!known) problem("record file " + n + " is not registered");
        }
      }
      closedir(d);
    }
    if (sqlInt("select count(*) - count(distinct name) from FTPfiles") != 0)
      problem("a picture list queued twice");
    std::set<std::string> queued;
    for (auto &r : sqlRows("select name from FTPfiles")) queued.insert(r[0]);
    for (auto &[start, name] : registered) {
      const std::string copy = "sndpct_" + name;
      if (!queued.count(copy)) {
        fig.listsUnqueued += !pictures[start].empty();
        continue;
      }
      std::vector<std::string> lines;
      std::istringstream list(readFile(FTP + copy));
      for (std::string line; std::getline(list, line);) lines.push_back(line);
      std::vector<std::string> want = pictures[start];
      std::sort(lines.begin(), lines.end());
      std::sort(want.begin(), want.end());
      if (lines == want)
        fig.listsSent += 1;
      else
        fig.listsUncopied += 1;
    }
  }

  for (auto &s : problems) ADD_FAILURE() << s;
  return fig;
}

// An empty database and directories with the counter's configuration: every
// lane, cameras on most of them when asked.
void freshCounter(bool cameras = false) {
  resetDb();
  freshDirs();
  Config c;
  c.pistas = LANES;
  c.periodo = PERIOD_MIN;
  c.idvk = ID_VK;
  if (cameras) {
    c.campres = 1;
    c.cameras = CAMERAS;
  }
  loadConfig(c);
}

// The scene: a configuration with every lane and cameras on most of them, a
// backlog of `days` days ending at `now`, live traffic for some hours after it,
// and a few passages far in the future that must stay untouched.
void setScene(Rng &rng, time_t now, int days) {
  freshCounter(true);
  const time_t from = intervalStart(now) - days * 86400 - 2 * PERIOD;
  addTraffic(rng, from, from + PERIOD);
  // One interval whose every row fails the validity test.
  addTraffic(rng, from + PERIOD, from + 2 * PERIOD, true);
  addTraffic(rng, from + 2 * PERIOD, now + 12 * 3600);
  addTraffic(rng, now + 30 * 86400, now + 30 * 86400 + PERIOD);
}

const time_t FUTURE_GAP = 20 * 86400;

// The last run: the detectors' traffic still to come is replaced by two more
// hours of it (the program never saw any of it), then the program runs until
// every passage up to then is consolidated.
Figures finish(Rng &rng, time_t &clock, const std::string &what) {
  EXPECT_EQ(sqlInt("select count(*) from passagens where consol=1 and DATAHORA>='" +
                   utcStamp(clock) + "'"),
            0);
  const time_t future = clock + FUTURE_GAP;
  sql("delete from passagens where DATAHORA>='" + utcStamp(clock) + "' and DATAHORA<'" +
      utcStamp(future) + "'");
  addTraffic(rng, clock + 60, clock + 2 * 3600);
  Program p(utcStamp(clock), SPEED);
  const std::string left = "select count(*) from passagens where consol=0 and DATAHORA<'" +
                           utcStamp(future) + "'";
  bool done = false;
  while (p.running() && p.seconds() < 90 && !done) {
    p.waitFor("\x01", 0.1); // reads its output meanwhile, so that it never blocks on it
    done = sqlInt(left) == 0;
  }
  p.kill();
  EXPECT_TRUE(done) << "still unconsolidated after " << p.seconds() << " s: " << sqlInt(left)
                    << "\n" << p.out().substr(p.out().size() > 3000 ? p.out().size() - 3000 : 0);
  EXPECT_EQ(p.signal(), SIGKILL) << p.err();
  clock = p.fakeNow();
  const Figures fig = verify(clock, true, what);
  EXPECT_EQ(sqlInt("select count(*) from passagens where consol=1 and DATAHORA>='" +
                   utcStamp(future) + "'"),
            0);
  return fig;
}

// Where a run is stopped: right after one of these messages (its n-th
// occurrence, plus up to two milliseconds), or after a random delay.
const char *const MARKERS[] = {
    "Preparando para gravar arquivo",        // record file about to be written
    "Bytes a enviar",                        // file written, not yet registered
    "Gravando registro para envio",          // registered, list not yet queued
    "Transferindo arquivo para envio",       // list queued, not yet copied
    "Preparando para marcar passagens",      // not yet marked
    "Query-> ",                              // counting
    "Viduzevazndo passagens anteriores",     // looking for the oldest passage
    "Limpando erros",                        // start-up purge
};

} // namespace

TEST(Reliability, KilledAtAnyMomentNothingLostNothingCountedTwice) {
  Rng rng(seedFor(1));
  time_t clock = utcSeconds("2025-03-01 10:07:00"); // backlog across a month end
  setScene(rng, clock, 2);

  const int KILLS = 36;
  int insidePublication = 0;
  for (int k = 0; k < KILLS; ++k) {
    Program p(utcStamp(clock), SPEED, true);
    const int kind = rng.below(10);
    std::string how;
    if (kind < 3) {
      const int ms = rng.below(200);
      how = "after " + std::to_string(ms) + " ms";
      p.waitFor("\x01", ms / 1000.0);
    } else {
      const int m = kind < 8 ? rng.below(5) : 5 + rng.below(3);
      const int n = m == 7 ? 1 : 1 + rng.below(3);
      const int us = rng.chance(2) ? 0 : rng.below(2000);
      how = std::string("at \"") + MARKERS[m] + "\" #" + std::to_string(n) + " +" +
            std::to_string(us) + " us";
      p.waitFor(MARKERS[m], 3, n);
      if (us) usleep(us);
    }
    ASSERT_TRUE(p.running()) << "the program ended by itself (" << how << "): status "
                             << p.status() << "\n" << p.err();
    p.kill();
    // Inside a publication: its first message is out, its last one is not.
    const std::string &out = p.out();
    const size_t began = out.rfind("Preparando para gravar arquivo");
    if (began != std::string::npos && out.find("... pronto!", began) == std::string::npos)
      ++insidePublication;
    clock = p.fakeNow() + 1;
    verify(clock, false, "kill " + std::to_string(k + 1) + " " + how);
    if (HasFailure()) {
      std::printf("%s\n", out.substr(out.size() > 4000 ? out.size() - 4000 : 0).c_str());
      return;
    }
  }
  const Figures fig = finish(rng, clock, "after the last kill");
  std::printf("[ figures  ] kills survived: %d (%d inside a publication); records: %ld; valid "
              "passages of ended intervals: %ld; lost: %ld; counted twice: %ld; picture lists "
              "sent: %ld, never queued: %ld, queued without their copy: %ld\n",
              KILLS, insidePublication, fig.records, fig.valid, fig.lost, fig.twice,
              fig.listsSent, fig.listsUnqueued, fig.listsUncopied);
  EXPECT_GE(insidePublication, 5);
  EXPECT_EQ(fig.lost, 0);
  EXPECT_EQ(fig.twice, 0);
  EXPECT_EQ(fig.listsUnqueued, 0);
  EXPECT_EQ(fig.listsUncopied, 0);
}

namespace {

void server(const char *what) {
  const std::string cmd =
      std::string(VKR_DB_SCRIPT_PATH) + " " + what + " '" + PrivateServer::dir() + "' >/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

// The program loses its server at the moment `ready` describes: it must say
// what the server said and end with status 1; then both come back.
void loseDatabase(time_t &clock, const std::string &ready, int times, const std::string &when) {
  SCOPED_TRACE(when);
  Program p(utcStamp(clock), SPEED, true);
  ASSERT_TRUE(p.waitFor(ready, 20, times)) << p.out();
  server("stop");
  const bool ended = p.waitExit(20);
  p.kill();
  clock = p.fakeNow() + 1;
  server("start");
  ASSERT_TRUE(ended) << "still running without its database";
  EXPECT_TRUE(p.exited());
  EXPECT_EQ(p.status(), 1);
  // The server's (or client library's) own text comes first.
  const std::string first = p.err().substr(0, p.err().find('\n'));
  std::printf("[ db lost  ] %s: exit %d, \"%s\"\n", when.c_str(), p.status(), first.c_str());
  EXPECT_TRUE(first.find("server") != std::string::npos ||
              first.find("Server") != std::string::npos ||
              first.find("onnection") != std::string::npos)
      << p.err();
  verify(clock, false, when);
}

} // namespace

TEST(Reliability, DatabaseLostMidBacklogAndWhileWaiting) {
  Rng rng(seedFor(2));
  time_t clock = utcSeconds("2025-12-30 21:03:00"); // backlog across a year end
  setScene(rng, clock, 3);
  const long backlog = sqlInt("select count(*) from passagens where consol=0 and DATAHORA<'" +
                              utcStamp(clock) + "'");

  int losses = 0;
  // Unconsolidated passages of intervals that have ended.
  auto pending = [&] {
    return sqlInt("select count(*) from passagens where consol=0 and DATAHORA<'" +
                  utcStamp(intervalStart(clock)) + "'");
  };
  auto marked = [] { return sqlInt("select count(*) from passagens where consol=1"); };
  for (int i = 0; i < 3; ++i) {
    const long before = marked();
    loseDatabase(clock, "Viduzevazcao OK", 1 + rng.below(8), "mid-backlog " + std::to_string(i));
    if (HasFailure()) return;
    EXPECT_GT(marked(), before) << "no progress";
    EXPECT_GT(pending(), 0) << "the backlog was over before the server stopped";
    ++losses;
  }
  for (int i = 0; i < 2; ++i) {
    loseDatabase(clock, "Sem dados!!!", 1 + i, "waiting " + std::to_string(i));
    if (HasFailure()) return;
    ++losses;
  }
  const Figures fig = finish(rng, clock, "after the last loss");
  std::printf("[ figures  ] database losses survived: %d (backlog of %ld passages); records: "
              "%ld; valid passages of ended intervals: %ld; lost: %ld; counted twice: %ld\n",
              losses, backlog, fig.records, fig.valid, fig.lost, fig.twice);
  EXPECT_EQ(fig.lost, 0);
  EXPECT_EQ(fig.twice, 0);
}

// The server ends the program's connection while it is reading an interval's
// passages (an administrator's KILL, a server time-out): the rows it got are
// not the interval, so nothing of it may be published or marked.
TEST(Reliability, ConnectionCutWhileReadingAnIntervalLosesNothing) {
  Rng rng(seedFor(3));
  freshCounter();
  // A busy interval, far more rows than the socket buffers hold, then a quiet one.
  const time_t busy = utcSeconds("2025-03-01 09:00:00");
  for (int i = 0; i < 8; ++i) addTraffic(rng, busy, busy + PERIOD);
  while (sqlInt("select count(*) from passagens") < 20000)
    sql("insert into passagens (NR_PISTA, TVEL, NR_EIXOS, TOCUP, img_file, DATAHORA) select "
        "NR_PISTA, TVEL, NR_EIXOS, TOCUP, img_file, DATAHORA from passagens");
  addTraffic(rng, busy + PERIOD, busy + 2 * PERIOD);
  const long rows = sqlInt("select count(*) from passagens where DATAHORA<'" +
                           utcStamp(busy + PERIOD) + "'");
  ASSERT_GT(rows, 20000);

  time_t clock = utcSeconds("2025-03-01 10:07:00");
  {
    Program p(utcStamp(clock), SPEED, true);
    ASSERT_TRUE(p.waitFor("\nDados:", 20)) << p.out();
    const long id = sqlInt("select id from information_schema.processlist where info like "
                           "'select NR_PISTA, TVEL%'");
    ASSERT_GT(id, 0) << "the interval's statement has already been answered";
    sql("kill query " + std::to_string(id));
    const bool ended = p.waitExit(20);
    p.kill();
    clock = p.fakeNow() + 1;
    EXPECT_TRUE(ended) << "went on with part of an interval";
    EXPECT_EQ(p.status(), 1);
    EXPECT_NE(p.err().find("interrupted"), std::string::npos) << p.err();
    std::printf("[ cut      ] %zu of %ld passage lines read: \"%s\"\n",
                static_cast<size_t>(countOf(p.out(), "[Pista ")), rows,
                p.err().substr(0, p.err().find('\n')).c_str());
  }
  verify(clock, false, "after the cut");
  EXPECT_EQ(sqlInt("select count(*) from passagens where consol=1"), 0);
  const Figures fig = finish(rng, clock, "after the cut");
  EXPECT_EQ(fig.lost, 0);
  EXPECT_EQ(fig.twice, 0);
}

// The server's id of the program's statement that matches `like` once it is
// running, or 0 when the program ends or 10 s pass first.
long runningStatement(Program &p, const std::string &like) {
  long id = 0;
  for (int i = 0; i < 2000 && !id && p.running(); ++i) {
    p.waitFor("\x01", 0.005);
    id = sqlInt("select id from information_schema.processlist where info like '" + like + "'");
  }
  return id;
}

// The duplicate check of an interval that is already registered is cut while
// its row is on the way: the name must not be taken as free, or the published
// file would be overwritten and the interval registered a second time.
TEST(Reliability, DuplicateCheckCutIsNotTakenForAFreeName) {
  Rng rng(seedFor(4));
  freshCounter();
  const time_t start = utcSeconds("2025-03-01 09:00:00");
  while (sqlInt("select count(*) from passagens where NR_EIXOS>=0") == 0)
    addTraffic(rng, start, start + PERIOD);
  time_t clock = start + 2 * PERIOD;
  const std::string name = recordName(start);
  {
    Program p(utcStamp(clock), SPEED);
    ASSERT_TRUE(p.waitFor("Sem dados!!!", 20)) << p.out();
    p.kill();
    clock = p.fakeNow() + 1;
  }
  // As a run stopped between registering the interval and marking it leaves it.
  sql("update passagens set consol=0");
  const std::string published = readFile(CONS + name);
  ASSERT_NE(published, "<missing>");

  // A server slow to send the row, so that the test can cut the statement.
  sql("rename table amostras to amostras_t;"
      "create view amostras as select * from amostras_t where sleep(2) = 0");
  {
    Program p(utcStamp(clock), SPEED, true);
    const long id = runningStatement(p, "select * from amostras where%");
    if (id) sql("kill query " + std::to_string(id));
    const bool ended = p.waitExit(20);
    p.kill();
    clock = p.fakeNow() + 1;
    sql("drop view amostras; rename table amostras_t to amostras");
    ASSERT_GT(id, 0) << p.out();
    EXPECT_TRUE(ended) << "went on after its check was cut";
    EXPECT_EQ(p.status(), 1);
    EXPECT_NE(p.err().find("interrupted\nsqlquery SELECT Amostras: "), std::string::npos)
        << p.err();
    EXPECT_EQ(countOf(p.out(), "Preparando para gravar arquivo"), 0);
  }
  EXPECT_EQ(readFile(CONS + name), published);
  EXPECT_EQ(sqlInt("select count(*) from amostras"), 1);
  const Figures fig = finish(rng, clock, "after the cut check");
  EXPECT_EQ(fig.lost, 0);
  EXPECT_EQ(fig.twice, 0);
}

// The category table is cut while its rows are on the way: the program must not
// go on with part of a table (passages in the wrong category), nor take it for
// an empty one.
TEST(Reliability, ConfigurationCutOnItsWayEndsTheProgram) {
  Rng rng(seedFor(5));
  freshCounter();
  const time_t start = utcSeconds("2025-03-01 09:00:00");
  addTraffic(rng, start, start + PERIOD);
  sql("rename table categorias to categorias_t;"
      "create view categorias as select * from categorias_t where sleep(0.2) = 0");
  Program p(utcStamp(start + 2 * PERIOD), SPEED, true);
  const long id = runningStatement(p, "select categorias.COMPR_MIN%");
  if (id) {
    p.waitFor("\x01", 0.5); // a few rows have come
    sql("kill query " + std::to_string(id));
  }
  const bool ended = p.waitExit(20);
  p.kill();
  sql("drop view categorias; rename table categorias_t to categorias");
  ASSERT_GT(id, 0) << p.out();
  EXPECT_TRUE(ended) << "went on with part of its category table";
  EXPECT_EQ(p.status(), 1) << p.out();
  EXPECT_NE(p.err().find("interrupted"), std::string::npos) << p.err();
  EXPECT_EQ(sqlInt("select count(*) from passagens where consol=1"), 0);
}

// A kill while the server holds the interval's amostras or FTPfiles insert (a
// trigger sleeps in it): the server completes the insert, the program never
// learns of it. Once it has run again, the interval's picture list is queued
// once and copied whole, and nothing is counted twice.
TEST(Reliability, PictureListOfAPublicationCutByAKillIsQueuedOnRestart) {
  const std::string queued = "\nGravando registro para envio de imagens...pronto!!";
  const std::string copied = "\nGravando arquivo para envio das imagens...pronto!!!"
                             "\nTransferindo arquivo para envio das imagens...pronto!!!";
  struct {
    const char *table;
    std::string recovery; // between the refusal and the marking
  } cases[] = {
      {"amostras", queued + copied},
      {"FTPfiles", copied},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.table);
    Rng rng(seedFor(6));
    freshCounter(true);
    const time_t start = utcSeconds("2025-03-01 09:00:00");
    while (sqlInt("select count(*) from passagens where NR_EIXOS>=0") == 0)
      addTraffic(rng, start, start + PERIOD);
    const std::string table = c.table;
    sql("create trigger pause before insert on " + table +
        " for each row set @vkr_pause = sleep(2)");
    time_t clock = start + 2 * PERIOD;
    {
      Program p(utcStamp(clock), SPEED, true);
      // While a trigger runs, the server shows its statement.
      const long id = runningStatement(p, "set @vkr_pause%");
      p.kill();
      clock = p.fakeNow() + 1;
      ASSERT_GT(id, 0) << p.out();
    }
    for (int i = 0; i < 600 && sqlInt("select count(*) from " + table) == 0; ++i) usleep(50000);
    sql("drop trigger pause");
    ASSERT_EQ(sqlInt("select count(*) from " + table), 1) << "the insert did not complete";
    ASSERT_EQ(sqlInt("select count(*) from passagens where consol=1"), 0);

    Program p(utcStamp(clock), SPEED, true);
    const bool waiting = p.waitFor("Sem dados!!!", 60);
    p.kill();
    clock = p.fakeNow() + 1;
    ASSERT_TRUE(waiting) << p.out();
    const std::string name = recordName(start);
    EXPECT_NE(p.out().find("\n\nImpossivel gravar arquivo " + name +
                           " como amostra. O mesmo ja existe!!!" + c.recovery +
                           "\n\nAmostra " + name + " ja registrada: "),
              std::string::npos)
        << p.out();
    const Figures fig = verify(clock, true, "after the restart");
    EXPECT_EQ(fig.listsSent, 1);
    EXPECT_EQ(fig.listsUnqueued + fig.listsUncopied + fig.lost + fig.twice, 0);
  }
}

// The backlog's oldest-passage statement is cut while its row is on the way (a
// view makes the server slow to send it): that is no proof that there is no
// backlog, so the program ends as for any cut result.
TEST(Reliability, BacklogSearchCutEndsTheProgram) {
  freshCounter();
  addPassagem(1, 100, 2, 150, "", "2025-03-01 09:05:00");
  sql("rename table passagens to passagens_t;"
      "create view passagens as select * from passagens_t where sleep(2) = 0");
  Program p("2025-03-01 10:07:00", SPEED, true);
  const long id = runningStatement(p, "select DATAHORA from passagens%");
  if (id) sql("kill query " + std::to_string(id));
  const bool ended = p.waitExit(20);
  p.kill();
  sql("drop view passagens; rename table passagens_t to passagens");
  ASSERT_GT(id, 0) << p.out() << p.err();
  EXPECT_TRUE(ended) << "took a cut search for no backlog:\n" << p.out();
  EXPECT_EQ(p.status(), 1);
  EXPECT_NE(p.err().find("interrupted"), std::string::npos) << p.err();
  EXPECT_EQ(countOf(p.out(), "Sem dados"), 0);
}

// Hidden files left in a directory (temporary files).
std::string hiddenFiles(const std::string &dir) {
  std::string names;
  if (DIR *d = opendir(dir.c_str())) {
    while (dirent *e = readdir(d)) {
      const std::string n = e->d_name;
      if (n[0] == '.' && n != "." && n != "..") names += n + " ";
    }
    closedir(d);
  }
  return names;
}

// The picture list copy is killed half written, or meets a full transfer
// directory: no copy ever appears under its name half written, the interval's
// passages wait unmarked, and once the program runs again, or space returns,
// the copy arrives whole, once, with one FTPfiles row and one record.
TEST(Reliability, PictureListCopyKilledOrOnAFullDiskArrivesOnceWhole) {
  const std::string full = std::string(VKR_TEST_TMP) + "/transfer-dir-full";
  struct {
    const char *name;
    std::vector<std::string> env; // of the first run
    const char *fault;            // the first run's output when the copy fails, or nullptr
  } cases[] = {
      {"killed while writing the copy",
       {std::string("LD_PRELOAD=") + writeShimLibrary(), "VKR_SHIM_DIR=" + FTP, "VKR_SHIM_STOP=1"},
       nullptr},
      {"transfer directory full, then space freed",
       {std::string("LD_PRELOAD=") + writeShimLibrary(), "VKR_SHIM_DIR=" + FTP,
        "VKR_SHIM_FULL_WHILE=" + full},
       ": No space left on device! Passagens mantidas para nova tentativa!"},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    Rng rng(seedFor(7));
    freshCounter(true);
    const time_t start = utcSeconds("2025-03-01 09:00:00");
    while (sqlInt("select count(*) from passagens where NR_EIXOS>=0 and DATAHORA<'" +
                  utcStamp(start + PERIOD) + "'") == 0)
      addTraffic(rng, start, start + PERIOD);
    // The detectors go on counting, so that waiting mode publishes again.
    addTraffic(rng, start + 2 * PERIOD, start + 12 * PERIOD);
    ASSERT_EQ(std::system(("mkdir -p " VKR_TEST_TMP " && touch '" + full + "'").c_str()), 0);
    const std::string copy = "sndpct_" + recordName(start);
    time_t clock = start + 2 * PERIOD;
    Program p(utcStamp(clock), SPEED, true, c.env);
    if (!c.fault) {
      ASSERT_TRUE(p.waitStopped(30)) << p.out();
      EXPECT_EQ(readFile(FTP + copy), "<missing>");
      EXPECT_EQ(hiddenFiles(FTP), "." + copy + ".tmp ") << "the half-written copy";
      p.kill();
      clock = p.fakeNow() + 1;
    } else {
      ASSERT_TRUE(p.waitFor("Falha na consolidacao!", 30)) << p.out();
      EXPECT_NE(p.out().find("Erro!!! Impossivel gravar " + FTP + "." + copy + ".tmp" + c.fault),
                std::string::npos)
          << p.out();
      EXPECT_EQ(readFile(FTP + copy), "<missing>");
      EXPECT_EQ(hiddenFiles(FTP), "");
      std::remove(full.c_str());
    }
    EXPECT_EQ(sqlInt("select count(*) from passagens where consol=1 and DATAHORA<'" +
                     utcStamp(start + PERIOD) + "'"),
              0);
    EXPECT_EQ(sqlInt("select count(*) from FTPfiles"), 1);
    std::remove(full.c_str());

    // On: a restart after the kill; the same run once space is back.
    std::unique_ptr<Program> again;
    if (!c.fault) again.reset(new Program(utcStamp(clock), SPEED, true));
    Program &q = c.fault ? p : *again;
    const bool delivered = q.waitFor("Amostra " + recordName(start) + " ja registrada", 60);
    const bool waiting = delivered && q.waitFor("Sem dados!!!", 60, countOf(q.out(), "Sem dados!!!") + 1);
    q.kill();
    clock = q.fakeNow() + 1;
    ASSERT_TRUE(delivered && waiting) << q.out();
    EXPECT_EQ(hiddenFiles(FTP), "");
    const Figures fig = verify(clock, true, "after the copy arrived");
    EXPECT_GE(fig.listsSent, 1);
    EXPECT_EQ(fig.listsUnqueued + fig.listsUncopied + fig.lost + fig.twice, 0);
  }
}
