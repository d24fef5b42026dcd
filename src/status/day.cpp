// The day reader and where a run's ended days come from.
#include "status/day.h"

#include "clock/clock.h"
#include "cycle/config.h"
#include "status/book.h"
#include "status/dates.h"
#include "status/query.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

const DbOp LEITURA = {nullptr, nullptr, false};
const char *const COLUNAS = "NR_PISTA, TVEL, NR_EIXOS, TOCUP, DATAHORA";

long long num(MYSQL_ROW row, int i) { return row[i] ? std::atoll(row[i]) : 0; }

// The run of identical readings a lane is in while its day is read.
struct Sequencia {
  long long n = 0;
  std::string tvel, tocup, inicio;
};

// Takes one row (the COLUNAS, NULL allowed) into r and, when counted, hands it on.
void somaPassagem(ResumoDia &r, Sequencia *seq, MYSQL_ROW row, const Limites &lim,
                  const std::function<void(const PassagemDia &)> &cada) {
  ++r.linhas;
  if (!row[0]) return;
  const int n = atoiDb(row[0]);
  if (n < 1 || n > std::min(nr_pistas, MAX_PISTAS)) return;
  ResumoPista &l = r.pista[n - 1];
  ++l.passagens;
  PassagemDia d;
  d.contada = classificaPassagem(row[0], row[1], row[2], row[3], &d.p);
  if (!d.contada) return;
  ++l.contadas;
  // "AAAA-MM-DD HH:MM:SS"
  const char *quando = row[4] ? row[4] : "";
  d.hora = std::strlen(quando) >= 16 ? std::atoi(quando + 11) : -1;
  d.minuto = std::strlen(quando) >= 16 ? std::atoi(quando + 14) : -1;
  if (d.hora >= 0 && d.hora < 24 && d.minuto >= 0 && d.minuto < 60) {
    ++l.hora[d.hora];
    if (periodoSuportado(r.T)) ++l.intervalo[(d.hora * 60 + d.minuto) / r.T];
  } else {
    d.hora = d.minuto = -1;
  }
  const PassagemContada &p = d.p;
  ++l.cat[p.cat - 1];
  if (p.classe >= 1) ++l.classe[p.classe - 1];
  ++l.barraVel[std::min(std::max(cutToInt(p.velocidade), 0) / LARGURA_BARRA_VEL,
                        N_BARRAS_VEL - 1)];
  // The values the program counts with: the corrected speed, the length in cm.
  const int cm = cutToInt(p.compr * 100);
  if (p.velocidade > static_cast<float>(lim.velocidadeMax) || cm > lim.comprimentoMax)
    ++l.implausiveis;
  if (cm >= CARRO_MIN_CM && cm <= CARRO_MAX_CM && (!p_eixos || p.eixos == 2))
    ++l.comprCarro[cm - CARRO_MIN_CM];
  Sequencia &s = seq[n - 1];
  if (s.n > 0 && s.tvel == row[1] && s.tocup == row[3]) {
    ++s.n;
  } else {
    s.n = 1;
    s.tvel = row[1];
    s.tocup = row[3];
    s.inicio = quando;
  }
  if (s.n > l.maiorSequencia) {
    l.maiorSequencia = s.n;
    l.seqTvel = s.tvel;
    l.seqTocup = s.tocup;
    l.seqInicio = s.inicio;
  }
  if (cada) cada(d);
}

std::string entre(const std::string &dia) {
  return "DATAHORA between '" + dia + " 00:00:00' and '" + dia + " 23:59:59'";
}

} // namespace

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

void leDia(const std::string &dia, int T, const std::string &indice, const Limites &lim,
           ResumoDia *r, const std::function<void(const PassagemDia &)> &cada) {
  *r = ResumoDia{};
  r->dia = dia;
  r->T = T;
  Sequencia seq[MAX_PISTAS];
  if (indice.empty()) {
    // Without the index no order of the server follows the program's; this one
    // at least gives every run the same answer.
    const std::string stmt = std::string("select ") + COLUNAS +
                             " from passagens where consol in (0, 1) and " + entre(dia) +
                             " order by DATAHORA, TVEL, TOCUP, NR_EIXOS, NR_PISTA";
    consulta(stmt.c_str(), [&](MYSQL_ROW row) { somaPassagem(*r, seq, row, lim, cada); });
    return;
  }
  // The program read an interval's rows in the index's order: by DATAHORA and,
  // within a second, by the table's key, even a hidden one. Each consol value's
  // rows come in that order; merged by DATAHORA, consolidated rows first (they
  // were counted before any row still waiting).
  const std::string tabela = passagensComIndice(indice);
  DbSession a(LEITURA), b(LEITURA);
  a.exec((std::string("select ") + COLUNAS + " from " + tabela + " where consol = 1 and " +
          entre(dia) + " order by DATAHORA").c_str());
  DbResult ra(a.useResult());
  b.exec((std::string("select ") + COLUNAS + " from " + tabela + " where consol = 0 and " +
          entre(dia) + " order by DATAHORA").c_str());
  DbResult rb(b.useResult());
  MYSQL_ROW x = ra.next(), y = rb.next();
  while (x || y) {
    if (x && (!y || std::strcmp(x[4] ? x[4] : "", y[4] ? y[4] : "") <= 0)) {
      somaPassagem(*r, seq, x, lim, cada);
      x = ra.next();
    } else {
      somaPassagem(*r, seq, y, lim, cada);
      y = rb.next();
    }
  }
  a.checkRowsEnded();
  b.checkRowsEnded();
}

namespace {

// Reads dia whole and hands it to the run's keeping step when it is final.
void leEGuarda(const FonteDias &f, const std::string &dia, ResumoDia *r) {
  leDia(dia, TimeAmostra, f.indice, *f.lim, r);
  if (f.guarda && diaFinal(dia, f.agora)) f.guarda(*r);
}

} // namespace

bool resumoDoDia(const FonteDias &f, const std::string &dia, ResumoDia *r) {
  if (leDoLivro(f.livro, dia, r)) return true;
  if (!f.todos && !f.lerDoBanco.count(dia)) {
    *r = ResumoDia{};
    r->dia = dia;
    r->T = TimeAmostra;
    return false;
  }
  leEGuarda(f, dia, r);
  return true;
}

TotaisDia totaisDe(const ResumoDia &r) {
  TotaisDia t{};
  t.linhas = r.linhas;
  for (int i = 0; i < MAX_PISTAS; ++i) t.contadas[i] = totalDia(r, i);
  return t;
}

std::map<std::string, TotaisDia> totaisDosDias(const FonteDias &f,
                                               const std::vector<std::string> &dias) {
  std::map<std::string, TotaisDia> v;
  std::string resto;
  for (const std::string &dia : dias) {
    if (v.count(dia)) continue;
    ResumoDia r;
    if (leDoLivro(f.livro, dia, &r)) {
      v[dia] = totaisDe(r);
    } else if (f.lerDoBanco.count(dia) || (f.todos && f.gravavel && diaFinal(dia, f.agora))) {
      // A day the run keeps is read whole once.
      leEGuarda(f, dia, &r);
      v[dia] = totaisDe(r);
    } else if (f.todos) {
      v[dia] = TotaisDia{};
      resto += (resto.empty() ? "" : " or ") + entre(dia);
    }
  }
  if (resto.empty()) return v;
  char contada[CONDICAO_SIZE];
  condicaoContada(contada, sizeof contada);
  // One grouped count of the days the book lacks.
  const std::string stmt = "select date(DATAHORA), NR_PISTA, count(*), sum(" +
                           std::string(contada) + ") from " + passagensComIndice(f.indice) +
                           " where consol in (0, 1) and (" + resto + ") group by 1, 2";
  consulta(stmt.c_str(), [&](MYSQL_ROW row) {
    if (!row[0]) return;
    auto it = v.find(row[0]);
    if (it == v.end()) return;
    it->second.linhas += num(row, 2);
    const long long pista = num(row, 1);
    if (pista >= 1 && pista <= MAX_PISTAS) it->second.contadas[pista - 1] += num(row, 3);
  });
  return v;
}
