// Reading: the day health of one day, from the day book where it can, and
// the board checks that decide whether the counter can keep counting: the
// clock (adjtimex), the index, the database's disk (SQL, statvfs).
#include "status/board.h"

#include "status/dates.h"
#include "status/day_source.h"
#include "status/query.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/statvfs.h>
#include <sys/timex.h>

namespace {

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

} // namespace

void leSaude(Fatos &f, const Configuracao &c, const Limites &lim, const Leitura &o) {
  FonteDias fonte = fonteDosDias(c, lim, o.livro, f.placa.indice, f.agoraT, o.todosOsDias);
  f.livro = fonte.livro;
  const std::string dia = f.diaPedido.empty() ? ultimoDiaFinal(f.agoraT) : f.diaPedido;
  const PlanoDias plano = planejaDias(fonte, dia, DIAS_CRESCIMENTO);

  SaudeDia &s = f.saude;
  const bool temDia = resumoDoDia(fonte, dia, &s.resumo);
  s.inteiro = diaFinal(dia, f.agoraT);
  semanasAntes(totaisDosDias(fonte, plano.semanas), &s);
  julgaDia(s, c.pistas, lim);
  leRelogio(f, lim);
  leBanco(f, fonte, plano.crescimento, temDia ? &s.resumo : nullptr);
  f.livroPrecisa = static_cast<int>(plano.precisa.size());
  f.livroFaltando = diasFaltando(fonte, plano, temDia);
}
