// The day health of one day, from the day book where it can, and the board
// checks that decide whether the counter can keep counting: the clock, the
// index, the database's disk.
#include "status/book.h"
#include "status/dates.h"
#include "status/day.h"
#include "status/facts.h"
#include "status/query.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sys/statvfs.h>
#include <sys/timex.h>

namespace {

const int DIAS_CRESCIMENTO = 7; // final days the database's growth is taken over

long long num(MYSQL_ROW row, int i) { return row[i] ? std::atoll(row[i]) : 0; }

std::string bytes(double b) {
  static const char *const UNIDADES[] = {"B", "KiB", "MiB", "GiB", "TiB"};
  int u = 0;
  while (b >= 1024 && u < 4) b /= 1024, ++u;
  return u ? texto("%.1f %s", b, UNIDADES[u]) : texto("%.0f B", b);
}

void leRelogio(Fatos &f, const Limites &lim) {
  Placa &b = f.placa;
  const std::string limite = textoHora(f.agoraT + 60LL * lim.futuroMin);
  char stmt[512];
  std::snprintf(stmt, sizeof stmt,
                "select count(*), max(DATAHORA) from %s where consol in (0, 1) and "
                "DATAHORA > '%s'",
                passagensComIndice(b.indice).c_str(), limite.c_str());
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

// Also takes the judged day's summary when the source had it, so that a day
// read from the database is not read twice.
void leBanco(Fatos &f, const FonteDias &fonte, const std::vector<std::string> &dias,
             const ResumoDia *julgado) {
  Placa &b = f.placa;
  long long tamanho = 0, linhas = 0;
  consulta("select @@datadir, (select data_length + index_length from information_schema.tables "
           "where table_schema = database() and table_name = 'passagens'), (select table_rows "
           "from information_schema.tables where table_schema = database() and table_name = "
           "'passagens'), (select engine from information_schema.tables where table_schema = "
           "database() and table_name = 'passagens')",
           [&](MYSQL_ROW r) {
             b.datadir = r[0] ? r[0] : "";
             tamanho = num(r, 1);
             linhas = num(r, 2);
             b.motor = r[3] ? r[3] : "";
           });
  b.bytesPorLinha = linhas > 0 ? static_cast<double>(tamanho) / linhas : 0;
  // The growth of the last final days, which the book holds.
  b.passagens7d = 0;
  std::vector<std::string> outros;
  for (const std::string &d : dias)
    if (julgado && d == julgado->dia) b.passagens7d += julgado->linhas;
    else outros.push_back(d);
  const auto totais = totaisDosDias(fonte, outros);
  for (const auto &d : totais) b.passagens7d += d.second.linhas;
  b.crescimentoFaltando = static_cast<int>(outros.size() - totais.size());

  struct statvfs sv;
  if (b.datadir.empty() || statvfs(b.datadir.c_str(), &sv) != 0) {
    b.discoErro = b.datadir.empty() ? std::string("@@datadir vazio")
                                    : b.datadir + ": " + std::strerror(errno);
    return;
  }
  b.discoLido = true;
  b.livreBytes = static_cast<double>(sv.f_bavail) * static_cast<double>(sv.f_frsize);
  const double porDia = b.passagens7d / static_cast<double>(DIAS_CRESCIMENTO) * b.bytesPorLinha;
  b.diasRestantes = b.crescimentoFaltando > 0 ? -1 : porDia > 0 ? b.livreBytes / porDia : -1;
}

// A monitoring run's share of the database: the judged day when the book
// lacks it, since every rule needs it; else, where the run can keep it, the
// newest final day the book lacks. A day it could not keep is not worth reading.
std::set<std::string> umDiaDoBanco(const FonteDias &f, const std::string &dia,
                                   const std::set<std::string> &precisa) {
  ResumoDia r;
  if (!leDoLivro(f.livro, dia, &r)) return {dia};
  if (!f.gravavel) return {};
  for (auto d = precisa.rbegin(); d != precisa.rend(); ++d)
    if (diaFinal(*d, f.agora) && !leDoLivro(f.livro, *d, &r)) return {*d};
  return {};
}

} // namespace

void leSaude(Fatos &f, const Limites &lim, const Leitura &o) {
  FonteDias fonte;
  fonte.indice = f.placa.indice;
  fonte.agora = f.agoraT;
  fonte.lim = &lim;
  f.livro = fonte.livro = livroDe(o.livro, chaveDoLivro(lim));
  fonte.gravavel = livroGravavel(fonte.livro);
  fonte.todos = o.todosOsDias;
  if (o.guarda) fonte.guarda = [&](const ResumoDia &r) { o.guarda(fonte.livro, r); };

  const std::string dia = f.diaPedido.empty() ? ultimoDiaFinal(f.agoraT) : f.diaPedido;
  std::vector<std::string> semanas, crescimento;
  for (int w = 1; w <= SEMANAS_VOLUME; ++w) semanas.push_back(diaDeslocado(dia, -7 * w));
  const std::string ultimo = ultimoDiaFinal(f.agoraT);
  for (int i = 0; i < DIAS_CRESCIMENTO; ++i) crescimento.push_back(diaDeslocado(ultimo, -i));
  std::set<std::string> precisa(semanas.begin(), semanas.end());
  precisa.insert(crescimento.begin(), crescimento.end());
  precisa.insert(dia);
  if (!fonte.todos) fonte.lerDoBanco = umDiaDoBanco(fonte, dia, precisa);

  SaudeDia &s = f.saude;
  const bool temDia = resumoDoDia(fonte, dia, &s.resumo);
  int faltando = temDia ? 0 : 1;
  s.inteiro = diaFinal(dia, f.agoraT);
  const auto totais = totaisDosDias(fonte, semanas);
  s.semanasFaltando = 0;
  for (int w = 0; w < SEMANAS_VOLUME; ++w) {
    const auto t = totais.find(semanas[w]);
    if (t == totais.end()) ++s.semanasFaltando;
    for (int p = 0; p < MAX_PISTAS; ++p)
      s.semanas[w][p] = t == totais.end() ? 0 : t->second.contadas[p];
  }
  julgaDia(s, nr_pistas, lim);
  leRelogio(f, lim);
  leBanco(f, fonte, crescimento, temDia ? &s.resumo : nullptr);
  // The history still missing: for a monitoring run, the days its rules went
  // without; for the report, which read them all, those the book still lacks
  // (a user who cannot write it), which the monitoring runs will go without.
  for (const std::string &d : precisa) {
    ResumoDia r;
    if (d != dia && !leDoLivro(fonte.livro, d, &r) && (fonte.todos || !fonte.lerDoBanco.count(d)))
      ++faltando;
  }
  f.livroPrecisa = static_cast<int>(precisa.size());
  f.livroFaltando = faltando;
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
    *titulo = "Saude dos detectores em " + s.resumo.dia;
    for (int p = 1; p <= nr_pistas; ++p) {
      const EstadoPista e = s.estado[p - 1];
      linhas->push_back({texto("Pista %d", p), e == EST_OK ? std::string(NOME_ESTADO[e])
                                                           : std::string(NOME_ESTADO[e]) + ": " +
                                                                 s.figuras[p - 1]});
    }
    std::string carros;
    for (int p = 1; p <= nr_pistas; ++p)
      if (s.calibracao[p - 1].julgada)
        carros += texto("%spista %d %s m", carros.empty() ? "" : ", ", p,
                        textoMetros(s.calibracao[p - 1].mediana).c_str());
    linhas->push_back({"Comprimento mediano carros", carros.empty() ? "-" : carros});
    // Rules whose days are missing gave no verdict; the next runs fill the book.
    if (f.livroFaltando > 0)
      linhas->push_back({"Livro dos dias", texto("historico incompleto no livro: %d de %d dias",
                                                 f.livroFaltando, f.livroPrecisa)});
  } else if (secao == S_RELOGIO) {
    *titulo = "Relogio";
    linhas->push_back({"Relogio sincronizado", b.relogioSincronizado == 1   ? "sim"
                                               : b.relogioSincronizado == 0 ? "nao"
                                                                            : "desconhecido"});
    linhas->push_back({"Passagens com data futura", std::to_string(b.futuras)});
  } else if (secao == S_BANCO) {
    *titulo = "Banco de dados (" + b.datadir + ")";
    linhas->push_back({"Indice (consol, DATAHORA)", b.indice.empty() ? "nenhum" : b.indice});
    // Without a snapshot a passage the program marks while a day is read counts twice.
    if (!leituraConsistente(b.motor))
      linhas->push_back({"Leitura dos dias", "nao consistente: passagens em " +
                                                 (b.motor.empty() ? std::string("motor desconhecido")
                                                                  : b.motor) +
                                                 ", sem transacoes"});
    linhas->push_back({"Espaco livre", b.discoLido ? bytes(b.livreBytes)
                                                   : "desconhecido: " + b.discoErro});
    const bool incompleto = b.crescimentoFaltando > 0;
    linhas->push_back({"Crescimento de passagens",
                       incompleto ? texto("- (%d dos ultimos 7 dias fora do livro)",
                                          b.crescimentoFaltando)
                                  : texto("%.0f passagens/dia (ultimos 7 dias) x %.0f B = %s/dia",
                                          b.passagens7d / 7.0, b.bytesPorLinha,
                                          bytes(b.passagens7d / 7.0 * b.bytesPorLinha).c_str())});
    if (b.discoLido)
      linhas->push_back({"Dias ate encher", incompleto ? std::string("-")
                                            : b.diasRestantes < 0
                                                ? std::string("- (sem crescimento)")
                                                : texto("~%.0f", b.diasRestantes)});
  }
}

std::string perfSaude(const Fatos &f, const Limites &lim) {
  std::string perf = texto(" 'passagens_futuras'=%lld;;;0", f.placa.futuras);
  if (f.placa.relogioSincronizado >= 0)
    perf += texto(" 'relogio_sincronizado'=%d", f.placa.relogioSincronizado);
  for (int p = 1; p <= nr_pistas; ++p)
    perf += texto(" 'pista%d_invalidas'=%.1f%%;%s;;0;100", p, invalidasPct(f.saude.resumo, p),
                  textoLimiar(lim.invalidasPct).c_str());
  return perf;
}
