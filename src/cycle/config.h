// The program's configuration rules: how it reads its configuration and what it
// does with each problem the configuration can hold. The program and the status
// tool both call these, so the monitoring check cannot disagree with the program.
#pragma once

#include "cycle/text.h"
#include "engine/engine.h"

#include <string>
#include <vector>

// Lanes the program uses for a configs.NR_PISTAS value: the counter has MAX_PISTAS.
int pistasUsadas(int lidas);
// IP cameras count as present only above 0.
bool camerasPresentes(int campres);

// Refusals: every pass idles with its message, and nothing is consolidated or
// marked until a restart with a corrected configuration.
enum Recusa { RECUSA_NENHUMA, RECUSA_PERIODO_ZERO, RECUSA_PERIODO, RECUSA_PISTAS };
// A sample period the intervals cannot be built on: zero, or not one of periodosSuportados().
Recusa recusaPeriodo(int T);
// A lane count the program cannot count with.
bool recusaPistas(int pistas);
// The refusal of the configuration in TimeAmostra and nr_pistas, period first.
Recusa recusaConfiguracao();

// An empty configuration table ends the program with status 0.
enum Fim { FIM_NENHUM, FIM_TEMPOS, FIM_FAIXAS, FIM_CATEGORIAS };
// Start-up's sample period into TimeAmostra: FIM_TEMPOS when tempos has no row.
Fim lePeriodo(int *linhas = nullptr);
// A pass's lane table: FIM_FAIXAS when it has no row.
Fim leFaixas(int *linhas = nullptr);
// A pass's category table, read after the lanes: FIM_CATEGORIAS when it has no row.
Fim leCategorias(int *linhas = nullptr);
// A pass's speed factors; all seven are 0 when they cannot be read. 1 when read.
int leFatores(int *linhas = nullptr);

// The configuration as the program reads it, with the rows each table gave.
struct LeituraConfig {
  int nrPistasLido; // configs.NR_PISTAS as read, before the program's limit
  int linhasConfigs, linhasRede;
  int linhasFaixas, linhasCategorias, linhasCameras, linhasTempos, linhasFatores;
};
// Reads the whole configuration into the process-wide state with the program's
// readers and rules, in its order (start-up, then one pass), without its output.
void leConfiguracao(LeituraConfig &l);

// What the program does because of a configuration problem.
enum Efeito {
  EFEITO_SEGUE,   // goes on, mishandling it (a warning for the status tool)
  EFEITO_RECUSA,  // refuses every pass
  EFEITO_TERMINA, // ends (status 0), and is started again by its service
};
struct ProblemaConfig {
  Efeito efeito;
  std::string texto;
};
// Every problem of the configuration read as l, with the counting parameters
// k and the cameras' configs.campres, in the order the report lists them.
std::vector<ProblemaConfig> problemasConfig(const LeituraConfig &l, const ParametrosContagem &k,
                                            int cameras);
// The same for the configuration just read into the process-wide state.
std::vector<ProblemaConfig> problemasConfig(const LeituraConfig &l);
// True when the program refuses every pass or ends on this configuration.
bool configuracaoRecusada(const LeituraConfig &l, const ParametrosContagem &k, int cameras);
bool configuracaoRecusada(const LeituraConfig &l);
