// Shared between the status tool's own files only.
#pragma once

#include "cycle/config.h"
#include "cycle/state.h"
#include "db/db.h"
#include "status/threshold.h"

#include <climits>
#include <ctime>
#include <string>
#include <vector>

// Thresholds of the problems, all changeable by option. A range alerts where
// the plugin guidelines say (a plain number: above it, or below it for a figure
// that warns when it falls).
struct Limites {
  Limiar atrasoAviso;                       // minutes of lag for a warning...
  bool atrasoAvisoDado = false;             // ...unless given: above 2 periods + 1
  Limiar atrasoCritico = limiarAte(60);     // minutes of lag for a critical state
  Limiar registroAviso = limiarAte(60);     // minutes a record may wait for its sender
  Limiar listaAviso = limiarAte(60);        // minutes a picture list may wait for its sender
  int silencioMin = 120;                    // minutes without a passage that make a lane silent...
  int silencioOutras = 50;                  // ...while the other lanes together counted this many
  Limiar discoAviso = limiarDesde(10);      // free disk, percent
};

enum Gravidade { AVISO = 1, CRITICO = 2 };
enum Secao { S_CONFIG, S_PENDENCIAS, S_REGISTROS, S_LISTAS, S_PISTAS, S_ARQUIVOS };

struct Problema {
  Gravidade gravidade;
  Secao secao;
  std::string texto;
};

struct Registro {
  std::string arquivo, datahora;
  int enviado;
};

// Everything the report and the check show, read once.
// The configuration as the program reads it (the readers fill the process-wide
// state), then the rest.
struct Fatos : LeituraConfig {
  char agora[32];
  time_t agoraT;

  // The program: -1 not checked, 0 stopped, 1 running; and how that was seen.
  int programa = -1;
  std::string programaComo;

  // Backlog.
  long long pendentes;
  std::string maisAntiga, maisRecente;
  long long intervalosVencidos;
  std::string antigaVencida; // oldest unconsolidated passage of an ended interval
  long long atrasoS;         // clock minus that passage, s; 0 without one
  long long invalidas;       // passages the start-up purge would remove

  // Records.
  std::string ultimoIntervalo; // start of the newest interval in amostras
  std::vector<Registro> ultimos;
  long long naoEnviados;
  std::string naoEnviadoArquivo, naoEnviadoAntigo; // the longest waiting: name, interval start
  long long registroIdadeS;                        // how long it has waited, s

  // Picture lists.
  long long listasFila;
  std::string listaNome, listaAntiga; // the longest waiting: copy name, interval start
  long long listaIdadeS;
  std::vector<std::string> copiasFaltando;
  long long copiasFaltandoN;

  // Lanes, indexed by lane - 1.
  long long pista1h[MAX_PISTAS], pista24h[MAX_PISTAS], pistaSilencio[MAX_PISTAS];

  // Files. A directory this user may not read leaves its files unjudged.
  bool consLegivel, ftpLegivel;
  bool arquivosLidos;
  long long semArquivo, semArquivoNaoEnviados;
  std::vector<std::string> semArquivoNomes;
  long long semLinha;
  std::vector<std::string> semLinhaNomes;
  bool discoLido;
  double discoLivrePct;
  std::string discoErro;
};

// Sends stmt on a connection of its own and hands every row to each(row).
// Returns the number of rows. A database failure ends the process through the
// failure hook.
template <class F> long long consulta(const char *stmt, F each) {
  static const DbOp LEITURA = {nullptr, nullptr, false};
  DbSession s(LEITURA);
  return s.fetchRows(stmt, INT_MAX, [&](int, MYSQL_ROW row) { each(row); });
}

// Reads every fact; the file checks (a directory listing and a stat per
// record) only when arquivos.
void leFatos(Fatos &f, const Limites &lim, bool arquivos);
// Every problem the facts show, worst first.
std::vector<Problema> problemas(const Fatos &f, const Limites &lim);

// Whether the program runs: its unit's state where systemd runs (and knows the
// unit), else a process of the program installed beside this tool.
void leExecucao(Fatos &f);

void imprimeRelatorio(const Fatos &f, const Limites &lim);
int imprimeVerificacao(const Fatos &f, const Limites &lim);
int auditoria(const char *dia);

// The Prometheus mode: abrePrometheus creates the temporary file beside
// arquivo (nullptr: standard output), false when it cannot; prometheus writes
// the metrics and puts the file in place; prometheusSemBanco does so with
// vkr_up 0 alone. Both return the exit status: 0 written, 2 not.
bool abrePrometheus(const char *arquivo);
int prometheus(const Fatos &f, const Limites &lim);
int prometheusSemBanco();

// Timestamp text of a local time, and back (-1 when not a timestamp).
std::string textoHora(time_t t);
time_t horaDe(const std::string &texto);
// "12 min", "2 h 05 min", "3 d 04 h".
std::string duracao(long long segundos);
// The lag range of a warning, in minutes.
Limiar limiarAtrasoAviso(const Limites &lim);
