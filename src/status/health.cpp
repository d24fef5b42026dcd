// Day health: whether each lane's counts of one day can be believed, judged on
// the program's own counting, and the board checks that decide whether the
// counter can keep counting (clock, index, the database's disk).
#include "engine/engine.h"
#include "status/status_internal.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <sys/statvfs.h>
#include <sys/timex.h>

const char *const NOME_ESTADO[N_ESTADOS] = {"ok",
                                            "parada",
                                            "valor constante",
                                            "fora da faixa",
                                            "leituras invalidas",
                                            "noite maior que dia",
                                            "volume anormal"};

namespace {

// The hours a stopped lane is looked for in: traffic is too thin at night to
// tell a dead detector from an empty road.
const int PARADA_DE = 5, PARADA_ATE = 22;
const int HORA_NOITE = 1, HORA_DIA = 13;
const int SEMANAS = 4;

long long num(MYSQL_ROW row, int i) { return row[i] ? std::atoll(row[i]) : 0; }

// More than pct percent of total, exactly.
double pct(long long n, long long total) { return total > 0 ? 100.0 * n / total : 0.0; }

// n of total as a percentage in the range's alert zone; no passage, no share.
bool acimaDe(long long n, long long total, const Limiar &limite) {
  return total > 0 && alerta(limite, pct(n, total));
}

// The day dias days from dia (both AAAA-MM-DD); noon keeps a DST change out of it.
std::string diaDeslocado(const std::string &dia, int dias) {
  const time_t t = horaDe(dia + " 12:00:00");
  struct tm tm;
  localtime_r(&t, &tm);
  tm.tm_mday += dias;
  tm.tm_isdst = -1;
  const time_t u = mktime(&tm);
  localtime_r(&u, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  return buf;
}

long long totalDia(const ContagemHoraria &c, int i) {
  long long t = 0;
  for (int h = 0; h < 24; ++h) t += c.hora[i][h];
  return t;
}

std::string bytes(double b) {
  static const char *const UNIDADES[] = {"B", "KiB", "MiB", "GiB", "TiB"};
  int u = 0;
  while (b >= 1024 && u < 4) b /= 1024, ++u;
  return u ? texto("%.1f %s", b, UNIDADES[u]) : texto("%.0f B", b);
}

// The day's statements name the index: a few busy days of a long history can
// make the optimizer prefer reading the whole table, for seconds.
std::string comIndice(const Placa &b) { return passagensComIndice(b.indice); }

void leDia(Fatos &f, const Limites &lim) {
  SaudeDia &s = f.saude;
  const char *d = s.dia.c_str();
  const std::string tabela = comIndice(f.placa);
  char stmt[1024];
  // One streamed statement on the (consol, DATAHORA) index; its order is that
  // of the constant-reading runs.
  std::snprintf(stmt, sizeof stmt,
                "select NR_PISTA, TVEL, NR_EIXOS, TOCUP, DATAHORA from %s where consol in (0, 1) "
                "and DATAHORA between '%s 00:00:00' and '%s 23:59:59' order by DATAHORA, ID",
                tabela.c_str(), d, d);
  consulta(stmt, [&](MYSQL_ROW r) { somaPassagemDia(s, r[0], r[1], r[2], r[3], r[4], lim); });

  // The same weekday of the weeks before, in one grouped count of the counted rows.
  std::string semanas[SEMANAS], dias;
  for (int w = 0; w < SEMANAS; ++w) {
    semanas[w] = diaDeslocado(s.dia, -7 * (w + 1));
    dias += texto("%sDATAHORA between '%s 00:00:00' and '%s 23:59:59'", w ? " or " : "",
                  semanas[w].c_str(), semanas[w].c_str());
  }
  char cond[CONDICAO_SIZE];
  condicaoContada(cond, sizeof cond);
  std::snprintf(stmt, sizeof stmt,
                "select NR_PISTA, date(DATAHORA), count(*) from %s where consol in (0, 1) and "
                "(%s) and %s group by NR_PISTA, date(DATAHORA)",
                tabela.c_str(), dias.c_str(), cond);
  consulta(stmt, [&](MYSQL_ROW r) {
    const long long pista = num(r, 0);
    if (pista < 1 || pista > MAX_PISTAS || !r[1]) return;
    for (int w = 0; w < SEMANAS; ++w)
      if (semanas[w] == r[1]) s.contagem.semanas[w][pista - 1] = num(r, 2);
  });

  for (int p = 1; p <= nr_pistas; ++p) s.estado[p - 1] = estadoPista(s, p, lim, &s.figuras[p - 1]);
}

void leRelogio(Fatos &f, const Limites &lim) {
  Placa &b = f.placa;
  const std::string limite = textoHora(f.agoraT + 60LL * lim.futuroMin);
  char stmt[256];
  std::snprintf(stmt, sizeof stmt,
                "select count(*), max(DATAHORA) from passagens where consol in (0, 1) and "
                "DATAHORA > '%s'",
                limite.c_str());
  consulta(stmt, [&](MYSQL_ROW r) {
    b.futuras = num(r, 0);
    b.futuraMaior = r[1] ? r[1] : "";
  });
  // Reading the kernel's state needs no privilege.
  struct timex tx;
  std::memset(&tx, 0, sizeof tx);
  const int estado = ntp_adjtime(&tx);
  b.relogioSincronizado = estado == -1 ? -1 : (estado == TIME_ERROR || (tx.status & STA_UNSYNC)) ? 0 : 1;
}

void leBanco(Fatos &f, bool semana) {
  Placa &b = f.placa;
  long long tamanho = 0, linhas = 0;
  consulta("select @@datadir, (select data_length + index_length from information_schema.tables "
           "where table_schema = database() and table_name = 'passagens'), (select table_rows "
           "from information_schema.tables where table_schema = database() and table_name = "
           "'passagens')",
           [&](MYSQL_ROW r) {
             b.datadir = r[0] ? r[0] : "";
             tamanho = num(r, 1);
             linhas = num(r, 2);
           });
  b.bytesPorLinha = linhas > 0 ? static_cast<double>(tamanho) / linhas : 0;
  if (semana) {
    char stmt[256];
    std::snprintf(stmt, sizeof stmt,
                  "select count(*) from passagens where consol in (0, 1) and DATAHORA > '%s' and "
                  "DATAHORA <= '%s'",
                  textoHora(f.agoraT - 7 * 86400LL).c_str(), f.agora);
    consulta(stmt, [&](MYSQL_ROW r) { b.passagens7d = num(r, 0); });
  }

  struct statvfs sv;
  if (b.datadir.empty() || statvfs(b.datadir.c_str(), &sv) != 0) {
    b.discoErro = b.datadir.empty() ? std::string("@@datadir vazio")
                                    : b.datadir + ": " + std::strerror(errno);
    return;
  }
  b.discoLido = true;
  b.livreBytes = static_cast<double>(sv.f_bavail) * static_cast<double>(sv.f_frsize);
  const double porDia = b.passagens7d / 7.0 * b.bytesPorLinha;
  b.diasRestantes = porDia > 0 ? b.livreBytes / porDia : -1;
}

} // namespace

bool falhaParada(const ContagemHoraria &c, int pista, const Limites &lim, std::string *figuras) {
  const int i = pista - 1;
  int melhorDe = -1, melhorN = 0, de = -1;
  long long outrasMelhor = 0, outras = 0;
  for (int h = PARADA_DE; h < PARADA_ATE; ++h) {
    long long o = 0;
    for (int k = 0; k < MAX_PISTAS; ++k)
      if (k != i) o += c.hora[k][h];
    if (c.hora[i][h] == 0 && o >= lim.paradaOutras) {
      if (de < 0) de = h, outras = 0;
      outras += o;
      if (h - de + 1 > melhorN) melhorN = h - de + 1, melhorDe = de, outrasMelhor = outras;
    } else {
      de = -1;
    }
  }
  if (melhorN < lim.paradaHoras || melhorN == 0) return false;
  *figuras = texto("0 passagens das %02d:00 as %02d:00 enquanto as outras contaram %lld", melhorDe,
                   melhorDe + melhorN, outrasMelhor);
  return true;
}

bool falhaNoite(const ContagemHoraria &c, int pista, const Limites &lim, std::string *figuras) {
  const long long noite = c.hora[pista - 1][HORA_NOITE], dia = c.hora[pista - 1][HORA_DIA];
  if (noite <= dia || noite < lim.noiteMin) return false;
  *figuras = texto("%lld passagens das %02d:00 as %02d:59 contra %lld das %02d:00 as %02d:59",
                   noite, HORA_NOITE, HORA_NOITE, dia, HORA_DIA, HORA_DIA);
  return true;
}

bool falhaVolume(const ContagemHoraria &c, int pista, const Limites &lim, std::string *figuras) {
  std::vector<long long> v;
  for (int w = 0; w < SEMANAS; ++w)
    if (c.semanas[w][pista - 1] > 0) v.push_back(c.semanas[w][pista - 1]);
  if (static_cast<int>(v.size()) < std::max(lim.volumeSemanas, 1)) return false;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  const double mediana = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
  const long long total = totalDia(c, pista - 1);
  const double desvio = 100.0 * (static_cast<double>(total) - mediana) / mediana;
  if (!alerta(lim.volumePct, std::abs(desvio))) return false;
  *figuras = texto("%lld passagens no dia contra a mediana de %.*f em %d semanas (%+.1f %%)",
                   total, mediana == std::floor(mediana) ? 0 : 1, mediana, static_cast<int>(n),
                   desvio);
  return true;
}

bool falhaConstante(const LeiturasPista &l, const Limites &lim, std::string *figuras) {
  if (l.maiorSequencia < std::max(lim.sequenciaConstante, 1)) return false;
  *figuras = texto("%lld passagens seguidas com TVEL %s e TOCUP %s desde %s", l.maiorSequencia,
                   l.seqTvel.c_str(), l.seqTocup.c_str(), l.seqInicio.c_str());
  return true;
}

bool falhaForaFaixa(const LeiturasPista &l, const Limites &lim, std::string *figuras) {
  if (!acimaDe(l.foraFaixa, l.contadas, lim.foraFaixaPct)) return false;
  *figuras = texto("%lld de %lld passagens contadas (%.1f %%) acima de %d km/h ou de %d cm",
                   l.foraFaixa, l.contadas, pct(l.foraFaixa, l.contadas), lim.velocidadeMax,
                   lim.comprimentoMax);
  return true;
}

bool falhaInvalidas(const LeiturasPista &l, const Limites &lim, std::string *figuras) {
  const long long n = l.passagens - l.contadas;
  if (!acimaDe(n, l.passagens, lim.invalidasPct)) return false;
  *figuras = texto("%lld de %lld passagens (%.1f %%) nao contadas pelo programa", n, l.passagens,
                   pct(n, l.passagens));
  return true;
}

std::string indiceConsolDatahora() {
  std::string nome, primeira, achado;
  consulta("select index_name, seq_in_index, column_name from information_schema.statistics "
           "where table_schema = database() and table_name = 'passagens' and seq_in_index <= 2 "
           "order by index_name, seq_in_index",
           [&](MYSQL_ROW r) {
             const std::string indice = r[0] ? r[0] : "", coluna = r[2] ? r[2] : "";
             if (num(r, 1) == 1) {
               nome = indice;
               primeira = coluna;
             } else if (achado.empty() && indice == nome &&
                        strcasecmp(primeira.c_str(), "consol") == 0 &&
                        strcasecmp(coluna.c_str(), "DATAHORA") == 0) {
               achado = indice;
             }
           });
  return achado;
}

std::string passagensComIndice(const std::string &indice) {
  if (indice.empty()) return "passagens";
  std::string nome;
  for (char c : indice) nome += c == '`' ? std::string("``") : std::string(1, c);
  return "passagens force index (`" + nome + "`)";
}

EstadoPista estadoPista(const SaudeDia &s, int pista, const Limites &lim, std::string *figuras) {
  const LeiturasPista &l = s.leituras[pista - 1];
  figuras->clear();
  if (falhaParada(s.contagem, pista, lim, figuras)) return EST_PARADA;
  if (falhaConstante(l, lim, figuras)) return EST_CONSTANTE;
  if (falhaForaFaixa(l, lim, figuras)) return EST_FORA_FAIXA;
  if (falhaInvalidas(l, lim, figuras)) return EST_INVALIDAS;
  if (falhaNoite(s.contagem, pista, lim, figuras)) return EST_NOITE;
  if (falhaVolume(s.contagem, pista, lim, figuras)) return EST_VOLUME;
  return EST_OK;
}

void somaPassagemDia(SaudeDia &s, const char *pista, const char *tvel, const char *eixos,
                     const char *tocup, const char *datahora, const Limites &lim) {
  if (!pista) return;
  const int n = atoiDb(pista);
  if (n < 1 || n > std::min(nr_pistas, MAX_PISTAS)) return;
  LeiturasPista &l = s.leituras[n - 1];
  ++l.passagens;
  SomaPista somas[MAX_PISTAS] = {};
  PassagemContada p;
  if (!contaPassagem(pista, tvel, eixos, tocup, somas, &p)) return;
  ++l.contadas;
  const char *quando = datahora ? datahora : "";
  // "AAAA-MM-DD HH:MM:SS": the clock hour.
  if (std::strlen(quando) >= 13) {
    const int h = std::atoi(quando + 11);
    if (h >= 0 && h < 24) ++s.contagem.hora[n - 1][h];
  }
  // The values the program counts with: the corrected speed, the length in cm.
  if (p.velocidade > static_cast<float>(lim.velocidadeMax) ||
      cutToInt(p.compr * 100) > lim.comprimentoMax)
    ++l.foraFaixa;
  if (l.seqAtual > 0 && l.atualTvel == tvel && l.atualTocup == tocup) {
    ++l.seqAtual;
  } else {
    l.seqAtual = 1;
    l.atualTvel = tvel;
    l.atualTocup = tocup;
    l.atualInicio = quando;
  }
  if (l.seqAtual > l.maiorSequencia) {
    l.maiorSequencia = l.seqAtual;
    l.seqTvel = l.atualTvel;
    l.seqTocup = l.atualTocup;
    l.seqInicio = l.atualInicio;
  }
}

double invalidasPct(const SaudeDia &s, int pista) {
  const LeiturasPista &l = s.leituras[pista - 1];
  return pct(l.passagens - l.contadas, l.passagens);
}

std::string diaDaSaude(const Fatos &f) {
  return f.saude.dia.empty() ? diaDeslocado(textoHora(f.agoraT).substr(0, 10), -1) : f.saude.dia;
}

void leSaude(Fatos &f, const Limites &lim) {
  f.saude.dia = diaDaSaude(f);
  f.placa.indice = indiceConsolDatahora();
  leDia(f, lim);
  leRelogio(f, lim);
  leBanco(f, true);
}

void lePlaca(Fatos &f, const Limites &lim, bool semana) {
  f.placa.indice = indiceConsolDatahora();
  leRelogio(f, lim);
  leBanco(f, semana);
}

void problemasSaude(const Fatos &f, const Limites &lim, std::vector<Problema> &v) {
  const SaudeDia &s = f.saude;
  for (int p = 1; p <= nr_pistas; ++p)
    if (s.estado[p - 1] != EST_OK)
      v.push_back({AVISO, S_SAUDE,
                   texto("pista %d %s: %s", p, NOME_ESTADO[s.estado[p - 1]],
                         s.figuras[p - 1].c_str())});
  const Placa &b = f.placa;
  if (b.futuras > 0)
    v.push_back({AVISO, S_RELOGIO,
                 texto("%lld passagens com data futura, a mais adiantada em %s", b.futuras,
                       b.futuraMaior.c_str())});
  if (lim.relogioAviso && b.relogioSincronizado == 0)
    v.push_back({AVISO, S_RELOGIO, "relogio nao sincronizado"});
  if (b.indice.empty())
    v.push_back({AVISO, S_BANCO,
                 "passagens sem o indice (consol, DATAHORA): cada consolidacao le a tabela "
                 "inteira"});
  if (b.discoLido && b.diasRestantes >= 0 && alerta(lim.discoDias, b.diasRestantes))
    v.push_back({AVISO, S_BANCO,
                 texto("disco do banco cheio em ~%lld dias no ritmo atual",
                       static_cast<long long>(b.diasRestantes))});
}

void linhasSaude(const Fatos &f, Secao secao, std::string *titulo,
                 std::vector<std::pair<std::string, std::string>> *linhas) {
  const SaudeDia &s = f.saude;
  const Placa &b = f.placa;
  linhas->clear();
  if (secao == S_SAUDE) {
    *titulo = "Saude dos detectores em " + s.dia;
    for (int p = 1; p <= nr_pistas; ++p) {
      const EstadoPista e = s.estado[p - 1];
      linhas->push_back({texto("Pista %d", p), e == EST_OK ? std::string(NOME_ESTADO[e])
                                                           : std::string(NOME_ESTADO[e]) + ": " +
                                                                 s.figuras[p - 1]});
    }
  } else if (secao == S_RELOGIO) {
    *titulo = "Relogio";
    linhas->push_back({"Relogio sincronizado", b.relogioSincronizado == 1   ? "sim"
                                               : b.relogioSincronizado == 0 ? "nao"
                                                                            : "desconhecido"});
    linhas->push_back({"Passagens com data futura", std::to_string(b.futuras)});
  } else if (secao == S_BANCO) {
    *titulo = "Banco de dados (" + b.datadir + ")";
    linhas->push_back({"Indice (consol, DATAHORA)", b.indice.empty() ? "nenhum" : b.indice});
    linhas->push_back({"Espaco livre", b.discoLido ? bytes(b.livreBytes)
                                                   : "desconhecido: " + b.discoErro});
    linhas->push_back({"Crescimento de passagens",
                       texto("%.0f passagens/dia (ultimos 7 dias) x %.0f B = %s/dia",
                             b.passagens7d / 7.0, b.bytesPorLinha,
                             bytes(b.passagens7d / 7.0 * b.bytesPorLinha).c_str())});
    if (b.discoLido)
      linhas->push_back({"Dias ate encher", b.diasRestantes < 0
                                                ? std::string("- (sem crescimento)")
                                                : texto("~%.0f", b.diasRestantes)});
  }
}

std::string perfSaude(const Fatos &f, const Limites &lim) {
  std::string perf = texto(" 'passagens_futuras'=%lld;;;0", f.placa.futuras);
  if (f.placa.relogioSincronizado >= 0)
    perf += texto(" 'relogio_sincronizado'=%d", f.placa.relogioSincronizado);
  for (int p = 1; p <= nr_pistas; ++p)
    perf += texto(" 'pista%d_invalidas'=%.1f%%;%s;;0;100", p, invalidasPct(f.saude, p),
                  textoLimiar(lim.invalidasPct).c_str());
  return perf;
}
