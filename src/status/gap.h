// Rules: the gap, a run of clock hours in which a scope (a lane, a direction,
// the road) counted nothing although the same weekday of the weeks before
// counted enough there that silence cannot be chance. Pure: no database; the
// local zone gives the days' clock hours.
#pragma once

#include "status/health.h"

#include <string>
#include <vector>

// One gap: clock hours de to ate, both included, and the passages the weeks
// lead one to expect over them (a sum of medians, so whole or half).
struct Lacuna {
  int de, ate;
  double esperadas;
};

// A scope's day: dado when enough weeks took part to judge it at all.
struct VereditoLacuna {
  bool dado;
  std::vector<Lacuna> lacunas;
};

// The facts of r the gap rule takes from an earlier week's day.
SemanaDia semanaDe(const ResumoDia &r);

// Fills s.lacunaSemanas' clock hours of each week's day and which of lanes 1
// to pistas failed that day a state judged without history.
void julgaSemanas(SaudeDia &s, int pistas, const Limites &lim);

// The gaps of a scope's day: hora its lanes' counts per clock hour, vezes how
// many times each clock hour happened that day, w the weeks (julgaSemanas
// done). A week takes part when the source had it and no lane of pistas
// (1-based) failed it a state judged without history; fewer than semanasMin
// (at least 1) taking part give no verdict. An hour that did not happen breaks
// a run; one that happened twice is compared as a whole with the weeks' same
// clock hour, whose median leaves out the weeks in which it did not happen.
VereditoLacuna lacunasDoEscopo(const long long hora[24], const int vezes[24],
                               const SemanasDaLacuna &w, const std::vector<int> &pistas,
                               int minimo, int semanasMin);

// The lane rule, on a final day: lane pista (1-based) fails with one gap or
// more; *figuras: "sem passagens 14:00-15:59 (esperadas 212)".
bool falhaLacuna(const SaudeDia &s, int pista, const int *vezes, const Limites &lim,
                 std::string *figuras);

// "14:00-15:59", runs joined by " e ".
std::string textoHorasLacuna(const std::vector<Lacuna> &v);
// "sem passagens 14:00-15:59 (esperadas 212)", runs joined by " e ".
std::string textoLacunas(const std::vector<Lacuna> &v);
