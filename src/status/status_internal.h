// Shared between the status tool's own files only.
#pragma once

#include "cycle/config.h"
#include "cycle/state.h"
#include "db/db.h"
#include "record/record.h"
#include "status/threshold.h"

#include <climits>
#include <ctime>
#include <string>
#include <utility>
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

  // Day health: each lane's first failing state.
  int paradaHoras = 4;          // whole hours (05:00-22:00) a lane counted nothing...
  int paradaOutras = 20;        // ...while the other lanes together counted this many in each
  int sequenciaConstante = 20;  // passages in a row with the same TVEL and TOCUP
  Limiar foraFaixaPct = limiarAte(5); // counted passages beyond the speed or length below, %
  int velocidadeMax = 200;      // corrected speed, km/h
  int comprimentoMax = 3000;    // length, cm
  Limiar invalidasPct = limiarAte(5); // passages the program does not count, percent
  int noiteMin = 10;            // the night hour must count this many to outdo the day hour
  Limiar volumePct = limiarAte(50);   // day total against the median of earlier weeks, %
  int volumeSemanas = 3;        // earlier weeks with traffic the median needs

  // Board checks.
  int futuroMin = 5;            // a passage this many minutes past the clock is future-dated
  Limiar discoDias = limiarDesde(30); // days left on the database's disk
  bool relogioAviso = false;    // an unsynchronized clock is a warning
};

// Lane states of the day health, in the order they are tried; the first failing one wins.
enum EstadoPista { EST_OK, EST_PARADA, EST_CONSTANTE, EST_FORA_FAIXA, EST_INVALIDAS,
                   EST_NOITE, EST_VOLUME, N_ESTADOS };
// "ok", "parada", "valor constante", "fora da faixa", "leituras invalidas",
// "noite maior que dia", "volume anormal"
extern const char *const NOME_ESTADO[N_ESTADOS];

// Counted passages of one day per lane (index lane-1) and clock hour, and each lane's
// day totals on the same weekday 1 to 4 weeks before.
struct ContagemHoraria {
  long long hora[MAX_PISTAS][24];
  long long semanas[4][MAX_PISTAS];
};

// What the day's passages tell about one lane beyond its hourly counts.
struct LeiturasPista {
  long long passagens;      // rows with this NR_PISTA, counted or not
  long long contadas;       // those the program's counting accepts
  long long foraFaixa;      // counted, faster than velocidadeMax or longer than comprimentoMax
  long long maiorSequencia; // longest run of counted passages with one TVEL and TOCUP
  std::string seqTvel, seqTocup, seqInicio; // that run's reading and its first DATAHORA
  long long seqAtual;                       // the run being read
  std::string atualTvel, atualTocup, atualInicio;
};

// The day health of every lane.
struct SaudeDia {
  std::string dia; // AAAA-MM-DD; empty before reading: the day before the clock's
  ContagemHoraria contagem;
  LeiturasPista leituras[MAX_PISTAS];
  EstadoPista estado[MAX_PISTAS];
  std::string figuras[MAX_PISTAS]; // why the state failed
};

// The board checks, at the moment of the run.
struct Placa {
  long long futuras;        // passages dated more than futuroMin after the clock
  std::string futuraMaior;  // the latest of them
  int relogioSincronizado;  // 1, 0, -1 when the kernel would not say
  std::string indice;       // the index serving (consol, DATAHORA); empty: none
  std::string datadir;      // @@datadir
  bool discoLido;
  std::string discoErro;
  double livreBytes;
  long long passagens7d;    // passages of the last 7 days
  double bytesPorLinha;     // data and indexes over rows of passagens
  double diasRestantes;     // -1: not growing
};

// The rules that hourly counts decide. Each returns true when lane `pista` (1-based) fails it
// and then writes the figures that made it fail into *figuras (e.g. "0 passagens das 09:00 as
// 13:00 enquanto as outras contaram 412").
bool falhaParada(const ContagemHoraria &c, int pista, const Limites &lim, std::string *figuras);
bool falhaNoite(const ContagemHoraria &c, int pista, const Limites &lim, std::string *figuras);
bool falhaVolume(const ContagemHoraria &c, int pista, const Limites &lim, std::string *figuras);
// The rules that the passages themselves decide, likewise.
bool falhaConstante(const LeiturasPista &l, const Limites &lim, std::string *figuras);
bool falhaForaFaixa(const LeiturasPista &l, const Limites &lim, std::string *figuras);
bool falhaInvalidas(const LeiturasPista &l, const Limites &lim, std::string *figuras);
// The first state lane `pista` fails, EST_OK when none, with its figures.
EstadoPista estadoPista(const SaudeDia &s, int pista, const Limites &lim, std::string *figuras);
// Takes one passage of the day, as streamed in DATAHORA, ID order (column
// texts, NULL allowed), into s. Uses the program's counting and configuration.
void somaPassagemDia(SaudeDia &s, const char *pista, const char *tvel, const char *eixos,
                     const char *tocup, const char *datahora, const Limites &lim);
// The name of the index of passagens whose first two columns are consol and
// DATAHORA; empty when it has none.
std::string indiceConsolDatahora();
// "passagens force index (`indice`)" for statements that read a few days of a
// long history, "passagens" without an index.
std::string passagensComIndice(const std::string &indice);
// Percentage of lane `pista`'s passages of the day that the program does not count.
double invalidasPct(const SaudeDia &s, int pista);

enum Gravidade { AVISO = 1, CRITICO = 2 };
enum Secao { S_CONFIG, S_PENDENCIAS, S_REGISTROS, S_LISTAS, S_PISTAS, S_ARQUIVOS, S_SAUDE,
             S_RELOGIO, S_BANCO };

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

  // Day health (saude.dia may be set before reading) and the board checks.
  SaudeDia saude;
  Placa placa;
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
// record) only when arquivos; the day health and board checks only when saude.
void leFatos(Fatos &f, const Limites &lim, bool arquivos, bool saude = true);
// Every problem the facts show, worst first.
std::vector<Problema> problemas(const Fatos &f, const Limites &lim);

// Whether the program runs: its unit's state where systemd runs (and knows the
// unit), else a process of the program installed beside this tool.
void leExecucao(Fatos &f);

void imprimeRelatorio(const Fatos &f, const Limites &lim);
int imprimeVerificacao(const Fatos &f, const Limites &lim);
int auditoria(const char *dia);
// True for a real day written AAAA-MM-DD.
bool diaValido(const char *dia);

// Reads the day health of f.saude.dia (the day before the clock's when empty)
// and the board checks; needs the configuration and the clock already read.
void leSaude(Fatos &f, const Limites &lim);
// The day leSaude judges: f.saude.dia, or the day before the clock's.
std::string diaDaSaude(const Fatos &f);
// The board checks alone; the last 7 days' passages (the database's growth)
// are counted only with semana, else f.placa.passagens7d is taken as it is.
void lePlaca(Fatos &f, const Limites &lim, bool semana);
// The problems of the day health and of the board checks, appended to v.
void problemasSaude(const Fatos &f, const Limites &lim, std::vector<Problema> &v);
// The title and the "label: value" lines of the report's section of the day
// health (S_SAUDE), the clock (S_RELOGIO) or the database (S_BANCO).
void linhasSaude(const Fatos &f, Secao secao, std::string *titulo,
                 std::vector<std::pair<std::string, std::string>> *linhas);
// The check's perfdata of the day health and the board checks, each with a leading blank.
std::string perfSaude(const Fatos &f, const Limites &lim);

// The day's traffic: text and CSV on stdout, or the picture written to arquivo.
enum SaidaTrafego { SAIDA_TEXTO, SAIDA_CSV, SAIDA_SVG };
int trafego(const char *dia, SaidaTrafego saida, const char *arquivo, const Limites &lim);

// Writes a file the user named: a temporary file beside it, synced, then
// renamed over it. False, with the step and the reason in *erro, when it failed
// (nothing is left behind).
bool gravaInteiro(const std::string &path, const std::string &conteudo, std::string *erro);
// The same in two steps, for a writer that checks first that it can write:
// creates the temporary file, then writes it and puts it in place.
bool abreInteiro(ArquivoNovo &a, const std::string &path, std::string *erro);
bool concluiInteiro(ArquivoNovo &a, const std::string &conteudo, std::string *erro);

// The Prometheus mode: abrePrometheus creates the temporary file beside
// arquivo (nullptr: standard output), false when it cannot; prometheus writes
// the metrics and puts the file in place; prometheusSemBanco does so with
// vkr_up 0 alone. Both return the exit status: 0 written, 2 not.
bool abrePrometheus(const char *arquivo);
int prometheus(Fatos &f, const Limites &lim);
int prometheusSemBanco();

// Timestamp text of a local time, and back (-1 when not a timestamp).
std::string textoHora(time_t t);
time_t horaDe(const std::string &texto);
// "12 min", "2 h 05 min", "3 d 04 h".
std::string duracao(long long segundos);
// The lag range of a warning, in minutes.
Limiar limiarAtrasoAviso(const Limites &lim);
