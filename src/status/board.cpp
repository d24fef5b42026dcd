// Reading: the day health of one day, from the day book where it can, and
// the board checks that decide whether the counter can keep counting: the
// clock (adjtimex), the index, the database's disk (SQL, statvfs).
#include "status/board.h"

#include "status/book.h"
#include "status/dates.h"
#include "status/day.h"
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

void leRelogio(Fatos &f, const Limites &lim) {
  Placa &b = f.placa;
  const std::string limite = textoHora(f.agoraT + 60LL * lim.futuroMin);
  char stmt[512];
  std::snprintf(stmt, sizeof stmt,
                "select count(*), max(DATAHORA) from %s where consol in (0, 1) and "
                "DATAHORA > '%s'",
                passagensComIndice(b.indice).c_str(), limite.c_str());
  consulta(stmt, [&](MYSQL_ROW r) {
    b.futuras = numeroDaColuna(r, 0);
    b.futuraMaior = textoDaColuna(r, 1);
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
             b.datadir = textoDaColuna(r, 0);
             tamanho = numeroDaColuna(r, 1);
             linhas = numeroDaColuna(r, 2);
             b.motor = textoDaColuna(r, 3);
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

// The days of precisa that the book holds, each file read once.
std::set<std::string> diasNoLivro(const Livro &l, const std::set<std::string> &precisa) {
  std::set<std::string> v;
  ResumoDia r;
  for (const std::string &d : precisa)
    if (leDoLivro(l, d, &r)) v.insert(d);
  return v;
}

// A monitoring run's share of the database: the judged day when the book
// lacks it, since every rule needs it; else, where the run can keep it, the
// newest final day the book lacks. A day it could not keep is not worth reading.
std::set<std::string> umDiaDoBanco(const FonteDias &f, const std::string &dia,
                                   const std::set<std::string> &precisa,
                                   const std::set<std::string> &noLivro) {
  if (!noLivro.count(dia)) return {dia};
  if (!f.gravavel) return {};
  for (auto d = precisa.rbegin(); d != precisa.rend(); ++d)
    if (!noLivro.count(*d) && diaFinal(*d, f.agora)) return {*d};
  return {};
}

} // namespace

void leSaude(Fatos &f, const Configuracao &c, const Limites &lim, const Leitura &o) {
  FonteDias fonte = fonteDosDias(c, lim, o.livro, f.placa.indice, f.agoraT, o.todosOsDias);
  f.livro = fonte.livro;
  // The run's own keeping step in place of the source's, and none without one.
  fonte.guarda = nullptr;
  if (o.guarda) fonte.guarda = [&](const ResumoDia &r) { o.guarda(fonte.livro, r); };

  const std::string dia = f.diaPedido.empty() ? ultimoDiaFinal(f.agoraT) : f.diaPedido;
  std::vector<std::string> semanas, crescimento;
  for (int w = 1; w <= SEMANAS_VOLUME; ++w) semanas.push_back(diaDeslocado(dia, -7 * w));
  const std::string ultimo = ultimoDiaFinal(f.agoraT);
  for (int i = 0; i < DIAS_CRESCIMENTO; ++i) crescimento.push_back(diaDeslocado(ultimo, -i));
  std::set<std::string> precisa(semanas.begin(), semanas.end());
  precisa.insert(crescimento.begin(), crescimento.end());
  precisa.insert(dia);
  const std::set<std::string> noLivro = diasNoLivro(fonte.livro, precisa);
  if (!fonte.todos) fonte.lerDoBanco = umDiaDoBanco(fonte, dia, precisa, noLivro);

  SaudeDia &s = f.saude;
  const bool temDia = resumoDoDia(fonte, dia, &s.resumo);
  int faltando = temDia ? 0 : 1;
  s.inteiro = diaFinal(dia, f.agoraT);
  semanasAntes(totaisDosDias(fonte, semanas), &s);
  julgaDia(s, c.pistas, lim);
  leRelogio(f, lim);
  leBanco(f, fonte, crescimento, temDia ? &s.resumo : nullptr);
  // The history still missing: for a monitoring run, the days its rules went
  // without; for the report, which read them all, those the book still lacks
  // (a user who cannot write it), which the monitoring runs will go without.
  for (const std::string &d : precisa) {
    if (d == dia || noLivro.count(d)) continue;
    ResumoDia r;
    if (fonte.todos ? !leDoLivro(fonte.livro, d, &r) : !fonte.lerDoBanco.count(d)) ++faltando;
  }
  f.livroPrecisa = static_cast<int>(precisa.size());
  f.livroFaltando = faltando;
}
