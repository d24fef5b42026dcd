// Shared between the status tool's own files only.
#pragma once

#include "cycle/state.h"
#include "db/db.h"

#include <climits>
#include <ctime>
#include <string>
#include <vector>

// Thresholds of the problems, all changeable by option.
struct Limites {
  int atrasoAviso = -1;      // minutes of lag for a warning; -1: 2 periods + 1
  int atrasoCritico = 60;    // minutes of lag for a critical state
  int registroAviso = 60;    // minutes a record may wait for its sender
  int listaAviso = 60;       // minutes a picture list may wait for its sender
  int silencioMin = 120;     // minutes without a passage that make a lane silent...
  int silencioOutras = 50;   // ...while the other lanes together counted this many
  int discoAviso = 10;       // free disk, percent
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
struct Fatos {
  char agora[32];
  time_t agoraT;

  // Configuration, as the program reads it (the readers fill the process-wide state).
  int nrPistasLido;         // configs.NR_PISTAS as read, before the program's limit
  int linhasConfigs, linhasRede;
  int linhasFaixas, linhasCategorias, linhasCameras, linhasTempos, linhasFatores;

  // Backlog.
  long long pendentes;
  std::string maisAntiga, maisRecente;
  long long intervalosVencidos;
  std::string antigaVencida; // oldest unconsolidated passage of an ended interval
  long long atrasoS;         // clock minus that passage, s; 0 without one
  long long invalidas;       // passages the start-up purge would remove

  // Records.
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

  // Files.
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

// Reads the configuration as the program would, into the process-wide state.
void leConfiguracao(Fatos &f);
// Reads every fact; the file checks (a directory listing and a stat per
// record) only when arquivos.
void leFatos(Fatos &f, const Limites &lim, bool arquivos);
// Every problem the facts show, worst first.
std::vector<Problema> problemas(const Fatos &f, const Limites &lim);
// True when the program refuses or ends on this configuration.
bool configuracaoRecusada(const Fatos &f);

void imprimeRelatorio(const Fatos &f, const Limites &lim);
int imprimeVerificacao(const Fatos &f, const Limites &lim);
int auditoria(const char *dia);

// The day's traffic: text and CSV on stdout, or the picture written to arquivo.
enum SaidaTrafego { SAIDA_TEXTO, SAIDA_CSV, SAIDA_SVG };
int trafego(const char *dia, SaidaTrafego saida, const char *arquivo, const Limites &lim);

// Writes a file the user named: a temporary file beside it, synced, then
// renamed over it. False, with the step and the reason in *erro, when it failed
// (nothing is left behind).
bool gravaInteiro(const std::string &path, const std::string &conteudo, std::string *erro);

// Timestamp text of a local time, and back (-1 when not a timestamp).
std::string textoHora(time_t t);
time_t horaDe(const std::string &texto);
// True for a calendar day written AAAA-MM-DD.
bool diaValido(const char *dia);
// "12 min", "2 h 05 min", "3 d 04 h".
std::string duracao(long long segundos);
// The lag above which a warning is given, in minutes.
int atrasoAvisoMin(const Limites &lim);
