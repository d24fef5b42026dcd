// Options, modes and exit statuses of the status tool.
#include "status/status.h"
#include "status/status_internal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <getopt.h>
#include <string>
#include <vector>

namespace {

enum Modo { RELATORIO, VERIFICACAO, AUDITORIA, TRAFEGO, PROMETHEUS };
Modo g_modo = RELATORIO;

// Exit statuses: the check follows the monitoring-plugin convention, the
// audit says 2 when it could not run.
const int VERIF_DESCONHECIDO = 3;
const int AUDIT_IMPOSSIVEL = 2;
const int TRAFEGO_IMPOSSIVEL = 2;
const int PROMETHEUS_IMPOSSIVEL = 2;

// A database failure: the server's message is already on stderr; the check
// and the audit end with their own status instead of the program's 1.
void falhaBanco(const char *mensagem) {
  switch (g_modo) {
  case VERIFICACAO:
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
  case RELATORIO:
    std::printf("\nCRITICO: banco de dados: %s\n", mensagem ? mensagem : "falha");
    break;
  case PROMETHEUS:
    std::exit(prometheusSemBanco());
  }
  std::fflush(stdout);
  std::exit(2);
}

void ajuda() {
  const Limites d;
  std::printf(
      "Uso: viduzevazVKR-status [--check | --audit AAAA-MM-DD |\n"
      "                          --trafego AAAA-MM-DD [--csv | --svg ARQUIVO] |\n"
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
      "  --help                esta ajuda\n"
      "\n"
      "Opcoes:\n"
      "  --no-service-check    nao verifica se o viduzevazVKR esta rodando (a verificacao\n"
      "                        roda em outra maquina); sem ela, um programa parado e CRITICAL\n"
      "\n"
      "Limites (relatorio, --check e --prometheus). Cada um aceita um numero ou uma faixa\n"
      "[@]inicio:fim como nos plugins de monitoracao: 10 alerta fora de 0..10, 10: abaixo\n"
      "de 10, ~:10 acima de 10, 10:20 fora de 10..20, @10:20 dentro de 10..20.\n"
      "  --lag-critical MIN    atraso da consolidacao CRITICAL acima de MIN (padrao %s)\n"
      "  --lag-warning MIN     atraso WARNING acima de MIN (padrao 2 periodos + 1)\n"
      "  --unsent-warning MIN  registro nao enviado ha mais de MIN (padrao %s)\n"
      "  --queued-warning MIN  lista de imagens na fila ha mais de MIN (padrao %s)\n"
      "  --disk-warning PCT    espaco livre abaixo de PCT %% (padrao %s)\n"
      "  --silent-minutes MIN  pista sem passagens ha MIN... (padrao %d)\n"
      "  --silent-others N     ...enquanto as outras contaram N ou mais (padrao %d)\n"
      "\n",
      textoLimiar(d.atrasoCritico).c_str(), textoLimiar(d.registroAviso).c_str(),
      textoLimiar(d.listaAviso).c_str(), textoLimiar(d.discoAviso).c_str(), d.silencioMin,
      d.silencioOutras);
  std::printf(
      "\n"
      "Saude dos detectores (relatorio, --check, --prometheus e o calendario de --trafego\n"
      "--svg), o primeiro estado que falha por pista:\n"
      "  --dia AAAA-MM-DD      o dia julgado (padrao: ontem)\n"
      "  parada                --zero-hours N horas inteiras seguidas entre 05:00 e 22:00\n"
      "                        sem passagens (padrao %d) enquanto as outras pistas contaram\n"
      "                        --zero-others N ou mais em cada hora (padrao %d)\n"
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
      "  (--implausible-pct, --invalid-pct e --volume-pct aceitam faixas como os limites)\n"
      "\n"
      "Relogio e banco de dados (relatorio, --check e --prometheus):\n"
      "  --future-minutes MIN  passagem com data futura: mais de MIN a frente do relogio\n"
      "                        (padrao %d)\n"
      "  --clock-warning       relogio nao sincronizado tambem e um aviso (WARNING)\n"
      "  --disk-days N         disco do banco cheio em menos de N dias (padrao %s; aceita\n"
      "                        faixas)\n"
      "\n"
      "Diretorios: %s (registros), %s (listas de imagens).\n",
      d.paradaHoras, d.paradaOutras, d.sequenciaConstante, textoLimiar(d.foraFaixaPct).c_str(),
      d.velocidadeMax, d.comprimentoMax, textoLimiar(d.invalidasPct).c_str(), d.noiteMin,
      textoLimiar(d.volumePct).c_str(), d.volumeSemanas, d.futuroMin,
      textoLimiar(d.discoDias).c_str(), VKR_CONS_DIR, VKR_FTP_DIR);
}

bool inteiro(const char *s, int &v) {
  if (!s || !*s) return false;
  char *fim;
  const long x = std::strtol(s, &fim, 10);
  if (*fim || x < 0 || x > 1000000) return false;
  v = static_cast<int>(x);
  return true;
}

} // namespace

std::string textoHora(time_t t) {
  struct tm tm;
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

time_t horaDe(const std::string &texto) {
  struct tm tm = {};
  const char *fim = strptime(texto.c_str(), "%Y-%m-%d %H:%M:%S", &tm);
  if (!fim || *fim) return -1;
  tm.tm_isdst = -1;
  return mktime(&tm);
}

std::string duracao(long long s) {
  char buf[48];
  if (s < 0) s = 0;
  if (s < 60)
    std::snprintf(buf, sizeof buf, "%lld s", s);
  else if (s < 3600)
    std::snprintf(buf, sizeof buf, "%lld min", s / 60);
  else if (s < 86400)
    std::snprintf(buf, sizeof buf, "%lld h %02lld min", s / 3600, s % 3600 / 60);
  else
    std::snprintf(buf, sizeof buf, "%lld d %02lld h", s / 86400, s % 86400 / 3600);
  return buf;
}

int runStatus(int argc, char **argv) {
  Limites lim;
  const char *dia = nullptr;
  const char *svg = nullptr; // the picture's file
  bool csv = false;
  const char *diaSaude = nullptr; // the day health's day; yesterday when not given
  int modos = 0;
  std::string erro;
  // A bad option must still answer in the check's own format.
  bool pedeVerificacao = false;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--check") == 0) pedeVerificacao = true;

  enum { O_CHECK = 256, O_AUDIT, O_TRAFEGO, O_CSV, O_SVG, O_PROMETHEUS, O_SEM_SERVICO, O_DIA,
         O_RELOGIO, O_LIMITE, O_FAIXA = O_LIMITE + 64 };
  // Rule parameters: whole numbers.
  static const struct {
    const char *nome;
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
      {"future-minutes", &Limites::futuroMin},
  };
  // Thresholds on one figure: ranges. minimo: the figure warns when it falls,
  // so a plain number keeps its meaning "below".
  static const struct {
    const char *nome;
    Limiar Limites::*campo;
    bool minimo;
  } FAIXAS[] = {
      {"lag-critical", &Limites::atrasoCritico, false},
      {"lag-warning", &Limites::atrasoAviso, false},
      {"unsent-warning", &Limites::registroAviso, false},
      {"queued-warning", &Limites::listaAviso, false},
      {"disk-warning", &Limites::discoAviso, true},
      {"implausible-pct", &Limites::foraFaixaPct, false},
      {"invalid-pct", &Limites::invalidasPct, false},
      {"volume-pct", &Limites::volumePct, false},
      {"disk-days", &Limites::discoDias, true},
  };
  const int nLimites = static_cast<int>(sizeof LIMITES / sizeof LIMITES[0]);
  const int nFaixas = static_cast<int>(sizeof FAIXAS / sizeof FAIXAS[0]);
  std::vector<struct option> opcoes = {
      {"help", no_argument, nullptr, 'h'},
      {"check", no_argument, nullptr, O_CHECK},
      {"audit", required_argument, nullptr, O_AUDIT},
      {"prometheus", optional_argument, nullptr, O_PROMETHEUS},
      {"no-service-check", no_argument, nullptr, O_SEM_SERVICO},
      {"trafego", required_argument, nullptr, O_TRAFEGO},
      {"csv", no_argument, nullptr, O_CSV},
      {"svg", required_argument, nullptr, O_SVG},
      {"dia", required_argument, nullptr, O_DIA},
      {"clock-warning", no_argument, nullptr, O_RELOGIO},
  };
  for (int k = 0; k < nLimites; ++k)
    opcoes.push_back({LIMITES[k].nome, required_argument, nullptr, O_LIMITE + k});
  for (int k = 0; k < nFaixas; ++k)
    opcoes.push_back({FAIXAS[k].nome, required_argument, nullptr, O_FAIXA + k});
  opcoes.push_back({nullptr, 0, nullptr, 0});

  const char *arquivo = nullptr;
  bool verificaPrograma = true;
  opterr = 0; // our own messages, in the mode's format
  optind = 1;
  int indice = -1;
  for (int c; erro.empty() && (c = getopt_long(argc, argv, ":h", opcoes.data(), &indice)) != -1;
       indice = -1) {
    if (c == 'h') {
      ajuda();
      return 0;
    } else if (c == O_CHECK) {
      g_modo = VERIFICACAO;
      ++modos;
    } else if (c == O_AUDIT) {
      g_modo = AUDITORIA;
      ++modos;
      dia = optarg;
    } else if (c == O_PROMETHEUS) {
      g_modo = PROMETHEUS;
      ++modos;
      arquivo = optarg;
    } else if (c == O_SEM_SERVICO) {
      verificaPrograma = false;
    } else if (c == O_TRAFEGO) {
      g_modo = TRAFEGO;
      ++modos;
      dia = optarg;
    } else if (c == O_CSV) {
      csv = true;
    } else if (c == O_SVG) {
      svg = optarg;
    } else if (c == O_DIA) {
      diaSaude = optarg;
      if (!diaValido(optarg))
        erro = "data invalida para --dia: '" + std::string(optarg) + "' (use AAAA-MM-DD)";
    } else if (c == O_RELOGIO) {
      lim.relogioAviso = true;
    } else if (c >= O_LIMITE && c < O_LIMITE + nLimites) {
      if (!inteiro(optarg, lim.*LIMITES[c - O_LIMITE].campo))
        erro = std::string("valor invalido para --") + LIMITES[c - O_LIMITE].nome;
    } else if (c >= O_FAIXA && c < O_FAIXA + nFaixas) {
      const auto &x = FAIXAS[c - O_FAIXA];
      if (!leLimiar(optarg, x.minimo, &(lim.*x.campo)))
        erro = std::string("valor invalido para --") + x.nome + ": '" + optarg +
               "' nao e um numero nem uma faixa [@]inicio:fim com inicio <= fim";
      if (x.campo == &Limites::atrasoAviso) lim.atrasoAvisoDado = true;
    } else if (c == ':') {
      const std::string nome = argv[optind - 1];
      if (nome.compare(0, 7, "--audit") == 0) {
        g_modo = AUDITORIA;
        erro = "--audit sem data (AAAA-MM-DD)";
      } else if (nome.compare(0, 9, "--trafego") == 0) {
        g_modo = TRAFEGO;
        erro = "--trafego sem data (AAAA-MM-DD)";
      } else if (nome.compare(0, 5, "--svg") == 0) {
        erro = "--svg sem arquivo";
      } else {
        erro = "valor invalido para " + nome;
      }
    } else {
      erro = "opcao desconhecida: " + std::string(argv[optind - 1]);
    }
  }
  // "--prometheus ARQUIVO": the file is the one word left.
  if (erro.empty() && g_modo == PROMETHEUS && !arquivo && optind == argc - 1)
    arquivo = argv[optind++];
  if (erro.empty() && optind < argc) erro = "opcao desconhecida: " + std::string(argv[optind]);
  if (modos > 1) erro = "use um so modo (--check, --audit, --trafego ou --prometheus)";
  if (erro.empty() && (csv || svg) && g_modo != TRAFEGO)
    erro = std::string(csv ? "--csv" : "--svg") + " so com --trafego";
  if (erro.empty() && csv && svg) erro = "use --csv ou --svg, nao os dois";
  if (erro.empty() && svg && !*svg) erro = "--svg sem arquivo";
  if (erro.empty() && diaSaude && (g_modo == AUDITORIA || g_modo == TRAFEGO))
    erro = std::string("--dia vale para o relatorio, --check e --prometheus; ") +
           (g_modo == AUDITORIA ? "--audit" : "--trafego") + " leva o seu proprio dia";
  if (!erro.empty()) {
    if (pedeVerificacao) {
      std::printf("VKR UNKNOWN - %s (veja --help)\n", erro.c_str());
      return VERIF_DESCONHECIDO;
    }
    std::fprintf(stderr, "viduzevazVKR-status: %s (veja --help)\n", erro.c_str());
    if (g_modo == TRAFEGO) return TRAFEGO_IMPOSSIVEL;
    if (g_modo == PROMETHEUS) return PROMETHEUS_IMPOSSIVEL;
    return g_modo == AUDITORIA ? AUDIT_IMPOSSIVEL : VERIF_DESCONHECIDO;
  }

  if (g_modo == PROMETHEUS && !abrePrometheus(arquivo)) return PROMETHEUS_IMPOSSIVEL;
  setDbFailureHook(falhaBanco);
  if (g_modo == AUDITORIA) return auditoria(dia);
  if (g_modo == TRAFEGO)
    return trafego(dia, svg ? SAIDA_SVG : csv ? SAIDA_CSV : SAIDA_TEXTO, svg, lim);
  Fatos f{};
  if (diaSaude) f.saude.dia = diaSaude;
  // The metrics read the day health themselves, once a day.
  leFatos(f, lim, g_modo == RELATORIO, g_modo != PROMETHEUS);
  if (verificaPrograma) leExecucao(f);
  if (g_modo == VERIFICACAO) return imprimeVerificacao(f, lim);
  if (g_modo == PROMETHEUS) return prometheus(f, lim);
  imprimeRelatorio(f, lim);
  return 0;
}
