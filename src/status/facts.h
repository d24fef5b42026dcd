// Reading: the facts the report, the check and the metrics show, read once a
// run with statements whose conditions an index can serve.
#pragma once

#include "status/book.h"
#include "status/config_value.h"
#include "status/health.h"
#include "status/limits.h"

#include <ctime>
#include <string>
#include <vector>

// The final days the database's growth, and so the disk projection, is taken over.
constexpr int DIAS_CRESCIMENTO = 7;

// The board checks, at the moment of the run.
struct Placa {
  long long futuras;        // passages dated more than futuroMin after the clock
  std::string futuraMaior;  // the latest of them
  int relogioSincronizado;  // 1, 0, -1 when the kernel would not say
  std::string indice;       // the index serving (consol, DATAHORA); empty: none
  std::string datadir;      // @@datadir
  std::string motor;        // ENGINE of passagens; empty when unknown
  bool discoLido;
  std::string discoErro;
  double livreBytes;
  long long passagens7d;    // rows of the last DIAS_CRESCIMENTO final days...
  int crescimentoFaltando;  // ...of which this many are missing: then no projection
  double bytesPorLinha;     // data and indexes over rows of passagens
  double diasRestantes;     // -1: not growing
};

struct Registro {
  std::string arquivo, datahora;
  int enviado;
};

// Everything the report and the check show, read once with the configuration
// value that the run passes beside them.
struct Fatos {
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
  long long atrasoS;         // clock minus the end of that passage's interval, s; 0 without one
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

  // Lanes, indexed by lane - 1; the 24 h counts only in the report.
  long long pista1h[MAX_PISTAS], pista24h[MAX_PISTAS], pistaSilencio[MAX_PISTAS];
  bool leu24h;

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

  // Day health and the board checks. diaPedido: --dia, empty for the newest final day.
  std::string diaPedido;
  SaudeDia saude;
  Placa placa;
  // The days the day health and the disk projection need, and how many of
  // them neither the book held nor this run read (the report: that the book
  // still lacks).
  int livroPrecisa, livroFaltando;
  Livro livro; // the book the ended days came from
};

// What a run reads beyond the backlog, the records and the picture lists.
struct Leitura {
  bool arquivos;  // the record files against their rows (a listing and a stat per record)
  bool dia24h;    // the lanes' counts of the last 24 h
  // Every ended day it needs, from the book or else the database (the report);
  // otherwise the book and at most one day from the database (a monitoring run).
  bool todosOsDias;
  std::string livro; // the day book's place
};

// A record file name as the program makes it: 12 digits and ".txt".
bool nomeDeRegistro(const char *n);

// Reads every fact, with the configuration c.
void leFatos(Fatos &f, const Configuracao &c, const Limites &lim, const Leitura &o);
