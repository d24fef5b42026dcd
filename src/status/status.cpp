// Options: the command line, the run's mode and exit status, and the order of
// a run's stages.
#include "status/status.h"

#include "db/db.h"
#include "status/audit.h"
#include "status/book.h"
#include "status/check.h"
#include "status/config_value.h"
#include "status/dates.h"
#include "status/facts.h"
#include "status/modes.h"
#include "status/prometheus.h"
#include "status/report.h"
#include "status/service.h"
#include "status/traffic.h"
#include "status/year_mode.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <getopt.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Modes of a run; RELATORIO is the default when no mode option is given, and each value picks one
// branch in falhaBanco and in executa.
enum Modo { RELATORIO, VERIFICACAO, AUDITORIA, TRAFEGO, PROMETHEUS, ANO };

// The monitoring-plugin convention's UNKNOWN: the check's answer to a bad option.
const int VERIF_DESCONHECIDO = 3;

// What a database failure needs to end the run in its mode's words.
struct Execucao {
  // Copied from the request in executa; chooses the words and the channel of a database failure.
  Modo modo;
  // --prometheus ARQUIVO --if-dir-exists without the file's directory: the run
  // only keeps the day book, and writes no metrics anywhere.
  bool semMetricas;
  // Opened by abrePrometheus only in PROMETHEUS mode when metrics are written; falhaBanco hands it
  // to prometheusSemBanco so the failure still ends as metrics.
  SaidaPrometheus metricas;
};

// A database failure: the server's message is already on stderr; each mode
// ends with its own status instead of the program's 1.
void falhaBanco(const char *mensagem, void *contexto) {
  // contexto is the Execucao registered by executa through setDbFailureHook, which stays alive for
  // the whole run.
  Execucao &e = *static_cast<Execucao *>(contexto);
  // Each case only prints; all of them then reach the common flush and exit, except PROMETHEUS
  // with metrics, which exits from its case with prometheusSemBanco's status.
  switch (e.modo) {
  case VERIFICACAO:
    // The check's one line goes to stdout, where the monitoring reads its answer.
    std::printf("VKR CRITICAL - banco de dados: %s\n", mensagem ? mensagem : "falha");
    break;
  case AUDITORIA:
    std::printf("Auditoria impossivel: banco de dados: %s\n", mensagem ? mensagem : "falha");
    break;
  case TRAFEGO:
    // Its standard output may be a CSV file: the failure goes beside it.
    std::fprintf(stderr, "viduzevazVKR-status: trafego impossivel: banco de dados: %s\n",
                 mensagem ? mensagem : "falha");
    break;
  // Like --trafego, the year's failure goes to stderr, so it never lands inside the CSV or hours
  // output.
  case ANO:
    std::fprintf(stderr, "viduzevazVKR-status: ano impossivel: banco de dados: %s\n",
                 mensagem ? mensagem : "falha");
    break;
  // The report's failure follows on stdout after whatever the report has already printed, set off
  // by a blank line.
  case RELATORIO:
    std::printf("\nCRITICO: banco de dados: %s\n", mensagem ? mensagem : "falha");
    break;
  case PROMETHEUS:
    // With semMetricas no file was opened, so nothing is written and the run falls through to the
    // common exit with STATUS_IMPOSSIVEL.
    if (!e.semMetricas) std::exit(prometheusSemBanco(e.metricas));
    break;
  }
  std::fflush(stdout);
  // Every mode that reaches here ends with the same status, so a database failure never returns to
  // the caller.
  std::exit(STATUS_IMPOSSIVEL);
}

// Prints the usage; every default shown comes from a default-constructed Limites, so the help
// follows the defaults the parser starts from.
void ajuda() {
  // Its fields and textoLimiar's text of its thresholds fill the %s and %d placeholders of both
  // printf calls.
  const Limites d;
  std::printf(
      "Uso: viduzevazVKR-status [--check | --audit AAAA-MM-DD |\n"
      "                          --trafego AAAA-MM-DD [--csv | --svg ARQUIVO] |\n"
      "                          --ano AAAA [--csv | --svg ARQUIVO | --horas] |\n"
      "                          --prometheus [ARQUIVO]]\n"
      "                         [--dia AAAA-MM-DD] [opcoes]\n"
      "\n"
      "Estado do contador VKR, so de leitura: nenhuma linha e nenhum arquivo do contador e\n"
      "alterado.\n"
      "\n"
      "Modos:\n"
      "  (nenhum)              relatorio: configuracao, pendencias, registros, listas de\n"
      "                        imagens, pistas, saude dos detectores, arquivos, relogio e\n"
      "                        banco de dados; sai com 0 (2: banco inacessivel, 3: opcao\n"
      "                        invalida)\n"
      "  --check               uma linha para a monitoracao (Nagios, Icinga, Naemon,\n"
      "                        Zabbix); sai com 0 OK, 1 WARNING, 2 CRITICAL, 3 UNKNOWN\n"
      "    --only-day-health   so a saude dos detectores no dia julgado, que vale o dia\n"
      "                        inteiro: um servico a parte na monitoracao\n"
      "    --no-day-health     tudo menos a saude dos detectores no dia julgado\n"
      "  --audit AAAA-MM-DD    reconta cada registro do dia a partir das passagens\n"
      "                        consolidadas e compara com o arquivo, byte a byte; sai com\n"
      "                        0 tudo identico, 1 diferencas ou faltas, 2 impossivel\n"
      "  --prometheus [ARQUIVO]  metricas no formato de texto do Prometheus, em ARQUIVO\n"
      "                        (substituido inteiro) ou na saida padrao; sai com 0 quando\n"
      "                        as escreveu, mesmo sem banco (vkr_up 0), 2 quando nao pode\n"
      "  --trafego AAAA-MM-DD  o trafego do dia, por pista, total e por sentido: volume,\n"
      "                        volume por hora, hora de pico e FHP, V15/V50/V85,\n"
      "                        velocidade e comprimento medios, categorias, classes de\n"
      "                        velocidade; sai com 0, 2 impossivel\n"
      "    --csv               uma linha por pista e intervalo com passagens, com cabecalho\n"
      "    --svg ARQUIVO       grava a figura do dia (SVG): volume por intervalo,\n"
      "                        velocidades com a V85, categorias e o estado dos ultimos 31 dias\n"
      "  --ano AAAA            o ano da estacao, por via, sentido e pista: VMDA pelo\n"
      "                        metodo AASHTO (ou estimada, sem as 84 celulas mes x dia\n"
      "                        da semana), medias mensais e por dia da semana, fatores,\n"
      "                        K30, K100, D30, categorias e cada dia rejeitado pela\n"
      "                        saude dos detectores; do livro dos dias, lendo uma vez\n"
      "                        os dias que faltam; sai com 0, 2 impossivel\n"
      "    --csv               um valor por linha, com cabecalho; cada linha comeca pela\n"
      "                        estacao e o ano, e as opcoes de que os numeros dependem\n"
      "                        vem numa linha\n"
      "    --svg ARQUIVO       grava a figura do ano (SVG)\n"
      "    --horas             o volume de cada hora do ano por via, sentido e pista, em\n"
      "                        CSV, com o dia valido ou nao e as horas de lacuna\n"
      "  --help                esta ajuda\n"
      "\n"
      "Opcoes:\n"
      "  --no-service-check    nao verifica se o viduzevazVKR esta rodando (a verificacao\n"
      "                        roda em outra maquina); sem ela, um programa parado e CRITICAL\n"
      "  --livro DIR           o livro dos dias em DIR: o resumo de cada dia encerrado,\n"
      "                        feito uma vez, numa pasta por chave (configuracao,\n"
      "                        --max-speed e --max-length); sem permissao de escrita, so\n"
      "                        o le (padrao %s)\n"
      "  --if-dir-exists       com --prometheus ARQUIVO: sem o diretorio de ARQUIVO, so\n"
      "                        atualiza o livro e sai com 0\n"
      "\n"
      "Limites (relatorio, --check e --prometheus). Cada um aceita um numero ou uma faixa\n"
      "[@]inicio:fim como nos plugins de monitoracao: 10 alerta fora de 0..10, 10: abaixo\n"
      "de 10, ~:10 acima de 10, 10:20 fora de 10..20, @10:20 dentro de 10..20.\n"
      "  --lag-critical MIN    atraso da consolidacao CRITICAL acima de MIN (padrao o maior\n"
      "                        de 60 e 2 periodos + 1); o atraso: ha quanto tempo terminou\n"
      "                        o intervalo mais antigo com passagens por consolidar\n"
      "  --lag-warning MIN     atraso WARNING acima de MIN (padrao 1 periodo + 1)\n"
      "  --unsent-warning MIN  registro nao enviado ha mais de MIN (padrao %s)\n"
      "  --queued-warning MIN  lista de imagens na fila ha mais de MIN (padrao %s)\n"
      "  --disk-warning PCT    espaco livre abaixo de PCT %% (padrao %s)\n"
      "  --silent-minutes MIN  pista sem passagens ha MIN... (padrao %d)\n"
      "  --silent-others N     ...enquanto as outras contaram N ou mais (padrao %d)\n"
      "\n",
      VKR_BOOK_DIR, textoLimiar(d.registroAviso).c_str(),
      textoLimiar(d.listaAviso).c_str(), textoLimiar(d.discoAviso).c_str(), d.silencioMin,
      d.silencioOutras);
  // Placeholders and arguments must match one to one in order; %% prints a literal percent sign.
  std::printf(
      "\n"
      "Saude dos detectores (relatorio, --check, --prometheus e o calendario de --trafego\n"
      "--svg), o primeiro estado que falha por pista:\n"
      "  --dia AAAA-MM-DD      o dia julgado (padrao: ontem, ou anteontem ate 00:15)\n"
      "  parada                --zero-hours N horas inteiras seguidas entre 05:00 e 22:00\n"
      "                        sem passagens (padrao %d) enquanto as outras pistas contaram\n"
      "                        --zero-others N ou mais em cada hora (padrao %d)\n"
      "  lacuna                horas seguidas sem passagens em que a mediana do mesmo\n"
      "                        dia da semana nas 4 semanas anteriores soma --gap-min N\n"
      "                        ou mais (padrao %d), com pelo menos --volume-weeks N delas\n"
      "                        sem estado que as rejeite; tambem rejeita o dia da via e\n"
      "                        de cada sentido no --ano\n"
      "  valor constante       --constant-run N passagens seguidas com o mesmo TVEL e o\n"
      "                        mesmo TOCUP (padrao %d)\n"
      "  fora da faixa         mais de --implausible-pct PCT %% (padrao %s) das contadas\n"
      "                        acima de --max-speed KMH (padrao %d) ou de --max-length CM\n"
      "                        (padrao %d)\n"
      "  leituras invalidas    mais de --invalid-pct PCT %% das passagens nao contadas\n"
      "                        (padrao %s)\n"
      "  noite maior que dia   mais passagens das 01:00 as 01:59 que das 13:00 as 13:59, e\n"
      "                        pelo menos --night-min N (padrao %d)\n"
      "  volume anormal        total do dia a mais de --volume-pct PCT %% (padrao %s) da\n"
      "                        mediana do mesmo dia da semana nas 4 semanas anteriores, com\n"
      "                        pelo menos --volume-weeks N delas com passagens (padrao %d)\n"
      "  calibracao            comprimento mediano dos carros (250 a 700 cm; 2 eixos,\n"
      "                        com eixos detectados) a mais de --calibration-pct PCT %%\n"
      "                        (padrao %s) da referencia: com tres ou mais julgadas, a\n"
      "                        mediana de um numero impar delas (todas se impar, as outras\n"
      "                        se par); com duas, so a mais longe de --car-length CM\n"
      "                        (padrao %d) falha;\n"
      "                        sozinha, a mais de --calibration-alone-pct PCT %% (padrao\n"
      "                        %s) de CM. Julgadas: as ok nos outros estados com pelo\n"
      "                        menos --calibration-min N carros (padrao %d)\n"
      "  (--implausible-pct, --invalid-pct, --volume-pct, --calibration-pct e\n"
      "  --calibration-alone-pct aceitam faixas como os limites)\n"
      "\n"
      "Relogio e banco de dados (relatorio, --check e --prometheus):\n"
      "  --future-minutes MIN  passagem com data futura: mais de MIN a frente do relogio\n"
      "                        (padrao %d)\n"
      "  --clock-warning       relogio nao sincronizado tambem e um aviso (WARNING)\n"
      "  --disk-days N         disco do banco cheio em menos de N dias (padrao %s; aceita\n"
      "                        faixas)\n"
      "\n"
      "Diretorios: %s (registros), %s (listas de imagens).\n",
      d.paradaHoras, d.paradaOutras, d.lacunaMin, d.sequenciaConstante,
      textoLimiar(d.implausivelPct).c_str(),
      d.velocidadeMax, d.comprimentoMax, textoLimiar(d.invalidasPct).c_str(), d.noiteMin,
      textoLimiar(d.volumePct).c_str(), d.volumeSemanas, textoLimiar(d.calibracaoPct).c_str(),
      d.comprimentoCarro, textoLimiar(d.calibracaoSozinhaPct).c_str(), d.calibracaoMin, d.futuroMin,
      textoLimiar(d.discoDias).c_str(), VKR_CONS_DIR, VKR_FTP_DIR);
}

// Accepts only a whole decimal string from 0 to 1000000: "60" gives 60, while "", "12a" and "-1"
// are refused. strtol's overflow value LONG_MAX is out of range, so it is refused too. On refusal
// v keeps its previous value.
bool inteiro(const char *s, int &v) {
  if (!s || !*s) return false;
  char *fim;
  const long x = std::strtol(s, &fim, 10);
  if (*fim || x < 0 || x > 1000000) return false;
  v = static_cast<int>(x);
  return true;
}

// What the command line asks for.
struct Pedido {
  // Starts at the defaults; the limit options overwrite single fields.
  Limites lim;
  Modo modo = RELATORIO; // the last one given
  // Counts every mode option given, so valida can refuse two of them even though modo keeps only
  // the last.
  int modos = 0;
  const char *dia = nullptr;      // --audit's and --trafego's day, --ano's year
  const char *svg = nullptr;      // the picture's file
  bool csv = false;
  bool horas = false;             // --ano's clock hours
  const char *diaSaude = nullptr; // the day health's day; the newest final day when not given
  const char *arquivo = nullptr;  // --prometheus's file
  bool verificaPrograma = true;
  bool seDiretorio = false;       // --if-dir-exists
  Escopo escopo = ESCOPO_TUDO;    // --only-day-health, --no-day-health
  int escopos = 0;                // which of the two were given: bits 1 and 2
  std::string livro = VKR_BOOK_DIR; // --livro
  // Once set, analisa returns at once and runStatus prints the help, ignoring any option after
  // --help.
  bool ajuda = false;
  // The first error found; a non-empty value stops the parsing loop, and later steps keep it.
  std::string erro;
};

// Codes start at 256, above any character getopt_long returns, such as 'h' and ':'. LIMITES
// entries take O_LIMITE + k and LIMIARES entries O_LIMIAR + k, so LIMITES must stay under 64
// entries or its codes would reach O_LIMIAR's.
enum { O_CHECK = 256, O_AUDIT, O_TRAFEGO, O_ANO, O_CSV, O_SVG, O_PROMETHEUS, O_SEM_SERVICO, O_DIA,
       O_RELOGIO, O_LIVRO, O_SE_DIRETORIO, O_SO_SAUDE, O_SEM_SAUDE, O_HORAS, O_LIMITE,
       O_LIMIAR = O_LIMITE + 64 };

// Rule parameters: whole numbers.
const struct {
  // The long option's name without its leading dashes; also the key opcoesDasFiguras looks up.
  const char *nome;
  // Pointer to the Limites member this option fills, applied to the request's lim as p.lim.*campo.
  int Limites::*campo;
} LIMITES[] = {
    {"silent-minutes", &Limites::silencioMin},
    {"silent-others", &Limites::silencioOutras},
    {"zero-hours", &Limites::paradaHoras},
    {"zero-others", &Limites::paradaOutras},
    {"constant-run", &Limites::sequenciaConstante},
    {"max-speed", &Limites::velocidadeMax},
    {"max-length", &Limites::comprimentoMax},
    {"night-min", &Limites::noiteMin},
    {"volume-weeks", &Limites::volumeSemanas},
    {"gap-min", &Limites::lacunaMin},
    {"calibration-min", &Limites::calibracaoMin},
    {"car-length", &Limites::comprimentoCarro},
    {"future-minutes", &Limites::futuroMin},
};
// Thresholds on one figure: ranges. minimo: the figure warns when it falls,
// so a plain number keeps its meaning "below".
const struct {
  const char *nome;
  Limiar Limites::*campo;
  // Passed to leLimiar, so a plain number on a minimum figure such as free disk warns when the
  // figure falls below it.
  bool minimo;
} LIMIARES[] = {
    {"lag-critical", &Limites::atrasoCritico, false},
    {"lag-warning", &Limites::atrasoAviso, false},
    {"unsent-warning", &Limites::registroAviso, false},
    {"queued-warning", &Limites::listaAviso, false},
    {"disk-warning", &Limites::discoAviso, true},
    {"implausible-pct", &Limites::implausivelPct, false},
    {"invalid-pct", &Limites::invalidasPct, false},
    {"volume-pct", &Limites::volumePct, false},
    {"calibration-pct", &Limites::calibracaoPct, false},
    {"calibration-alone-pct", &Limites::calibracaoSozinhaPct, false},
    {"disk-days", &Limites::discoDias, true},
};
// Counts taken from the arrays themselves, so a new entry becomes an option with no other change.
const int N_LIMITES = static_cast<int>(sizeof LIMITES / sizeof LIMITES[0]);
const int N_LIMIARES = static_cast<int>(sizeof LIMIARES / sizeof LIMIARES[0]);

// The options a figure of the day health or the year depends on, in the
// order --help gives them.
const char *const OPCOES_DAS_FIGURAS[] = {
    "zero-hours", "zero-others", "gap-min", "constant-run", "implausible-pct", "max-speed",
    "max-length", "invalid-pct", "night-min", "volume-pct", "volume-weeks", "calibration-pct",
    "car-length", "calibration-alone-pct", "calibration-min"};

// The option missing its value, in the words of its mode.
void semValor(Pedido &p, const std::string &nome) {
  // Sets the mode of the option that lacks its value, so runStatus exits with that mode's status:
  // "--audit" with no date ends with STATUS_IMPOSSIVEL, not the report's 3.
  if (nome.compare(0, 7, "--audit") == 0) {
    p.modo = AUDITORIA;
    p.erro = "--audit sem data (AAAA-MM-DD)";
  } else if (nome.compare(0, 9, "--trafego") == 0) {
    p.modo = TRAFEGO;
    p.erro = "--trafego sem data (AAAA-MM-DD)";
  } else if (nome.compare(0, 5, "--ano") == 0) {
    p.modo = ANO;
    p.erro = "--ano sem ano (AAAA)";
  } else if (nome.compare(0, 5, "--svg") == 0) {
    p.erro = "--svg sem arquivo";
  } else {
    // Any other option that needs a value, such as a limit given last with nothing after it.
    p.erro = "valor invalido para " + nome;
  }
}

// Keeps the last mode given and counts each one for valida.
void modo(Pedido &p, Modo m) {
  p.modo = m;
  ++p.modos;
}

// Builds the long-option table, fixed options first and then one entry per limit and threshold,
// and parses argv until the first error.
Pedido analisa(int argc, char **argv) {
  Pedido p;
  std::vector<struct option> opcoes = {
      {"help", no_argument, nullptr, 'h'},
      {"check", no_argument, nullptr, O_CHECK},
      {"audit", required_argument, nullptr, O_AUDIT},
      {"prometheus", optional_argument, nullptr, O_PROMETHEUS},
      {"no-service-check", no_argument, nullptr, O_SEM_SERVICO},
      {"trafego", required_argument, nullptr, O_TRAFEGO},
      {"ano", required_argument, nullptr, O_ANO},
      {"csv", no_argument, nullptr, O_CSV},
      {"horas", no_argument, nullptr, O_HORAS},
      {"svg", required_argument, nullptr, O_SVG},
      {"dia", required_argument, nullptr, O_DIA},
      {"clock-warning", no_argument, nullptr, O_RELOGIO},
      {"livro", required_argument, nullptr, O_LIVRO},
      {"if-dir-exists", no_argument, nullptr, O_SE_DIRETORIO},
      {"only-day-health", no_argument, nullptr, O_SO_SAUDE},
      {"no-day-health", no_argument, nullptr, O_SEM_SAUDE},
  };
  for (int k = 0; k < N_LIMITES; ++k)
    opcoes.push_back({LIMITES[k].nome, required_argument, nullptr, O_LIMITE + k});
  for (int k = 0; k < N_LIMIARES; ++k)
    opcoes.push_back({LIMIARES[k].nome, required_argument, nullptr, O_LIMIAR + k});
  // getopt_long needs an all-zero entry to find the table's end.
  opcoes.push_back({nullptr, 0, nullptr, 0});

  // With getopt's own messages off, every error text is built here and printed by runStatus in the
  // mode's format.
  opterr = 0; // our own messages, in the mode's format
  // getopt's scan state is global; this restarts it from argv[1].
  optind = 1;
  int indice = -1;
  // The leading ':' in the short options makes a missing argument return ':' instead of '?', which
  // is how semValor is reached. The loop also stops as soon as erro is set.
  for (int c; p.erro.empty() && (c = getopt_long(argc, argv, ":h", opcoes.data(), &indice)) != -1;
       indice = -1) {
    // Help wins only if it comes before any bad option, because an earlier error has already ended
    // the loop.
    if (c == 'h') {
      p.ajuda = true;
      return p;
    } else if (c == O_CHECK) {
      modo(p, VERIFICACAO);
    } else if (c == O_AUDIT) {
      modo(p, AUDITORIA);
      // optarg points into argv, which outlives the run, so keeping the pointer is enough.
      p.dia = optarg;
    } else if (c == O_PROMETHEUS) {
      modo(p, PROMETHEUS);
      // optarg is set only for "--prometheus=ARQUIVO"; a separate word is taken after the loop.
      p.arquivo = optarg;
    } else if (c == O_TRAFEGO) {
      modo(p, TRAFEGO);
      p.dia = optarg;
    } else if (c == O_ANO) {
      modo(p, ANO);
      p.dia = optarg;
    } else if (c == O_SEM_SERVICO) {
      p.verificaPrograma = false;
    } else if (c == O_CSV) {
      p.csv = true;
    } else if (c == O_HORAS) {
      p.horas = true;
    } else if (c == O_SVG) {
      p.svg = optarg;
    } else if (c == O_DIA) {
      p.diaSaude = optarg;
    } else if (c == O_RELOGIO) {
      p.lim.relogioAviso = true;
    } else if (c == O_LIVRO) {
      // An empty name would put the book in whatever directory the run is in.
      if (!*optarg) p.erro = "--livro sem diretorio";
      else p.livro = optarg;
    } else if (c == O_SE_DIRETORIO) {
      p.seDiretorio = true;
    } else if (c == O_SO_SAUDE || c == O_SEM_SAUDE) {
      // The last one given decides the scope; escopos remembers both, so valida can refuse the
      // pair.
      p.escopo = c == O_SO_SAUDE ? ESCOPO_SO_SAUDE : ESCOPO_SEM_SAUDE;
      p.escopos |= c == O_SO_SAUDE ? 1 : 2;
    } else if (c >= O_LIMITE && c < O_LIMITE + N_LIMITES) {
      // The code's offset from O_LIMITE indexes LIMITES; a refused value leaves that field at its
      // default and records the error.
      if (!inteiro(optarg, p.lim.*LIMITES[c - O_LIMITE].campo))
        p.erro = std::string("valor invalido para --") + LIMITES[c - O_LIMITE].nome;
    } else if (c >= O_LIMIAR && c < O_LIMIAR + N_LIMIARES) {
      const auto &x = LIMIARES[c - O_LIMIAR];
      // The code's offset from O_LIMIAR indexes LIMIARES; leLimiar parses the number or range into
      // the field.
      if (!leLimiar(optarg, x.minimo, &(p.lim.*x.campo)))
        p.erro = std::string("valor invalido para --") + x.nome + ": '" + optarg +
                 "' nao e um numero nem uma faixa [@]inicio:fim com inicio <= fim";
      // Records that this lag limit came from the command line, even when the value was refused;
      // the error still ends the run.
      if (x.campo == &Limites::atrasoAviso) p.lim.atrasoAvisoDado = true;
      if (x.campo == &Limites::atrasoCritico) p.lim.atrasoCriticoDado = true;
    } else if (c == ':') {
      // argv[optind - 1] is the option as typed that lacks its value.
      semValor(p, argv[optind - 1]);
    } else {
      // Anything else, getopt_long's '?' for an unknown or ambiguous option, is reported with the
      // word that caused it.
      p.erro = "opcao desconhecida: " + std::string(argv[optind - 1]);
    }
  }
  // "--prometheus ARQUIVO": the file is the one word left.
  if (p.erro.empty() && p.modo == PROMETHEUS && !p.arquivo && optind == argc - 1)
    p.arquivo = argv[optind++];
  // getopt_long moves plain words to the end, so any word still left after the options is refused:
  // "--check foo" gives "opcao desconhecida: foo".
  if (p.erro.empty() && optind < argc) p.erro = "opcao desconhecida: " + std::string(argv[optind]);
  return p;
}

// The combinations the options cannot make; the first found.
std::string valida(const Pedido &p) {
  // Checked before the parse error, so "--check --audit" reports the mode conflict first.
  if (p.modos > 1) return "use um so modo (--check, --audit, --trafego, --ano ou --prometheus)";
  if (!p.erro.empty()) return p.erro;
  // csv and svg are named separately because either one alone is refused outside --trafego and
  // --ano.
  if ((p.csv || p.svg) && p.modo != TRAFEGO && p.modo != ANO)
    return std::string(p.csv ? "--csv" : "--svg") + " so com --trafego ou --ano";
  if (p.csv && p.svg) return "use --csv ou --svg, nao os dois";
  if (p.horas && p.modo != ANO) return "--horas so com --ano";
  if (p.horas && (p.csv || p.svg)) return "--horas ja e CSV: sem --csv nem --svg";
  // "--svg=" passes an empty name, which getopt_long accepts as a value.
  if (p.svg && !*p.svg) return "--svg sem arquivo";
  if (p.diaSaude && !diaValido(p.diaSaude))
    return "data invalida para --dia: '" + std::string(p.diaSaude) + "' (use AAAA-MM-DD)";
  if (p.diaSaude && (p.modo == AUDITORIA || p.modo == TRAFEGO || p.modo == ANO))
    return std::string("--dia vale para o relatorio, --check e --prometheus; ") +
           (p.modo == AUDITORIA ? "--audit leva o seu proprio dia"
            : p.modo == TRAFEGO ? "--trafego leva o seu proprio dia"
                                : "--ano julga cada dia do ano");
  // The lone lane's deviation is taken against it.
  if (p.lim.comprimentoCarro < 1)
    return "valor invalido para --car-length: use um comprimento em cm maior que 0";
  // Needs the file, because the test is on the directory of the file.
  if (p.seDiretorio && (p.modo != PROMETHEUS || !p.arquivo))
    return "--if-dir-exists so com --prometheus ARQUIVO";
  // Scope is only read by imprimeVerificacao, so outside --check it is refused.
  if (p.escopos > 0 && p.modo != VERIFICACAO)
    return "--only-day-health e --no-day-health so com --check";
  // Both bits set: both options were given.
  if (p.escopos == 3) return "use --only-day-health ou --no-day-health, nao os dois";
  return "";
}

// The directory of a file named on the command line exists.
bool diretorioExiste(const char *arquivo) {
  // "metrics/vkr.prom" gives "metrics", "vkr.prom" gives ".", and "/vkr.prom" gives "/".
  std::string dir = arquivo;
  const size_t barra = dir.rfind('/');
  dir = barra == std::string::npos ? "." : barra == 0 ? "/" : dir.substr(0, barra);
  struct stat st;
  // A path that exists but is not a directory counts as missing.
  return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Order of a run: metrics file, failure hook, the modes with their own pipelines, then
// configuration, facts, day book, program state and presentation.
int executa(const Pedido &p) {
  // Value-initialized, so semMetricas starts false and metricas is untouched until abrePrometheus
  // opens it.
  Execucao e{};
  e.modo = p.modo;
  // Without the metrics' directory the run still keeps the day book.
  e.semMetricas = p.seDiretorio && !diretorioExiste(p.arquivo);
  // The file is opened before any database read, so a later database failure can still be written
  // into it by the hook.
  if (e.modo == PROMETHEUS && !e.semMetricas && !abrePrometheus(p.arquivo, &e.metricas))
    return STATUS_IMPOSSIVEL;
  // e lives until the run ends, and the hook is called only before that.
  setDbFailureHook(falhaBanco, &e);
  // Priority hours, then svg, then csv, then text; valida has already refused every combination,
  // so at most one of them is set.
  const Saida saida = p.horas ? SAIDA_HORAS : p.svg ? SAIDA_SVG : p.csv ? SAIDA_CSV : SAIDA_TEXTO;
  // These modes check their own day or year before they read the configuration.
  if (e.modo == AUDITORIA) return auditoria(p.dia);
  if (e.modo == ANO) return ano(p.dia, saida, p.svg, p.lim, p.livro);
  if (e.modo == TRAFEGO) return trafego(p.dia, saida, p.svg, p.lim, p.livro);
  // The configuration is read once here and passed by reference to every later stage.
  Configuracao c;
  configuracaoDoPrograma(&c);
  Fatos f{};
  // Only a given --dia is set; otherwise f keeps its empty diaPedido and the reader picks the
  // judged day.
  if (p.diaSaude) f.diaPedido = p.diaSaude;
  // The monitoring runs read the recent past and at most one ended day; a
  // person's report takes what it needs.
  const bool relatorio = e.modo == RELATORIO;
  // The check and the metrics leave the files, the last 24 hours and the full day list unread;
  // only the report asks for them.
  Leitura leitura;
  leitura.arquivos = relatorio;
  leitura.dia24h = relatorio;
  leitura.todosOsDias = relatorio;
  leitura.livro = p.livro;
  leFatos(f, c, p.lim, leitura);
  // The book is kept after the facts are read and before any exit, so the run without metrics
  // still updates it.
  cuidaDoLivro(f.livro, f.agoraT);
  // That run prints nothing and succeeds, as --if-dir-exists promises.
  if (e.semMetricas) return 0;
  // Without the service check, f.programa and f.programaComo keep the values f{} gave them.
  if (p.verificaPrograma) leExecucao(f);
  if (e.modo == VERIFICACAO) return imprimeVerificacao(f, c, p.lim, p.escopo);
  if (e.modo == PROMETHEUS) return prometheus(e.metricas, f, c, p.lim);
  imprimeRelatorio(f, c, p.lim);
  return 0;
}

} // namespace

// Builds "--name value" pairs in OPCOES_DAS_FIGURAS order from lim, looking each name up in both
// tables. For example, with paradaHoras 3 the text starts with "--zero-hours 3". A name found in
// neither table would print with an empty value.
std::string opcoesDasFiguras(const Limites &lim) {
  std::string s;
  for (const char *nome : OPCOES_DAS_FIGURAS) {
    std::string valor;
    for (const auto &x : LIMITES)
      if (std::strcmp(x.nome, nome) == 0) valor = std::to_string(lim.*x.campo);
    for (const auto &x : LIMIARES)
      if (std::strcmp(x.nome, nome) == 0) valor = textoLimiar(lim.*x.campo);
    s += (s.empty() ? "--" : " --") + std::string(nome) + " " + valor;
  }
  return s;
}

// Parses, validates and runs; help returns 0, and errors return the check's UNKNOWN or the mode's
// status.
int runStatus(int argc, char **argv) {
  // A bad option must still answer in the check's own format.
  bool pedeVerificacao = false;
  // Looks for an exact "--check" across all words, since analisa stops at the first error and may
  // never reach it.
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--check") == 0) pedeVerificacao = true;
  Pedido p = analisa(argc, argv);
  if (p.ajuda) {
    ajuda();
    return 0;
  }
  const std::string erro = valida(p);
  if (!erro.empty()) {
    // The check's error goes to stdout in its own one-line format, so the monitoring shows the
    // reason.
    if (pedeVerificacao) {
      std::printf("VKR UNKNOWN - %s (veja --help)\n", erro.c_str());
      return VERIF_DESCONHECIDO;
    }
    std::fprintf(stderr, "viduzevazVKR-status: %s (veja --help)\n", erro.c_str());
    // Reached as VERIFICACAO when the check was asked for by an abbreviation that getopt_long
    // accepts, such as "--chec". Report and check errors give 3; the other modes give
    // STATUS_IMPOSSIVEL.
    return p.modo == RELATORIO || p.modo == VERIFICACAO ? VERIF_DESCONHECIDO : STATUS_IMPOSSIVEL;
  }
  return executa(p);
}
