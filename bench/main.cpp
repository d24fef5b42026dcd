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
#include "bench.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char **argv) {
  using namespace bench;
  const std::string mode = argc >= 2 ? argv[1] : "";
  // The modes on the history's servers, which they start under DIR.
  const struct {
    const char *name;
    int (*run)(const std::string &root);
  } onHistory[] = {{"history", history}, {"livro", livro}, {"ano", ano}};
  for (const auto &m : onHistory)
    if (argc >= 4 && mode == m.name) {
      const std::string root = argv[2];
      setvbuf(stdout, nullptr, _IOLBF, 0);
      useServerScript(argv[3]);
      setenv("TZ", "UTC", 1);
      shell("mkdir -p '" + root + "' " VKR_CONS_DIR " " VKR_FTP_DIR);
      return m.run(root);
    }
  // The others, on the server run.sh started.
  if (const char *socket = std::getenv("MYSQL_UNIX_PORT")) useServer(socket);
  if (argc >= 3 && mode == "one") return childOne(argv[2]);
  if (mode == "all") return consolidation(argv[0]);
  if (mode == "status") return statusOnly();
  if (argc >= 3 && mode == "row") return oneRow(argv[0], argv[2]);
  if (mode == "waiting-day") return waitingDay();
  if (mode == "waiting") {
    waiting();
    return 0;
  }
  std::fprintf(stderr, "usage: vkr_bench all\n");
  return 2;
}
