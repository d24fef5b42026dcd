// Presentation: the facts in the Prometheus text format, for node_exporter's
// textfile collector: the file is replaced whole, so a scrape never reads half of it.
#include "status/prometheus.h"

#include "status/dates.h"
#include "status/modes.h"
#include "status/whole_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Every failure message carries the tool's prefix on stderr.
void falha(const std::string &o_que) {
  std::fprintf(stderr, "viduzevazVKR-status: %s\n", o_que.c_str());
}

// Writes the text and puts the file in place. Any failure removes the temporary file.
int publica(SaidaPrometheus &saida, const std::string &texto) {
  // An empty destination means standard output; the write counts only when every byte went out and
  // the flush succeeded, with errno naming the cause otherwise.
  if (saida.destino.empty()) {
    const bool ok = std::fwrite(texto.data(), 1, texto.size(), stdout) == texto.size() &&
                    std::fflush(stdout) == 0;
    if (!ok) falha(std::string("saida padrao: ") + std::strerror(errno));
    return ok ? 0 : STATUS_IMPOSSIVEL;
  }
  std::string erro;
  // The whole file goes through gravaInteiro; its error text is printed as given and the run exits
  // with the can't-run status.
  if (gravaInteiro(saida.destino, texto, &erro)) return 0;
  falha(erro);
  return STATUS_IMPOSSIVEL;
}

// Collects the exposition text in memory, so nothing is published until every metric is written.
struct Texto {
  std::string s;
  // One metric's HELP and TYPE lines; its samples follow.
  void metrica(const char *nome, const char *tipo, const char *ajuda) {
    s += std::string("# HELP ") + nome + " " + ajuda + "\n# TYPE " + nome + " " + tipo + "\n";
  }
  // One sample line, value in %.10g; braces appear only with labels, so ("vkr_problems",
  // "severity=\"warning\"", 3) gives vkr_problems{severity="warning"} 3.
  void amostra(const char *nome, const std::string &rotulos, double v) {
    char b[64];
    std::snprintf(b, sizeof b, " %.10g\n", v);
    s += nome + (rotulos.empty() ? "" : "{" + rotulos + "}") + b;
  }
  // A gauge with one unlabeled sample: its HELP, TYPE and value together.
  void gauge(const char *nome, const char *ajuda, double v) {
    metrica(nome, "gauge", ajuda);
    amostra(nome, "", v);
  }
};

void up(Texto &t, int v) {
  t.gauge("vkr_up",
          "1 quando o banco de dados respondeu e a configuracao foi lida; com 0 nenhuma outra "
          "metrica e escrita",
          v);
}

} // namespace

// A null name keeps destino untouched, which means standard output; a named file is checked for
// writing before any reading starts.
bool abrePrometheus(const char *arquivo, SaidaPrometheus *saida) {
  if (!arquivo) return true;
  saida->destino = arquivo;
  // Checked now, written once there is something to write: a run killed while
  // it reads leaves nothing behind.
  std::string erro;
  if (podeGravar(saida->destino, &erro)) return true;
  falha("nao foi possivel escrever " + saida->destino + ": " + erro);
  return false;
}

// The file then holds vkr_up 0 and nothing else, as the vkr_up help text promises.
int prometheusSemBanco(SaidaPrometheus &saida) {
  Texto t;
  up(t, 0);
  return publica(saida, t.s);
}

int prometheus(SaidaPrometheus &saida, const Fatos &f, const Configuracao &c,
               const Limites &lim) {
  Texto t;
  up(t, 1);
  const std::vector<Problema> v = problemas(f, c, lim);
  // Configuration stays 1 until any S_CONFIG problem appears; notes count as neither warnings nor
  // criticals.
  int config = 1, avisos = 0, criticos = 0;
  for (const Problema &p : v) {
    if (p.secao == S_CONFIG) config = 0;
    if (p.gravidade == CRITICO) ++criticos;
    else if (p.gravidade == AVISO) ++avisos;
  }
  t.gauge("vkr_config_ok",
          "1 quando a configuracao nao tem problema que o viduzevazVKR recuse ou trate mal", config);
  // A negative program state is unknown, and the gauge is left out rather than given a false 0 or
  // 1.
  if (f.programa >= 0)
    t.gauge("vkr_program_running",
            "1 quando o viduzevazVKR esta rodando (o estado do servico sob o systemd)",
            f.programa);
  // The board's identity, for a fleet to join and group its boards by station.
  t.metrica("vkr_info", "gauge",
            "Identidade do contador: estacao (rede.IDVK), pistas e periodo das amostras em minutos; "
            "sempre 1");
  // With no rows in the rede table the station label is an empty string, so the series keeps its
  // label set.
  t.amostra("vkr_info",
            "station=\"" + (c.leitura.linhasRede ? std::to_string(c.id) : std::string()) +
                "\",lanes=\"" + std::to_string(c.pistas) + "\",period_minutes=\"" +
                std::to_string(c.T) + "\"",
            1);
  t.metrica("vkr_problems", "gauge",
            "Problemas que viduzevazVKR-status --check aponta, por gravidade");
  // Both severities are always written, 0 included, so an alert rule sees the series even on a
  // healthy board.
  t.amostra("vkr_problems", "severity=\"warning\"", avisos);
  t.amostra("vkr_problems", "severity=\"critical\"", criticos);

  t.gauge("vkr_lag_seconds",
          "Atraso da consolidacao: ha quanto tempo terminou o intervalo encerrado mais antigo "
          "com passagens por consolidar; 0 sem nenhum",
          static_cast<double>(f.atrasoS));
  t.gauge("vkr_pending_passages", "Passagens ainda nao consolidadas",
          static_cast<double>(f.pendentes));
  // A negative count marks a period the count does not support, so the gauge is omitted.
  if (f.intervalosVencidos >= 0)
    t.gauge("vkr_ended_intervals_waiting", "Intervalos encerrados com passagens por consolidar",
            static_cast<double>(f.intervalosVencidos));

  t.gauge("vkr_records_unsent", "Registros em amostras ainda nao enviados (ENVIADO=0)",
          static_cast<double>(f.naoEnviados));
  // The age is forced to 0 when nothing waits, so a stale age field never shows as a wait.
  t.gauge("vkr_oldest_unsent_record_age_seconds",
          "Espera do registro nao enviado mais antigo, desde que seu arquivo foi escrito; 0 sem "
          "nenhum",
          static_cast<double>(f.naoEnviados ? f.registroIdadeS : 0));
  if (!f.ultimoIntervalo.empty()) {
    const time_t u = horaDe(f.ultimoIntervalo);
    // A negative time is a text horaDe could not read; the gauge is then omitted.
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
  // The missing-copy count is written only when the upload directory could be read, as the count
  // means nothing otherwise.
  if (f.ftpLegivel)
    t.gauge("vkr_picture_lists_without_copy",
            "Listas de imagens na fila sem a copia no diretorio de envio",
            static_cast<double>(f.copiasFaltandoN));

  t.metrica("vkr_lane_passages_last_hour", "gauge", "Passagens da pista na ultima hora");
  for (int p = 1; p <= c.pistas; ++p)
    t.amostra("vkr_lane_passages_last_hour", "lane=\"" + std::to_string(p) + "\"",
              static_cast<double>(f.pista1h[p - 1]));

  t.metrica("vkr_lane_health", "gauge",
            "Saude da pista no dia julgado (ontem depois das 00:15, ou --dia): 1 no seu "
            "estado, o primeiro que falha, ou ok");
  // Each lane gets one sample per state, 1 for the state it is in and 0 for the rest: 2 lanes give
  // 2 × N_ESTADOS samples.
  for (int p = 1; p <= c.pistas; ++p)
    for (int e = 0; e < N_ESTADOS; ++e)
      t.amostra("vkr_lane_health",
                "lane=\"" + std::to_string(p) + "\",state=\"" + NOME_ESTADO[e] + "\"",
                f.saude.estado[p - 1] == e);
  // Only the lanes the calibration judged; without any, no family either.
  bool julgadas = false;
  // The family header is written only when some lane was judged, so an unjudged board has no empty
  // family.
  for (int p = 1; p <= c.pistas; ++p) julgadas = julgadas || f.saude.calibracao[p - 1].julgada;
  if (julgadas)
    t.metrica("vkr_lane_car_length_median_meters", "gauge",
              "Comprimento mediano dos carros da pista no dia julgado, das pistas julgadas na "
              "calibracao");
  // mediana is divided by 100 to give the meters the metric name states.
  for (int p = 1; p <= c.pistas; ++p)
    if (f.saude.calibracao[p - 1].julgada)
      t.amostra("vkr_lane_car_length_median_meters", "lane=\"" + std::to_string(p) + "\"",
                f.saude.calibracao[p - 1].mediana / 100);

  t.gauge("vkr_book_missing",
          "Dias que a saude do dia e a projecao do disco precisam e que nem o livro dos dias "
          "tinha nem esta execucao leu; as regras que os usam nao julgam",
          f.livroFaltando);
  t.gauge("vkr_future_passages",
          "Passagens com data futura, alem do limite a frente do relogio: o programa as deixa "
          "esperando",
          static_cast<double>(f.placa.futuras));
  // Only a known sync state, 0 or 1, is published; a negative one leaves the gauge out.
  if (f.placa.relogioSincronizado >= 0)
    t.gauge("vkr_clock_synchronized", "1 quando o kernel diz que o relogio esta sincronizado",
            f.placa.relogioSincronizado);

  // The percentage becomes a ratio: 37.5 % free is written as 0.375.
  if (f.discoLido)
    t.gauge("vkr_disk_free_ratio",
            "Fracao livre do sistema de arquivos do diretorio dos registros (0 a 1)",
            f.discoLivrePct / 100);
  // For the alert rules: the lag in periods, and the time the database's disk has left.
  if (recusaDaConfiguracao(c).empty())
    t.gauge("vkr_period_seconds", "Periodo das amostras (tempos.TEMPO_AMOSTRA) em segundos",
            c.T * 60.0);
  // Days become seconds at 86400 a day; no growth, a negative count, leaves the gauge out.
  if (f.placa.discoLido && f.placa.diasRestantes >= 0)
    t.gauge("vkr_db_disk_time_left_seconds",
            "Tempo ate encher o disco do banco de dados no ritmo dos ultimos 7 dias; ausente sem "
            "crescimento",
            f.placa.diasRestantes * 86400);
  return publica(saida, t.s);
}
