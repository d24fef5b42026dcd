// Rules: the gap, a scope's silent run of clock hours against the same
// weekday of the weeks before: the chance of no vehicle where M are expected
// is about e^-M, so such silence is an outage, not quiet traffic.
#include "status/gap.h"

#include "cycle/config.h"
#include "status/dates.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Whole or with its half: "212", "20.5".
std::string numero(double x) { return texto("%.*f", x == std::floor(x) ? 0 : 1, x); }

} // namespace

SemanaDia semanaDe(const ResumoDia &r) {
  SemanaDia w{};
  w.presente = true;
  w.sequencias = true;
  for (int i = 0; i < MAX_PISTAS; ++i) {
    const ResumoPista &l = r.pista[i];
    std::copy(l.hora, l.hora + 24, w.hora[i]);
    w.passagens[i] = l.passagens;
    w.implausiveis[i] = l.implausiveis;
    w.maiorSequencia[i] = l.maiorSequencia;
  }
  return w;
}

void julgaSemanas(SaudeDia &s, int pistas, const Limites &lim) {
  SemanasDaLacuna &w = s.lacunaSemanas;
  // The rules judge a summary: the week's facts laid into one, once per week.
  std::unique_ptr<ResumoDia> r(new ResumoDia{});
  for (int k = 0; k < SEMANAS_VOLUME; ++k) {
    const std::string dia = diaDeslocado(s.resumo.dia, semanaAntes(k));
    vezesDasHoras(dia, w.vezes[k]);
    const SemanaDia &d = w.dia[k];
    for (int i = 0; i < MAX_PISTAS; ++i) {
      ResumoPista &l = r->pista[i];
      std::copy(d.hora[i], d.hora[i] + 24, l.hora);
      l.contadas = 0;
      for (int h = 0; h < 24; ++h) l.contadas += d.hora[i][h];
      l.passagens = d.passagens[i];
      // Unknown for a day counted by the server alone: those rules pass it.
      l.implausiveis = d.sequencias ? d.implausiveis[i] : 0;
      l.maiorSequencia = d.sequencias ? d.maiorSequencia[i] : 0;
    }
    for (int p = 1; p <= MAX_PISTAS; ++p) {
      const ResumoPista &l = r->pista[p - 1];
      std::string nada;
      w.falha[k][p - 1] =
          d.presente && p <= pistas &&
          (falhaParada(*r, p, w.vezes[k], lim, &nada) || falhaConstante(l, lim, &nada) ||
           falhaImplausivel(l, lim, &nada) || falhaInvalidas(l, lim, &nada) ||
           falhaNoite(*r, p, w.vezes[k], lim, &nada));
    }
  }
}

VereditoLacuna lacunasDoEscopo(const long long hora[24], const int vezes[24],
                               const SemanasDaLacuna &w, const std::vector<int> &pistas,
                               int minimo, int semanasMin) {
  VereditoLacuna v{};
  std::vector<int> semanas;
  for (int k = 0; k < SEMANAS_VOLUME; ++k) {
    // As for the volume rule, a week tells what to expect only where the
    // scope counted that day: a station off all day fails no state.
    long long total = 0;
    bool participa = w.dia[k].presente;
    for (int p : pistas) {
      participa = participa && !w.falha[k][p - 1];
      for (int h = 0; h < 24; ++h) total += w.dia[k].hora[p - 1][h];
    }
    participa = participa && total > 0;
    if (participa) semanas.push_back(k);
  }
  if (static_cast<int>(semanas.size()) < std::max(semanasMin, 1)) return v;
  v.dado = true;
  double esperadas[24] = {};
  for (int h = 0; h < 24; ++h) {
    std::vector<double> n;
    for (int k : semanas) {
      if (w.vezes[k][h] == 0) continue; // not silence: not a count either
      long long x = 0;
      for (int p : pistas) x += w.dia[k].hora[p - 1][h];
      n.push_back(static_cast<double>(x));
    }
    esperadas[h] = medianaDe(n);
  }
  Lacuna atual{-1, -1, 0};
  auto fecha = [&] {
    if (atual.de >= 0 && atual.esperadas >= minimo && atual.esperadas > 0)
      v.lacunas.push_back(atual);
    atual = Lacuna{-1, -1, 0};
  };
  for (int h = 0; h < 24; ++h) {
    if (vezes[h] == 0 || hora[h] != 0) {
      fecha();
      continue;
    }
    if (atual.de < 0) atual.de = h;
    atual.ate = h;
    atual.esperadas += esperadas[h];
  }
  fecha();
  return v;
}

bool falhaLacuna(const SaudeDia &s, int pista, const int *vezes, const Limites &lim,
                 std::string *figuras) {
  // A day still open has hours still to come: no silence to judge yet.
  if (!s.inteiro) return false;
  const VereditoLacuna v = lacunasDoEscopo(s.resumo.pista[pista - 1].hora, vezes, s.lacunaSemanas,
                                           {pista}, lim.lacunaMin, lim.volumeSemanas);
  if (v.lacunas.empty()) return false;
  *figuras = textoLacunas(v.lacunas);
  return true;
}

std::string textoHorasLacuna(const std::vector<Lacuna> &v) {
  std::string s;
  for (const Lacuna &l : v)
    s += texto("%s%02d:00-%02d:59", s.empty() ? "" : " e ", l.de, l.ate);
  return s;
}

std::string textoLacunas(const std::vector<Lacuna> &v) {
  std::string s;
  for (const Lacuna &l : v)
    s += texto("%s%02d:00-%02d:59 (esperadas %s)", s.empty() ? "sem passagens " : " e ", l.de,
               l.ate, numero(l.esperadas).c_str());
  return s;
}
