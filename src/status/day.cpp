// Reading: the day reader, a day's passages read once into its summary.
#include "status/day.h"

#include "clock/clock.h"
#include "status/day_test_hook.h"
#include "status/query.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <strings.h>
#include <vector>

namespace {

const DbOp LEITURA = {nullptr, nullptr, false};
const char *const COLUNAS = "NR_PISTA, TVEL, NR_EIXOS, TOCUP, DATAHORA";
const int N_COLUNAS = 5;

// The test seam's moment (day_test_hook.h); the program's tests alone set it.
void (*g_meioDaLeitura)() = nullptr;

// The run of identical readings a lane is in while its day is read.
struct Sequencia {
  long long n = 0;
  std::string tvel, tocup, inicio;
};

// Takes one row (the COLUNAS, NULL allowed) into r and, when counted, hands it on.
void somaPassagem(ResumoDia &r, Sequencia *seq, MYSQL_ROW row, const Configuracao &c,
                  const ParametrosContagem &k, const Limites &lim,
                  const std::function<void(const PassagemDia &)> &cada) {
  ++r.linhas;
  if (!row[0]) return;
  const int n = atoiDb(row[0]);
  if (n < 1 || n > std::min(c.pistas, MAX_PISTAS)) return;
  ResumoPista &l = r.pista[n - 1];
  ++l.passagens;
  PassagemDia d;
  d.contada = classificaPassagem(k, row[0], row[1], row[2], row[3], &d.p);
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
  ++l.barraVel[barraDeVelocidade(p.velocidade)];
  // The values the program counts with: the corrected speed, the length in cm.
  const int cm = cutToInt(p.compr * 100);
  if (p.velocidade > static_cast<float>(lim.velocidadeMax) || cm > lim.comprimentoMax)
    ++l.implausiveis;
  if (cm >= CARRO_MIN_CM && cm <= CARRO_MAX_CM && (!c.eixos || p.eixos == 2))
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

// A day's waiting rows, held while its consolidated ones are read: each row its
// NULL flags (a byte, bit k for column k) and then its columns' texts, each
// ended by a NUL, one after another in blocks that never move. Some 30 bytes a
// row, where the client library's stored result takes about 110: a day may
// hold hundreds of thousands of passages still waiting.
struct EmEspera {
  std::vector<std::unique_ptr<char[]>> blocos;
  std::vector<size_t> usados; // bytes of each block in use
};
const size_t BLOCO_ESPERA = 256 * 1024;

void seguraLinha(EmEspera &e, MYSQL_ROW row) {
  size_t n = 1;
  for (int k = 0; k < N_COLUNAS; ++k) n += (row[k] ? std::strlen(row[k]) : 0) + 1;
  if (e.blocos.empty() || e.usados.back() + n > BLOCO_ESPERA) {
    e.blocos.emplace_back(new char[std::max(n, BLOCO_ESPERA)]);
    e.usados.push_back(0);
  }
  char *p = e.blocos.back().get() + e.usados.back();
  e.usados.back() += n;
  unsigned char nulos = 0;
  char *t = p + 1;
  for (int k = 0; k < N_COLUNAS; ++k) {
    const char *v = row[k] ? row[k] : "";
    if (!row[k]) nulos |= static_cast<unsigned char>(1u << k);
    const size_t len = std::strlen(v) + 1;
    std::memcpy(t, v, len);
    t += len;
  }
  *p = static_cast<char>(nulos);
}

// Where the next held row is.
struct CursorEspera {
  size_t bloco = 0, pos = 0;
};

// The next held row, its columns pointed to by colunas; nullptr after the last.
MYSQL_ROW proxima(const EmEspera &e, CursorEspera &c, char *colunas[N_COLUNAS]) {
  while (c.bloco < e.blocos.size() && c.pos >= e.usados[c.bloco]) ++c.bloco, c.pos = 0;
  if (c.bloco == e.blocos.size()) return nullptr;
  char *p = e.blocos[c.bloco].get() + c.pos;
  const unsigned char nulos = static_cast<unsigned char>(*p);
  char *t = p + 1;
  for (int k = 0; k < N_COLUNAS; ++k) {
    colunas[k] = (nulos & (1u << k)) ? nullptr : t;
    t += std::strlen(t) + 1;
  }
  c.pos += static_cast<size_t>(t - p);
  return colunas;
}

} // namespace

void aoMeioDaLeituraDoDia(void (*gancho)()) { g_meioDaLeitura = gancho; }

std::string condicaoDoDia(const std::string &dia) {
  return "DATAHORA between '" + dia + " 00:00:00' and '" + dia + " 23:59:59'";
}

void leDia(const std::string &dia, const Configuracao &c, const std::string &indice,
           const Limites &lim, ResumoDia *r,
           const std::function<void(const PassagemDia &)> &cada) {
  *r = ResumoDia{};
  r->dia = dia;
  r->T = c.T;
  Sequencia seq[MAX_PISTAS];
  const ParametrosContagem k = contagemDe(c);
  if (indice.empty()) {
    // Without the index no order of the server follows the program's; this one
    // at least gives every run the same answer.
    const std::string stmt = std::string("select ") + COLUNAS +
                             " from passagens where consol in (0, 1) and " + condicaoDoDia(dia) +
                             " order by DATAHORA, TVEL, TOCUP, NR_EIXOS, NR_PISTA";
    consulta(stmt.c_str(), [&](MYSQL_ROW row) { somaPassagem(*r, seq, row, c, k, lim, cada); });
    return;
  }
  // The program read an interval's rows in the index's order: by DATAHORA and,
  // within a second, by the table's key, even a hidden one. Each consol value's
  // rows come in that order; merged by DATAHORA, consolidated rows first (they
  // were counted before any row still waiting). Both reads see one snapshot, so
  // a passage the program marks meanwhile is read once, as it was waiting.
  const std::string tabela = passagensComIndice(indice);
  auto leitura = [&](int consol) {
    return std::string("select ") + COLUNAS + " from " + tabela + " where consol = " +
           std::to_string(consol) + " and " + condicaoDoDia(dia) + " order by DATAHORA";
  };
  DbSession s(LEITURA);
  s.exec("set session transaction isolation level repeatable read");
  s.exec("start transaction with consistent snapshot, read only");
  // The few still waiting are held; the consolidated ones, most of a day, stream past them.
  EmEspera espera;
  s.exec(leitura(0).c_str());
  {
    DbResult res(s.useResult());
    while (MYSQL_ROW row = res.next()) seguraLinha(espera, row);
    s.checkRowsEnded();
  }
  if (g_meioDaLeitura) g_meioDaLeitura();
  s.exec(leitura(1).c_str());
  DbResult ra(s.useResult());
  CursorEspera cursor;
  char *colunas[N_COLUNAS];
  MYSQL_ROW x = ra.next(), y = proxima(espera, cursor, colunas);
  while (x || y) {
    if (x && (!y || std::strcmp(x[4] ? x[4] : "", y[4] ? y[4] : "") <= 0)) {
      somaPassagem(*r, seq, x, c, k, lim, cada);
      x = ra.next();
    } else {
      somaPassagem(*r, seq, y, c, k, lim, cada);
      y = proxima(espera, cursor, colunas);
    }
  }
  s.checkRowsEnded();
  ra.release();
  s.exec("commit");
}

bool leituraConsistente(const std::string &motor) {
  return strcasecmp(motor.c_str(), "InnoDB") == 0;
}
