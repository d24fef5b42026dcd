// Rules: the day health, whether each lane's counts of one day can be
// believed, judged on the facts the day reader gathered with the program's own
// counting.
#include "status/health.h"

#include "cycle/text.h"
#include "engine/engine.h"
#include "status/dates.h"
#include "status/gap.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Indexed by EstadoPista, so its entries must stay in the enum's order; EST_OK gives "ok".
const char *const NOME_ESTADO[N_ESTADOS] = {"ok",
                                            "parada",
                                            "lacuna",
                                            "valor constante",
                                            "fora da faixa",
                                            "leituras invalidas",
                                            "noite maior que dia",
                                            "volume anormal",
                                            "calibracao"};

namespace {

// The two clock hours falhaNoite compares: the hour from 01:00 against the hour from 13:00.
const int HORA_NOITE = 1, HORA_DIA = 13;

// A share of 0 when there is nothing to share, so no division by zero: 3 of 60 gives 5.0.
double pct(long long n, long long total) { return total > 0 ? 100.0 * n / total : 0.0; }

// n of total as a percentage in the range's alert zone; no passage, no share.
bool acimaDe(long long n, long long total, const Limiar &limite) {
  return total > 0 && alerta(limite, pct(n, total));
}

// Medians are whole or half cm and references at most quarter cm, so the
// difference is exact and the percentage the one rounding of the quotient.
double desvioPct(double a, double b) { return 100 * std::abs(a - b) / b; }

} // namespace

// pista is 1-based; an ok lane gives the bare name, any other state appends the figures its rule
// wrote.
std::string textoEstado(const SaudeDia &s, int pista) {
  const EstadoPista e = s.estado[pista - 1];
  return e == EST_OK ? std::string(NOME_ESTADO[e])
                     : std::string(NOME_ESTADO[e]) + ": " + s.figuras[pista - 1];
}

std::string textoFalha(const SaudeDia &s, int pista) {
  return "pista " + std::to_string(pista) + " " + textoEstado(s, pista);
}

std::string textoFalhaDoDia(const SaudeDia &s, int pista) {
  return "pista " + std::to_string(pista) + " " + NOME_ESTADO[s.estado[pista - 1]] + " em " +
         s.resumo.dia + ": " + s.figuras[pista - 1];
}

// Keeps the counted total of each lane index and, through semanaDe, the hourly facts the gap rule
// reads when this day is a later day's earlier week.
TotaisDia totaisDe(const ResumoDia &r) {
  TotaisDia t{};
  t.linhas = r.linhas;
  for (int i = 0; i < MAX_PISTAS; ++i) t.contadas[i] = totalDia(r, i);
  t.horas = semanaDe(r);
  return t;
}

// Week w is the day semanaAntes(w) days back: 7, 14, 21, 28. A day absent from totais is counted
// in semanasFaltando and leaves zero counts and an empty SemanaDia, whose presente is false, so
// the gap rule leaves that week out.
void semanasAntes(const std::map<std::string, TotaisDia> &totais, SaudeDia *s) {
  s->semanasFaltando = 0;
  for (int w = 0; w < SEMANAS_VOLUME; ++w) {
    const auto t = totais.find(diaDeslocado(s->resumo.dia, semanaAntes(w)));
    if (t == totais.end()) ++s->semanasFaltando;
    for (int p = 0; p < MAX_PISTAS; ++p)
      s->semanas[w][p] = t == totais.end() ? 0 : t->second.contadas[p];
    s->lacunaSemanas.dia[w] = t == totais.end() ? SemanaDia{} : t->second.horas;
  }
}

// i is the 0-based lane index, unlike pista elsewhere.
long long totalDia(const ResumoDia &r, int i) {
  long long t = 0;
  for (int h = 0; h < 24; ++h) t += r.pista[i].hora[h];
  return t;
}

bool falhaParada(const ResumoDia &r, int pista, const int *vezes, const Limites &lim,
                 std::string *figuras) {
  const int i = pista - 1;
  // Tracks the longest run of hours in the window where the lane counted 0 while the others
  // counted at least paradaOutras in each hour; outras sums the others over the current run.
  // Strictly longer replaces, so the earliest run keeps a tie.
  int melhorDe = -1, melhorN = 0, de = -1;
  long long outrasMelhor = 0, outras = 0;
  for (int h = PARADA_DE; h < PARADA_ATE; ++h) {
    if (vezes[h] == 0) {
      // Skipped by the clock: it breaks a run of silent hours, it is not one.
      de = -1;
      continue;
    }
    long long o = 0;
    for (int k = 0; k < MAX_PISTAS; ++k)
      if (k != i) o += r.pista[k].hora[h];
    if (r.pista[i].hora[h] == 0 && o >= lim.paradaOutras) {
      if (de < 0) de = h, outras = 0;
      outras += o;
      if (h - de + 1 > melhorN) melhorN = h - de + 1, melhorDe = de, outrasMelhor = outras;
    } else {
      de = -1;
    }
  }
  // Example: lane silent 09 to 12 with others at 100 an hour gives melhorN 4, melhorDe 9,
  // outrasMelhor 400, failing at the default 4 hours. The zero test keeps a limit of 0 from
  // failing a lane with no run.
  if (melhorN < lim.paradaHoras || melhorN == 0) return false;
  *figuras = texto("0 passagens das %02d:00 as %02d:00 enquanto as outras contaram %lld", melhorDe,
                   melhorDe + melhorN, outrasMelhor);
  return true;
}

bool falhaNoite(const ResumoDia &r, int pista, const int *vezes, const Limites &lim,
                std::string *figuras) {
  const long long noite = r.pista[pista - 1].hora[HORA_NOITE];
  const long long dia = r.pista[pista - 1].hora[HORA_DIA];
  // Hours compared as they happened: a night hour the clock repeated holds two
  // hours' passages, one it skipped holds none to judge.
  if (vezes[HORA_NOITE] == 0 || vezes[HORA_DIA] == 0) return false;
  // Cross-multiplied to compare passages per occurrence of each hour without dividing: night 30
  // over a repeated hour (vezes 2) against day 20 once gives 30 <= 40, so no failure.
  if (noite * vezes[HORA_DIA] <= dia * vezes[HORA_NOITE] || noite < lim.noiteMin) return false;
  *figuras = texto("%lld passagens das %02d:00 as %02d:59 contra %lld das %02d:00 as %02d:59",
                   noite, HORA_NOITE, HORA_NOITE, dia, HORA_DIA, HORA_DIA);
  return true;
}

bool falhaVolume(const SaudeDia &s, int pista, const Limites &lim, std::string *figuras) {
  // A day not yet final has no total to compare; without all its weeks, no median.
  if (!s.inteiro || s.semanasFaltando > 0) return false;
  // Only weeks with traffic enter the median. Example: weeks 1000, 1100, 0, 900 give a median of
  // 1000; a total of 400 deviates -60 %, whose absolute 60 alerts against the default range of 50.
  std::vector<double> v;
  for (int w = 0; w < SEMANAS_VOLUME; ++w)
    if (s.semanas[w][pista - 1] > 0) v.push_back(static_cast<double>(s.semanas[w][pista - 1]));
  if (static_cast<int>(v.size()) < std::max(lim.volumeSemanas, 1)) return false;
  const size_t n = v.size();
  const double mediana = medianaDe(v);
  const long long total = totalDia(s.resumo, pista - 1);
  // mediana is above 0 here, since every value in v is positive.
  const double desvio = 100.0 * (static_cast<double>(total) - mediana) / mediana;
  if (!alerta(lim.volumePct, std::abs(desvio))) return false;
  *figuras = texto("%lld passagens no dia contra a mediana de %.*f em %d semanas (%+.1f %%)",
                   total, mediana == std::floor(mediana) ? 0 : 1, mediana, static_cast<int>(n),
                   desvio);
  return true;
}

bool falhaConstante(const ResumoPista &l, const Limites &lim, std::string *figuras) {
  // The max with 1 keeps a limit of 0 from failing every lane whose longest sequence is 0.
  if (l.maiorSequencia < std::max(lim.sequenciaConstante, 1)) return false;
  // The readings as the database holds them: text, where a column was made text.
  *figuras = texto("%lld passagens seguidas com TVEL %s e TOCUP %s desde %s", l.maiorSequencia,
                   textoSeguro(l.seqTvel).c_str(), textoSeguro(l.seqTocup).c_str(),
                   l.seqInicio.c_str());
  return true;
}

bool falhaImplausivel(const ResumoPista &l, const Limites &lim, std::string *figuras) {
  if (!acimaDe(l.implausiveis, l.contadas, lim.implausivelPct)) return false;
  *figuras = texto("%lld de %lld passagens contadas (%.1f %%) acima de %d km/h ou de %d cm",
                   l.implausiveis, l.contadas, pct(l.implausiveis, l.contadas), lim.velocidadeMax,
                   lim.comprimentoMax);
  return true;
}

bool falhaInvalidas(const ResumoPista &l, const Limites &lim, std::string *figuras) {
  // Passages the database holds that the program did not count; their share of all passages is
  // judged.
  const long long n = l.passagens - l.contadas;
  if (!acimaDe(n, l.passagens, lim.invalidasPct)) return false;
  *figuras = texto("%lld de %lld passagens (%.1f %%) nao contadas pelo programa", n, l.passagens,
                   pct(n, l.passagens));
  return true;
}

long long carrosDe(const ResumoPista &l) {
  long long n = 0;
  for (long long c : l.comprCarro) n += c;
  return n;
}

// comprCarro holds one bucket per cm from CARRO_MIN_CM. Example: n 2 with one car in bucket 0 and
// one in bucket 5 gives baixo 0, alto 5, so CARRO_MIN_CM + 2.5, a half cm.
double medianaCarros(const ResumoPista &l) {
  const long long n = carrosDe(l);
  if (n == 0) return 0;
  // The values at 0-based ranks (n - 1) / 2 and n / 2: one, or the two middle ones.
  int baixo = -1, alto = -1;
  long long antes = 0;
  for (int k = 0; k < N_COMPR_CARRO && alto < 0; ++k) {
    antes += l.comprCarro[k];
    if (baixo < 0 && antes > (n - 1) / 2) baixo = k;
    if (antes > n / 2) alto = k;
  }
  return CARRO_MIN_CM + (baixo + alto) / 2.0;
}

void julgaCalibracao(int pistas, const EstadoPista *estado, const long long *carros,
                     const double *medianas, const Limites &lim, Calibracao *c) {
  std::vector<int> julgadas;
  std::vector<double> m;
  // Every c[i] up to pistas is reset first, so a lane left out has julgada and falha false.
  for (int i = 0; i < pistas; ++i) {
    c[i] = Calibracao{};
    if (estado[i] != EST_OK || carros[i] < std::max(lim.calibracaoMin, 1)) continue;
    c[i].julgada = true;
    c[i].mediana = medianas[i];
    julgadas.push_back(i);
    m.push_back(medianas[i]);
  }
  const double esperado = lim.comprimentoCarro;
  if (julgadas.size() == 1) {
    Calibracao &x = c[julgadas[0]];
    x.referencia = esperado;
    x.falha = alerta(lim.calibracaoSozinhaPct, desvioPct(x.mediana, esperado));
  } else if (julgadas.size() == 2) {
    // Either could be the one off: blame the one farther from a car's length.
    Calibracao &a = c[julgadas[0]], &b = c[julgadas[1]];
    a.referencia = b.mediana;
    b.referencia = a.mediana;
    const double da = std::abs(a.mediana - esperado), db = std::abs(b.mediana - esperado);
    // On equal distances neither fails: longe is b, but da != db is false.
    Calibracao &longe = da > db ? a : b;
    longe.falha = da != db && alerta(lim.calibracaoPct, desvioPct(longe.mediana, longe.referencia));
  } else if (julgadas.size() >= 3) {
    // A median of an odd count is one lane's median: a lane far off cannot
    // pull a good lane's reference away, as the mean of two others would.
    const bool impar = julgadas.size() % 2 == 1;
    for (size_t k = 0; k < julgadas.size(); ++k) {
      // An odd count keeps the lane's own median among the others, an even one drops it, so the
      // median is always one lane's. Example: 430, 432, 480 give reference 432; 480 is 11.1 % off
      // and fails at 10, while 430 is 0.5 % off.
      std::vector<double> outras = m;
      if (!impar) outras.erase(outras.begin() + static_cast<long>(k));
      Calibracao &x = c[julgadas[k]];
      x.referencia = medianaDe(outras);
      x.falha = alerta(lim.calibracaoPct, desvioPct(x.mediana, x.referencia));
    }
  }
}

std::string textoMetros(double cm) {
  // Rounds to whole cm before splitting: 431.4 becomes 431, "4.31".
  const long long c = std::llround(cm);
  return texto("%lld.%02lld", c / 100, c % 100);
}

void julgaDia(SaudeDia &s, int pistas, const Limites &lim) {
  int vezes[24];
  vezesDasHoras(s.resumo.dia, vezes);
  // Must run before the lane loop, since falhaLacuna reads which lanes failed each earlier week.
  julgaSemanas(s, pistas, lim);
  for (int p = 1; p <= pistas && p <= MAX_PISTAS; ++p) {
    const ResumoPista &l = s.resumo.pista[p - 1];
    std::string *figuras = &s.figuras[p - 1];
    figuras->clear();
    EstadoPista e = EST_OK;
    // The first failing rule wins; each rule writes figures only when it fails, and they were
    // cleared just above.
    if (falhaParada(s.resumo, p, vezes, lim, figuras)) e = EST_PARADA;
    else if (falhaLacuna(s, p, vezes, lim, figuras)) e = EST_LACUNA;
    else if (falhaConstante(l, lim, figuras)) e = EST_CONSTANTE;
    else if (falhaImplausivel(l, lim, figuras)) e = EST_IMPLAUSIVEL;
    else if (falhaInvalidas(l, lim, figuras)) e = EST_INVALIDAS;
    else if (falhaNoite(s.resumo, p, vezes, lim, figuras)) e = EST_NOITE;
    else if (falhaVolume(s, p, lim, figuras)) e = EST_VOLUME;
    s.estado[p - 1] = e;
  }
  // pistas clamped to 0..MAX_PISTAS so the arrays below stay in bounds.
  const int n = std::max(0, std::min(pistas, MAX_PISTAS));
  long long carros[MAX_PISTAS] = {};
  double medianas[MAX_PISTAS] = {};
  for (int i = 0; i < n; ++i) {
    carros[i] = carrosDe(s.resumo.pista[i]);
    medianas[i] = medianaCarros(s.resumo.pista[i]);
  }
  // Clears every entry, including those past n, which julgaCalibracao does not write.
  for (Calibracao &c : s.calibracao) c = Calibracao{};
  julgaCalibracao(n, s.estado, carros, medianas, lim, s.calibracao);
  // Only lanes judged, so lanes still ok after the other rules, can turn to EST_CALIBRACAO here,
  // replacing their empty figures.
  for (int i = 0; i < n; ++i)
    if (s.calibracao[i].falha) {
      s.estado[i] = EST_CALIBRACAO;
      s.figuras[i] = "comprimento mediano dos carros " + textoMetros(s.calibracao[i].mediana) +
                     " m, referencia " + textoMetros(s.calibracao[i].referencia) +
                     " m (espacamento ou sensibilidade do detector?)";
    }
}

// The same share falhaInvalidas judges; 0 for a lane without passages.
double invalidasPct(const ResumoDia &r, int pista) {
  const ResumoPista &l = r.pista[pista - 1];
  return pct(l.passagens - l.contadas, l.passagens);
}

// Taken by value, so sorting leaves the caller's vector as it was: {3, 1, 4, 2} gives (2 + 3) / 2
// = 2.5.
double medianaDe(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}
