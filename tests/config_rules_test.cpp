// One rule book: for every configuration problem, the program and the status
// check agree. The check is CRITICAL exactly when the program refuses every
// pass or ends, a WARNING when it goes on mishandling the configuration, and OK
// on a clean one.
#include "program.h"
#include "testdb.h"

#include <gtest/gtest.h>

#include <string>

VKR_USES_DATABASE();

namespace {

enum Outcome { GOES_ON, MISHANDLES, REFUSES, ENDS };
const char *const NAMES[] = {"goes on", "goes on mishandling it", "refuses every pass", "ends"};

// What the program did in its first pass.
Outcome whatItDid(const ::Run &r) {
  if (r.exited && r.status == 0) return ENDS;
  if (r.out.find("mpossivel realizar consolidacoes!!!") != std::string::npos ||
      r.out.find("mpossível realizar consolidacoes!!!") != std::string::npos)
    return REFUSES;
  return GOES_ON;
}

} // namespace

TEST(ConfigRules, ProgramAndStatusCheckAgreeOnEveryConfiguration) {
  struct {
    const char *name;
    const char *sql; // applied to the clean configuration
    Outcome program;
  } cases[] = {
      {"clean", "", GOES_ON},
      {"negative camera flag: no cameras", "update configs set campres=-1", GOES_ON},
      // Refusals.
      {"period zero", "update tempos set TEMPO_AMOSTRA=0", REFUSES},
      {"period of 7 min", "update tempos set TEMPO_AMOSTRA=7", REFUSES},
      {"period above an hour", "update tempos set TEMPO_AMOSTRA=90", REFUSES},
      {"negative period", "update tempos set TEMPO_AMOSTRA=-5", REFUSES},
      {"no lanes", "update configs set NR_PISTAS=0", REFUSES},
      {"negative lanes", "update configs set NR_PISTAS=-2", REFUSES},
      // Ends.
      {"no tempos row", "delete from tempos", ENDS},
      {"no faixas row", "delete from faixas", ENDS},
      {"no categorias row", "delete from categorias", ENDS},
      {"no configs row", "delete from configs", ENDS},
      // Mishandled.
      {"9 lanes", "update configs set NR_PISTAS=9", MISHANDLES},
      {"no rede row", "delete from rede", MISHANDLES},
      {"lane without a faixas row", "delete from faixas where ID > 1", MISHANDLES},
      {"spacing zero", "update faixas set DISTANCIA=0 where ID=2", MISHANDLES},
      {"9 categories", "delete from categorias where ID=10", MISHANDLES},
      {"overlapping categories", "update categorias set COMPR_MAX=300 where ID=1", MISHANDLES},
      {"factor beyond 100 %", "update configs set fator_60_80=150", MISHANDLES},
      {"no configs row with ID 1", "update configs set ID=2", MISHANDLES},
      {"cameras with fewer IPcam rows than lanes", "update configs set campres=1", MISHANDLES},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    freshDirs();
    loadConfig(Config{});
    if (*c.sql) sql(c.sql);
    const ::Run p = runProgram("2025-03-14 10:20:00", 100, 1.5);
    const Outcome did = whatItDid(p);
    const ::Run s = runStatusTool("2025-03-14 10:20:00", {"--check"});
    const int expected = c.program == GOES_ON ? 0 : c.program == MISHANDLES ? 1 : 2;
    EXPECT_EQ(NAMES[did], NAMES[c.program == MISHANDLES ? GOES_ON : c.program]) << p.out;
    EXPECT_EQ(s.status, expected) << s.out;
    // The rule itself: CRITICAL exactly when the program refuses or ends.
    EXPECT_EQ(s.status == 2, did == REFUSES || did == ENDS) << s.out;
  }
}
