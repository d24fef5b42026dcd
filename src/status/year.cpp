// Mode --ano: the year's figures, every figure from the valid days' unrounded
// volumes, rounded once where it is written.
#include "status/year.h"

#include "status/dates.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

const char *const SIGLA_MES[12] = {"jan", "fev", "mar", "abr", "mai", "jun",
                                   "jul", "ago", "set", "out", "nov", "dez"};
const char *const NOME_ESTADO_DIA_ANO[N_ESTADOS_DIA_ANO] = {
    "a vir ou nao encerrado", "valido", "valido com volume anormal ou calibracao",
    "rejeitado por estado de pista ou lacuna", "sem dados"};

namespace {

// A day of the year's periodo with what every scope reads of it.
struct DiaDoPeriodo {
  std::string dia;
  int mes, semana;          // 0-based month; 0 Sunday
  const DiaDoAno *d;        // null: missing from the input
  int vezes[24];
};

struct Tabela {
  double soma[12][7] = {};
  int n[12][7] = {};
  void soma1(int m, int s, double v) {
    soma[m][s] += v;
    ++n[m][s];
  }
};

Aashto fecha(const Tabela &t) {
  Aashto a{};
  double somaDow = 0;
  int semanas = 0;
  for (int s = 0; s < 7; ++s) {
    double somaMadw = 0;
    int meses = 0;
    for (int m = 0; m < 12; ++m) {
      a.diasCelula[m][s] = t.n[m][s];
      if (!t.n[m][s]) continue;
      a.madw[m][s] = t.soma[m][s] / t.n[m][s];
      somaMadw += a.madw[m][s];
      ++meses;
      ++a.celulas;
      a.dias += t.n[m][s];
      a.diasSemana[s] += t.n[m][s];
    }
    if (!meses) continue;
    a.dow[s] = somaMadw / meses;
    somaDow += a.dow[s];
    ++semanas;
  }
  a.dado = semanas == 7;
  if (a.dado) a.vmda = somaDow / 7;
  return a;
}

// The scope's lanes together, per clock hour.
void horasDoEscopo(const DiaDoAno &d, const std::vector<int> &pistas, long long h[24]) {
  for (int k = 0; k < 24; ++k) {
    h[k] = 0;
    for (int p : pistas) h[k] += d.pista[p - 1].hora[k];
  }
}

bool semDados(const long long h[24], const int vezes[24], int paradaHoras) {
  long long total = 0;
  for (int k = 0; k < 24; ++k) total += h[k];
  if (total == 0) return true;
  if (paradaHoras <= 0) return false;
  int seguidas = 0;
  for (int k = PARADA_DE; k < PARADA_ATE; ++k) {
    // An hour the clock skipped is not silence, and it ends a run.
    if (vezes[k] == 0) seguidas = 0;
    else if (h[k] == 0 && ++seguidas >= paradaHoras) return true;
    else if (h[k] != 0) seguidas = 0;
  }
  return false;
}

struct HoraRank {
  long long volume;
  int indice; // day of the periodo x 24 + clock hour: earlier is smaller
};

// The hour at rank pos (from 1); pct of vmda when it is given (> 0).
HoraDoAno horaDoRank(const std::vector<HoraRank> &r, size_t pos,
                     const std::vector<DiaDoPeriodo> &periodo, double vmda) {
  HoraDoAno h{};
  if (r.size() < pos) return h;
  const HoraRank &x = r[pos - 1];
  char b[32];
  std::snprintf(b, sizeof b, "%s %02d:00:00", periodo[x.indice / 24].dia.c_str(), x.indice % 24);
  h.dada = true;
  h.inicio = b;
  h.volume = x.volume;
  if (vmda > 0) h.pct = 100.0 * x.volume / vmda;
  return h;
}

// A lane's state as the year's evidence gives it: a gap with its hours.
std::string estadoNoAno(const DiaDoPeriodo &x, int p, const EntradaAno &en) {
  const EstadoPista s = x.d->estado[p - 1];
  if (s != EST_LACUNA) return NOME_ESTADO[s];
  const VereditoLacuna v = lacunasDoEscopo(x.d->pista[p - 1].hora, x.vezes, x.d->semanas, {p},
                                           en.lacunaMin, en.volumeSemanas);
  return std::string(NOME_ESTADO[s]) + " " + textoHorasLacuna(v.lacunas);
}

// What sorting a scope's days gathers from its valid ones for the figures.
struct SomasDoEscopo {
  Tabela vol, cat[MAX_CATEGORIAS];
  double somaMes[12] = {};
  std::vector<HoraRank> rank; // each clock hour that happened once
};

// Sorts the days of periodo for e's lanes: rejected (with why), without data,
// valid or kept, and each valid day's volumes into *somas.
void ordenaDias(const std::vector<DiaDoPeriodo> &periodo, const EntradaAno &en, EscopoAno &e,
                SomasDoEscopo *somas) {
  const std::vector<int> &pistas = e.pistas;
  Tabela &vol = somas->vol;
  Tabela *cat = somas->cat;
  double *somaMes = somas->somaMes;
  std::vector<HoraRank> &rank = somas->rank;
  for (size_t i = 0; i < periodo.size(); ++i) {
    const DiaDoPeriodo &x = periodo[i];
    const int dm = std::atoi(x.dia.c_str() + 8) - 1;
    EstadoDiaAno &estado = e.estadoDia[x.mes][dm];
    if (!x.d) {
      e.rejeicoes.push_back({x.dia, 0, "sem dados"});
      ++e.rejeitados;
      estado = ANO_SEM_DADOS;
      continue;
    }
    if (!x.d->final) continue;
    long long h[24], total = 0;
    horasDoEscopo(*x.d, pistas, h);
    for (int k = 0; k < 24; ++k) total += h[k];
    e.volumeDia[x.mes][dm] = total;
    const size_t antes = e.rejeicoes.size();
    const VereditoLacuna gap =
        lacunasDoEscopo(h, x.vezes, x.d->semanas, pistas, en.lacunaMin, en.volumeSemanas);
    if (total > 0 && !gap.lacunas.empty()) e.lacunas[x.dia] = gap.lacunas;
    // Where the gap rule judged the day's silences, the fixed hours do not.
    const bool semDado = total == 0 || (!gap.dado && semDados(h, x.vezes, en.paradaHoras));
    bool porPista = false;
    for (int p : pistas) porPista = porPista || estadoRejeita(x.d->estado[p - 1]);
    if (semDado) e.rejeicoes.push_back({x.dia, 0, "sem dados"});
    // A lone lane's own state already says why.
    else if (!gap.lacunas.empty() && !(pistas.size() == 1 && porPista))
      e.rejeicoes.push_back({x.dia, 0, "lacuna " + textoHorasLacuna(gap.lacunas), true});
    for (int p : pistas)
      // A day without a passage is a gap all day long, and says so once.
      if (estadoRejeita(x.d->estado[p - 1]) && !(total == 0 && x.d->estado[p - 1] == EST_LACUNA))
        e.rejeicoes.push_back({x.dia, p, estadoNoAno(x, p, en)});
    if (e.rejeicoes.size() > antes) {
      ++e.rejeitados;
      estado = semDado ? ANO_SEM_DADOS : ANO_REJEITADO;
      continue;
    }
    ++e.validos;
    estado = ANO_VALIDO;
    bool comCategorias = true;
    for (int p : pistas) {
      const EstadoPista s = x.d->estado[p - 1];
      if (s == EST_VOLUME || s == EST_CALIBRACAO) {
        e.mantidos.push_back({x.dia, p, NOME_ESTADO[s]});
        estado = ANO_MANTIDO;
      }
      // A length error moves passages between categories, not out of the count.
      if (s == EST_CALIBRACAO) comCategorias = false;
    }
    // A clock hour that happened twice holds two hours' passages.
    for (int k = 0; k < 24; ++k)
      if (x.vezes[k] == 1) rank.push_back({h[k], static_cast<int>(i) * 24 + k});
    vol.soma1(x.mes, x.semana, static_cast<double>(total));
    somaMes[x.mes] += static_cast<double>(total);
    ++e.diasMes[x.mes];
    if (comCategorias)
      for (int c = 0; c < MAX_CATEGORIAS; ++c) {
        long long n = 0;
        for (int p : pistas) n += x.d->pista[p - 1].cat[c];
        cat[c].soma1(x.mes, x.semana, static_cast<double>(n));
      }
  }
}

// The scope's figures from the sums of its valid days: the AASHTO tables, the
// monthly means, the factors, the design hours and the categories.
void calculaFiguras(const std::vector<DiaDoPeriodo> &periodo, SomasDoEscopo &somas,
                    const std::map<int, std::vector<int>> *sentidos, EscopoAno &e) {
  const double *somaMes = somas.somaMes;
  std::vector<HoraRank> &rank = somas.rank;
  e.volume = fecha(somas.vol);
  double soma = 0, somaMedias = 0;
  int meses = 0;
  for (int m = 0; m < 12; ++m) {
    soma += somaMes[m];
    if (e.diasMes[m]) {
      e.vmdm[m] = somaMes[m] / e.diasMes[m];
      somaMedias += e.vmdm[m];
      ++meses;
    }
    double s = 0;
    int n = 0;
    for (int d = 0; d < 7; ++d)
      if (e.volume.diasCelula[m][d]) s += e.volume.madw[m][d], ++n;
    e.temMadt[m] = n == 7;
    if (e.temMadt[m]) e.madt[m] = s / 7;
  }
  if (e.validos) e.media = soma / e.validos;
  if (meses) e.mediaMensal = somaMedias / meses;

  e.fatores = e.volume.dado && e.volume.celulas == CELULAS_ANO;
  // Highest first; of equal volumes, the earlier hour.
  std::sort(rank.begin(), rank.end(), [](const HoraRank &a, const HoraRank &b) {
    return a.volume != b.volume ? a.volume > b.volume : a.indice < b.indice;
  });
  e.horasOrdenadas = static_cast<long long>(rank.size());
  const double base = e.fatores ? e.volume.vmda : 0;
  for (size_t k = 1; k <= rank.size() && k <= HORAS_CURVA; ++k)
    e.maiores.push_back(horaDoRank(rank, k, periodo, base));
  if (e.fatores) {
    for (int m = 0; m < 12; ++m) e.fatorMes[m] = e.volume.vmda / e.madt[m];
    for (int d = 0; d < 7; ++d) e.fatorSemana[d] = e.volume.vmda / e.volume.dow[d];
    e.k30 = horaDoRank(rank, 30, periodo, e.volume.vmda);
    e.k100 = horaDoRank(rank, 100, periodo, e.volume.vmda);
    if (sentidos && sentidos->size() > 1 && e.k30.dada && e.k30.volume > 0) {
      const HoraRank &x = rank[29];
      const DiaDoAno &d = *periodo[x.indice / 24].d;
      long long maior = -1;
      for (const auto &s : *sentidos) {
        long long v = 0;
        for (int p : s.second) v += d.pista[p - 1].hora[x.indice % 24];
        if (v > maior) maior = v, e.sentidoD30 = s.first;
      }
      e.temD30 = true;
      e.d30 = 100.0 * maior / x.volume;
    }
  }

  double somaCat = 0;
  for (int c = 0; c < MAX_CATEGORIAS; ++c) {
    e.cat[c] = fecha(somas.cat[c]);
    if (e.cat[c].dado) somaCat += e.cat[c].vmda;
  }
  for (int c = 0; c < MAX_CATEGORIAS; ++c)
    if (e.cat[c].dado && somaCat > 0) e.pctCat[c] = 100.0 * e.cat[c].vmda / somaCat;
}

EscopoAno escopo(const std::vector<DiaDoPeriodo> &periodo, const std::vector<int> &pistas,
                 const EntradaAno &en, const std::map<int, std::vector<int>> *sentidos) {
  EscopoAno e{};
  e.pistas = pistas;
  SomasDoEscopo somas;
  ordenaDias(periodo, en, e, &somas);
  calculaFiguras(periodo, somas, sentidos, e);
  return e;
}

std::string lista(const std::vector<int> &v) {
  std::string s;
  for (size_t i = 0; i < v.size(); ++i) s += (i ? ", " : "") + std::to_string(v[i]);
  return s;
}

} // namespace

bool estadoRejeita(EstadoPista e) {
  return e == EST_PARADA || e == EST_LACUNA || e == EST_CONSTANTE || e == EST_IMPLAUSIVEL ||
         e == EST_INVALIDAS || e == EST_NOITE;
}

DiaDoAno diaDoAno(const SaudeDia &s) {
  DiaDoAno d{};
  d.dia = s.resumo.dia;
  d.final = s.inteiro;
  for (int p = 0; p < MAX_PISTAS; ++p) {
    std::copy(s.resumo.pista[p].hora, s.resumo.pista[p].hora + 24, d.pista[p].hora);
    std::copy(s.resumo.pista[p].cat, s.resumo.pista[p].cat + MAX_CATEGORIAS, d.pista[p].cat);
    d.estado[p] = s.estado[p];
  }
  d.semanas = s.lacunaSemanas;
  return d;
}

AnoEstacao calculaAno(const EntradaAno &e) {
  AnoEstacao a{};
  a.ano = e.ano;
  a.parcial = e.parcial;
  a.pistas = std::max(0, std::min(e.pistas, MAX_PISTAS));
  char prefixo[16];
  std::snprintf(prefixo, sizeof prefixo, "%04d-", e.ano);
  std::map<std::string, const DiaDoAno *> porDia;
  std::string ultimoFinal;
  for (const DiaDoAno &d : e.dias) {
    if (d.dia.size() != 10 || d.dia.compare(0, 5, prefixo) != 0) continue;
    porDia[d.dia] = &d;
    if (!d.final) ++a.naoFinais;
    if (d.final) ultimoFinal = std::max(ultimoFinal, d.dia);
  }
  char fim[16];
  std::snprintf(fim, sizeof fim, "%04d-12-31", e.ano);
  a.ate = e.parcial ? ultimoFinal : std::string(fim);

  std::vector<DiaDoPeriodo> periodo;
  for (int m = 1; m <= 12; ++m)
    for (int d = 1; d <= diasNoMes(e.ano, m); ++d) {
      char b[32];
      std::snprintf(b, sizeof b, "%04d-%02d-%02d", e.ano, m, d);
      if (a.ate.empty() || b > a.ate) continue;
      DiaDoPeriodo x;
      x.dia = b;
      x.mes = m - 1;
      x.semana = diaDaSemana(x.dia);
      const auto it = porDia.find(x.dia);
      x.d = it == porDia.end() ? nullptr : it->second;
      vezesDasHoras(x.dia, x.vezes);
      periodo.push_back(x);
    }

  std::vector<int> todas;
  std::map<int, std::vector<int>> sentidos;
  for (int p = 1; p <= a.pistas; ++p) {
    todas.push_back(p);
    sentidos[e.sentido[p - 1]].push_back(p);
  }
  a.sentidos = static_cast<int>(sentidos.size());
  EscopoAno via = escopo(periodo, todas, e, &sentidos);
  via.nome = "via";
  via.titulo = "Todas as pistas";
  via.tabela = true;
  a.escopos.push_back(via);
  if (sentidos.size() > 1)
    for (const auto &s : sentidos) {
      EscopoAno x = escopo(periodo, s.second, e, nullptr);
      x.nome = "sentido " + std::to_string(s.first);
      x.titulo = "Sentido " + std::to_string(s.first) + " (pista" +
                 (s.second.size() > 1 ? "s " : " ") + lista(s.second) + ")";
      x.tabela = true;
      a.escopos.push_back(x);
    }
  for (int p = 1; p <= a.pistas; ++p) {
    EscopoAno x = escopo(periodo, {p}, e, nullptr);
    x.nome = "pista " + std::to_string(p);
    x.titulo = "Pista " + std::to_string(p);
    x.tabela = false;
    a.escopos.push_back(x);
  }
  return a;
}
