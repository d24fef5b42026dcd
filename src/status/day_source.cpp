// Reading: the day source, the book or the database for each day, whether the
// run keeps it, and which days a monitoring run reads.
#include "status/day_source.h"

#include "engine/engine.h"
#include "status/dates.h"
#include "status/day.h"
#include "status/health.h"
#include "status/query.h"

namespace {

// Where a day the book lacks comes from.
enum Origem {
  FALTA,         // nowhere: the run goes without it
  LER_INTEIRO,   // read whole from the database
  SO_CONTAR,     // only its totals, counted by the server
};

// inteiro: the run needs the day's whole summary, not only its totals.
Origem origemDoDia(const FonteDias &f, const std::string &dia, bool inteiro) {
  if (f.lerDoBanco.count(dia)) return LER_INTEIRO;
  if (!f.todos) return FALTA;
  // A day the run would keep is read whole once, never counted and read again.
  return inteiro || (f.gravavel && diaFinal(dia, f.agora)) ? LER_INTEIRO : SO_CONTAR;
}

// The one step that keeps a day in the book: final days only.
void guardaSeFinal(const FonteDias &f, const ResumoDia &r) {
  if (diaFinal(r.dia, f.agora)) guardaNoLivro(f.livro, r);
}

void leInteiro(const FonteDias &f, const std::string &dia, ResumoDia *r) {
  leDia(dia, *f.config, f.indice, *f.lim, r);
  guardaSeFinal(f, *r);
}

} // namespace

FonteDias fonteDosDias(const Configuracao &c, const Limites &lim, const std::string &lugar,
                       const std::string &indice, time_t agora, bool todos) {
  FonteDias f;
  f.indice = indice;
  f.agora = agora;
  f.config = &c;
  f.lim = &lim;
  f.livro = livroDe(lugar, c, lim);
  f.gravavel = livroGravavel(f.livro);
  f.todos = todos;
  return f;
}

bool resumoDoDia(const FonteDias &f, const std::string &dia, ResumoDia *r) {
  if (leDoLivro(f.livro, dia, r)) return true;
  if (origemDoDia(f, dia, true) == FALTA) {
    *r = ResumoDia{};
    r->dia = dia;
    r->T = f.config->T;
    return false;
  }
  leInteiro(f, dia, r);
  return true;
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
      continue;
    }
    switch (origemDoDia(f, dia, false)) {
    case LER_INTEIRO:
      leInteiro(f, dia, &r);
      v[dia] = totaisDe(r);
      break;
    case SO_CONTAR:
      v[dia] = TotaisDia{};
      v[dia].horas.presente = true;
      resto += (resto.empty() ? "" : " or ") + condicaoDoDia(dia);
      break;
    case FALTA:
      break;
    }
  }
  if (resto.empty()) return v;
  char contada[CONDICAO_SIZE];
  condicaoContada(contagemDe(*f.config), contada, sizeof contada);
  // One grouped count of the days the book lacks, by clock hour for the gap rule.
  const std::string stmt = "select date(DATAHORA), NR_PISTA, count(*), sum(" +
                           std::string(contada) + "), hour(DATAHORA) from " +
                           passagensComIndice(f.indice) + " where consol in (0, 1) and (" + resto +
                           ") group by 1, 2, 5";
  consulta(stmt.c_str(), [&](MYSQL_ROW row) {
    if (!row[0]) return;
    auto it = v.find(row[0]);
    if (it == v.end()) return;
    it->second.linhas += numeroDaColuna(row, 2);
    const long long pista = numeroDaColuna(row, 1);
    const long long hora = numeroDaColuna(row, 4);
    if (pista < 1 || pista > MAX_PISTAS) return;
    it->second.contadas[pista - 1] += numeroDaColuna(row, 3);
    it->second.horas.passagens[pista - 1] += numeroDaColuna(row, 2);
    if (hora >= 0 && hora < 24) it->second.horas.hora[pista - 1][hora] += numeroDaColuna(row, 3);
  });
  return v;
}

void guardaDiaLido(const FonteDias &f, const ResumoDia &r) {
  ResumoDia noLivro;
  if (diaFinal(r.dia, f.agora) && !leDoLivro(f.livro, r.dia, &noLivro)) guardaSeFinal(f, r);
}

PlanoDias planejaDias(FonteDias &f, const std::string &dia, int diasCrescimento) {
  PlanoDias p;
  p.dia = dia;
  for (int w = 0; w < SEMANAS_VOLUME; ++w) p.semanas.push_back(diaDeslocado(dia, semanaAntes(w)));
  const std::string ultimo = ultimoDiaFinal(f.agora);
  for (int i = 0; i < diasCrescimento; ++i) p.crescimento.push_back(diaDeslocado(ultimo, -i));
  p.precisa.insert(p.semanas.begin(), p.semanas.end());
  p.precisa.insert(p.crescimento.begin(), p.crescimento.end());
  p.precisa.insert(dia);
  // Each of the book's files read once.
  ResumoDia r;
  for (const std::string &d : p.precisa)
    if (leDoLivro(f.livro, d, &r)) p.noLivro.insert(d);
  if (f.todos) return p;
  f.lerDoBanco.clear();
  if (!p.noLivro.count(dia)) {
    f.lerDoBanco.insert(dia);
  } else if (f.gravavel) {
    for (auto d = p.precisa.rbegin(); d != p.precisa.rend(); ++d)
      if (!p.noLivro.count(*d) && diaFinal(*d, f.agora)) {
        f.lerDoBanco.insert(*d);
        break;
      }
  }
  return p;
}

int diasFaltando(const FonteDias &f, const PlanoDias &p, bool temDia) {
  int faltando = temDia ? 0 : 1;
  for (const std::string &d : p.precisa) {
    if (d == p.dia || p.noLivro.count(d)) continue;
    ResumoDia r;
    if (f.todos ? !leDoLivro(f.livro, d, &r) : !f.lerDoBanco.count(d)) ++faltando;
  }
  return faltando;
}
