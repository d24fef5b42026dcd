// The facts in the Prometheus text format, for node_exporter's textfile
// collector: the file is replaced whole, so a scrape never reads half of it.
#include "status/status_internal.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The file named on the command line (empty: standard output) and the
// temporary file beside it that becomes it.
std::string g_destino;
ArquivoNovo g_novo;

void falha(const std::string &o_que) {
  std::fprintf(stderr, "viduzevazVKR-status: %s\n", o_que.c_str());
}

// Writes the text and puts the file in place. Any failure removes the temporary file.
int publica(const std::string &texto) {
  if (g_destino.empty()) {
    const bool ok = std::fwrite(texto.data(), 1, texto.size(), stdout) == texto.size() &&
                    std::fflush(stdout) == 0;
    if (!ok) falha(std::string("saida padrao: ") + std::strerror(errno));
    return ok ? 0 : 2;
  }
  std::string erro;
  if (concluiInteiro(g_novo, texto, &erro)) return 0;
  falha(erro);
  return 2;
}

struct Texto {
  std::string s;
  // One metric's HELP and TYPE lines; its samples follow.
  void metrica(const char *nome, const char *tipo, const char *ajuda) {
    s += std::string("# HELP ") + nome + " " + ajuda + "\n# TYPE " + nome + " " + tipo + "\n";
  }
  void amostra(const char *nome, const std::string &rotulos, double v) {
    char b[64];
    std::snprintf(b, sizeof b, " %.10g\n", v);
    s += nome + (rotulos.empty() ? "" : "{" + rotulos + "}") + b;
  }
  void gauge(const char *nome, const char *ajuda, double v) {
    metrica(nome, "gauge", ajuda);
    amostra(nome, "", v);
  }
};

// The day health changes once a day: it is worked out on the first run that
// judges a day and kept beside the metrics file, keyed by the day, the
// configuration the program counts with and the thresholds it was judged by.
// With it comes the last 7 days' passage count, the database's growth rate.
const char *const CACHE_CABECALHO = "viduzevazVKR-status: saude dos detectores, versao 1";
const char *const CACHE_SUFIXO = ".day-health";

std::string chaveSaude(const Fatos &f, const Limites &lim) {
  std::string k = diaDaSaude(f);
  char b[256];
  std::snprintf(b, sizeof b, " pistas %d periodo %d eixos %d fatores %d %d %d %d %d %d %d",
                nr_pistas, TimeAmostra, p_eixos, fator_me40, fator_40_60, fator_60_80,
                fator_80_100, fator_100_120, fator_120_140, fator_ma140);
  k += b;
  for (int p = 0; p < nr_pistas; ++p) k += " d" + std::to_string(faixas[p].DISTANCIA);
  for (int c = 0; c < MAX_CATEGORIAS; ++c) {
    std::snprintf(b, sizeof b, " c%d:%d:%d", categoria[c].compr_min, categoria[c].compr_max,
                  categoria[c].eixos);
    k += b;
  }
  std::snprintf(b, sizeof b, " limites %d %d %d %s %d %d %s %d %s %d", lim.paradaHoras,
                lim.paradaOutras, lim.sequenciaConstante, textoLimiar(lim.foraFaixaPct).c_str(),
                lim.velocidadeMax, lim.comprimentoMax, textoLimiar(lim.invalidasPct).c_str(),
                lim.noiteMin, textoLimiar(lim.volumePct).c_str(), lim.volumeSemanas);
  return k + b;
}

bool leCache(const std::string &caminho, const std::string &chave, Fatos &f) {
  FILE *c = std::fopen(caminho.c_str(), "r");
  if (!c) return false;
  std::vector<std::string> linhas;
  char b[1024];
  while (std::fgets(b, sizeof b, c)) linhas.push_back(std::string(b, std::strcspn(b, "\n")));
  std::fclose(c);
  if (linhas.size() != 3 + static_cast<size_t>(nr_pistas) || linhas[0] != CACHE_CABECALHO ||
      linhas[1] != "chave " + chave)
    return false;
  long long semana;
  if (std::sscanf(linhas[2].c_str(), "semana %lld", &semana) != 1) return false;
  SaudeDia s{};
  s.dia = diaDaSaude(f);
  for (int p = 1; p <= nr_pistas; ++p) {
    int pista, estado, n = 0;
    if (std::sscanf(linhas[2 + p].c_str(), "pista %d %d %n", &pista, &estado, &n) != 2 || n == 0 ||
        pista != p || estado < 0 || estado >= N_ESTADOS)
      return false;
    s.estado[p - 1] = static_cast<EstadoPista>(estado);
    s.figuras[p - 1] = linhas[2 + p].substr(static_cast<size_t>(n));
  }
  f.saude = s;
  f.placa.passagens7d = semana;
  return true;
}

// The day health and the board checks, the day's part from the cache when it holds.
void leSaudeDoDia(Fatos &f, const Limites &lim) {
  const std::string chave = chaveSaude(f, lim);
  const std::string cache = g_destino.empty() ? "" : g_destino + CACHE_SUFIXO;
  if (!cache.empty() && leCache(cache, chave, f)) {
    lePlaca(f, lim, false);
    return;
  }
  leSaude(f, lim);
  // A day is kept once it ended a quarter of an hour ago: its last passages
  // have then reached the database.
  const time_t fim = horaDe(f.saude.dia + " 23:59:59");
  if (cache.empty() || fim < 0 || f.agoraT < fim + 1 + 15 * 60) return;
  std::string t = std::string(CACHE_CABECALHO) + "\nchave " + chave + "\nsemana " +
                  std::to_string(f.placa.passagens7d) + "\n";
  for (int p = 1; p <= nr_pistas; ++p)
    t += "pista " + std::to_string(p) + " " + std::to_string(f.saude.estado[p - 1]) + " " +
         f.saude.figuras[p - 1] + "\n";
  std::string erro;
  if (!gravaInteiro(cache, t, &erro)) falha(erro);
}

void up(Texto &t, int v) {
  t.gauge("vkr_up",
          "1 quando o banco de dados respondeu e a configuracao foi lida; com 0 nenhuma outra "
          "metrica e escrita",
          v);
}

} // namespace

bool abrePrometheus(const char *arquivo) {
  if (!arquivo) return true;
  g_destino = arquivo;
  // Beside the file, so that the rename stays on its file system; node_exporter
  // reads only names ending in ".prom".
  std::string erro;
  if (abreInteiro(g_novo, g_destino, &erro)) return true;
  falha("nao foi possivel escrever " + g_destino + ": " + erro);
  return false;
}

int prometheusSemBanco() {
  Texto t;
  up(t, 0);
  return publica(t.s);
}

int prometheus(Fatos &f, const Limites &lim) {
  leSaudeDoDia(f, lim);
  Texto t;
  up(t, 1);
  const std::vector<Problema> v = problemas(f, lim);
  int config = 1, avisos = 0, criticos = 0;
  for (const Problema &p : v) {
    if (p.secao == S_CONFIG) config = 0;
    (p.gravidade == CRITICO ? criticos : avisos)++;
  }
  t.gauge("vkr_config_ok",
          "1 quando a configuracao nao tem problema que o viduzevazVKR recuse ou trate mal", config);
  if (f.programa >= 0)
    t.gauge("vkr_program_running",
            "1 quando o viduzevazVKR esta rodando (o estado do servico sob o systemd)",
            f.programa);
  t.metrica("vkr_problems", "gauge",
            "Problemas que viduzevazVKR-status --check aponta, por gravidade");
  t.amostra("vkr_problems", "severity=\"warning\"", avisos);
  t.amostra("vkr_problems", "severity=\"critical\"", criticos);

  t.gauge("vkr_lag_seconds",
          "Atraso da consolidacao: o relogio menos a passagem pendente mais antiga de um "
          "intervalo encerrado; 0 sem nenhuma",
          static_cast<double>(f.atrasoS));
  t.gauge("vkr_pending_passages", "Passagens ainda nao consolidadas",
          static_cast<double>(f.pendentes));
  if (f.intervalosVencidos >= 0)
    t.gauge("vkr_ended_intervals_waiting", "Intervalos encerrados com passagens por consolidar",
            static_cast<double>(f.intervalosVencidos));

  t.gauge("vkr_records_unsent", "Registros em amostras ainda nao enviados (ENVIADO=0)",
          static_cast<double>(f.naoEnviados));
  t.gauge("vkr_oldest_unsent_record_age_seconds",
          "Espera do registro nao enviado mais antigo, desde que seu arquivo foi escrito; 0 sem "
          "nenhum",
          static_cast<double>(f.naoEnviados ? f.registroIdadeS : 0));
  if (!f.ultimoIntervalo.empty()) {
    const time_t u = horaDe(f.ultimoIntervalo);
    if (u >= 0)
      t.gauge("vkr_last_record_timestamp_seconds",
              "Inicio do intervalo mais recente em amostras, tempo Unix",
              static_cast<double>(u));
  }

  t.gauge("vkr_picture_lists_queued", "Listas de imagens na fila do envio, ainda nao enviadas",
          static_cast<double>(f.listasFila));
  t.gauge("vkr_oldest_queued_picture_list_age_seconds",
          "Espera da lista de imagens na fila mais antiga, desde a sua copia; 0 sem nenhuma",
          static_cast<double>(f.listasFila ? f.listaIdadeS : 0));
  if (f.ftpLegivel)
    t.gauge("vkr_picture_lists_without_copy",
            "Listas de imagens na fila sem a copia no diretorio de envio",
            static_cast<double>(f.copiasFaltandoN));

  t.metrica("vkr_lane_passages_last_hour", "gauge", "Passagens da pista na ultima hora");
  for (int p = 1; p <= nr_pistas; ++p)
    t.amostra("vkr_lane_passages_last_hour", "lane=\"" + std::to_string(p) + "\"",
              static_cast<double>(f.pista1h[p - 1]));

  t.metrica("vkr_lane_health", "gauge",
            "Saude da pista no dia julgado (ontem, ou --dia): 1 no seu estado, o primeiro que "
            "falha, ou ok");
  for (int p = 1; p <= nr_pistas; ++p)
    for (int e = 0; e < N_ESTADOS; ++e)
      t.amostra("vkr_lane_health",
                "lane=\"" + std::to_string(p) + "\",state=\"" + NOME_ESTADO[e] + "\"",
                f.saude.estado[p - 1] == e);

  t.gauge("vkr_future_passages",
          "Passagens com data futura, alem do limite a frente do relogio: o programa as deixa "
          "esperando",
          static_cast<double>(f.placa.futuras));
  if (f.placa.relogioSincronizado >= 0)
    t.gauge("vkr_clock_synchronized", "1 quando o kernel diz que o relogio esta sincronizado",
            f.placa.relogioSincronizado);

  if (f.discoLido)
    t.gauge("vkr_disk_free_ratio",
            "Fracao livre do sistema de arquivos do diretorio dos registros (0 a 1)",
            f.discoLivrePct / 100);
  // For the alert rules: the lag in periods, and the time the database's disk has left.
  if (!configuracaoRecusada(f))
    t.gauge("vkr_period_seconds", "Periodo das amostras (tempos.TEMPO_AMOSTRA) em segundos",
            TimeAmostra * 60.0);
  if (f.placa.discoLido && f.placa.diasRestantes >= 0)
    t.gauge("vkr_db_disk_time_left_seconds",
            "Tempo ate encher o disco do banco de dados no ritmo dos ultimos 7 dias; ausente sem "
            "crescimento",
            f.placa.diasRestantes * 86400);
  return publica(t.s);
}
