// bench/run.sh status, and the whole run's part on the status tool: the tool
// against the stock client running the tool's own statements.
#include "bench.h"

#include <cstdio>
#include <cstdlib>

namespace bench {

namespace {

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

} // namespace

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

} // namespace bench
