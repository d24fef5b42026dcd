// bench/run.sh waiting-day: the status tool's memory on a day whose passages
// all wait.
#include "bench.h"

#include <cstdio>
#include <cstdlib>

namespace bench {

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

} // namespace bench
