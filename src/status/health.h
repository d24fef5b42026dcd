// Rules: the day health, the rules that judge whether each lane's counts can
// be believed, on a day's summary. Pure: no database, no clock.
#pragma once

#include "status/day_summary.h"
#include "status/limits.h"

#include <map>
#include <string>
#include <vector>

// The volume rule's weeks: the same weekday 1 to SEMANAS_VOLUME weeks before a
// day, the w-th (0-based) semanaAntes(w) days from it; they reach
// DIAS_SEMANAS_VOLUME days back.
constexpr int SEMANAS_VOLUME = 4;
constexpr int semanaAntes(int w) { return -7 * (w + 1); }
constexpr int DIAS_SEMANAS_VOLUME = 7 * SEMANAS_VOLUME;

// Lane states of the day health, in the order they are tried; the first failing one wins.
enum EstadoPista { EST_OK, EST_PARADA, EST_LACUNA, EST_CONSTANTE, EST_IMPLAUSIVEL, EST_INVALIDAS,
                   EST_NOITE, EST_VOLUME, EST_CALIBRACAO, N_ESTADOS };
// "ok", "parada", "lacuna", "valor constante", "fora da faixa", "leituras invalidas",
// "noite maior que dia", "volume anormal", "calibracao"
extern const char *const NOME_ESTADO[N_ESTADOS];

// One lane's calibration: its median car length against its reference.
struct Calibracao {
  bool julgada;      // ok on the other rules, with enough car-band passages
  double mediana;    // cm
  double referencia; // cm; that of a failing lane
  bool falha;
};

// The weeks the gap rule compares a day with: the same weekday 1 to 4 weeks before.
struct SemanasDaLacuna {
  SemanaDia dia[SEMANAS_VOLUME];
  int vezes[SEMANAS_VOLUME][24];          // each week's day's clock hours, as vezesDasHoras
  bool falha[SEMANAS_VOLUME][MAX_PISTAS]; // the lane failed that day a state judged without history
};

// One day judged: its facts, the counted passages of the same weekday 1 to 4
// weeks before (0: none), and the verdict per lane.
struct SaudeDia {
  ResumoDia resumo;
  long long semanas[SEMANAS_VOLUME][MAX_PISTAS];
  int semanasFaltando; // weeks the source lacked: then the volume rule gives no verdict
  SemanasDaLacuna lacunaSemanas; // the same weeks' days for the gap rule
  bool inteiro; // the day is final: only then is its total compared
  EstadoPista estado[MAX_PISTAS];
  std::string figuras[MAX_PISTAS]; // why the state failed
  Calibracao calibracao[MAX_PISTAS];
};

// The rules. Each returns true when lane `pista` (1-based) fails it and then
// writes the figures that made it fail into *figuras (e.g. "0 passagens das
// 09:00 as 13:00 enquanto as outras contaram 412").
// vezes: how many times each clock hour happened that day (see vezesDasHoras);
// an hour that did not happen is not silence.
bool falhaParada(const ResumoDia &r, int pista, const int *vezes, const Limites &lim,
                 std::string *figuras);
bool falhaConstante(const ResumoPista &l, const Limites &lim, std::string *figuras);
bool falhaImplausivel(const ResumoPista &l, const Limites &lim, std::string *figuras);
bool falhaInvalidas(const ResumoPista &l, const Limites &lim, std::string *figuras);
bool falhaNoite(const ResumoDia &r, int pista, const int *vezes, const Limites &lim,
                std::string *figuras);
bool falhaVolume(const SaudeDia &s, int pista, const Limites &lim, std::string *figuras);
// The calibration rule, judged over all lanes once the others have judged each:
// lane index i takes part when estado[i] is EST_OK and carros[i] reaches
// lim.calibracaoMin; medianas in cm. Of three or more, a lane's reference is
// the median of an odd number of judged lanes' medians, so always one lane's:
// all of them when their number is odd, the others when it is even. Of two
// lanes, each the other's, and only the one farther from lim.comprimentoCarro
// can fail; of one, lim.comprimentoCarro with its own range. Writes c[0..pistas-1].
void julgaCalibracao(int pistas, const EstadoPista *estado, const long long *carros,
                     const double *medianas, const Limites &lim, Calibracao *c);
// A lane's car-band passages, and the median of their lengths in cm (0: none).
long long carrosDe(const ResumoPista &l);
double medianaCarros(const ResumoPista &l);
// cm as metres with two decimals ("4.31").
std::string textoMetros(double cm);
// Judges lanes 1 to pistas of s, each by the rules in their one order, then
// the calibration across the lanes still ok. The day's clock hours come from
// the local zone.
void julgaDia(SaudeDia &s, int pistas, const Limites &lim);
// A lane's state in words: "ok", or the failing state and its figures
// ("parada: 0 passagens das ..."); pista 1-based.
std::string textoEstado(const SaudeDia &s, int pista);
// A failing lane as the calendar and the picture name it: "pista 2 parada: 0 passagens das ...".
std::string textoFalha(const SaudeDia &s, int pista);
// The same named with its day, for a view that outlives it (the check, the
// report): "pista 2 parada em 2026-12-12: 0 passagens das ...".
std::string textoFalhaDoDia(const SaudeDia &s, int pista);
// The totals of a day's summary.
TotaisDia totaisDe(const ResumoDia &r);
// The volume rule's weeks of s's day from totais: their counted passages, and
// how many of them totais lacks; and the same weeks' days for the gap rule.
void semanasAntes(const std::map<std::string, TotaisDia> &totais, SaudeDia *s);
// The median of v, the mean of the two middle values for an even count; 0 for none.
double medianaDe(std::vector<double> v);
// Counted passages of lane index i over the day.
long long totalDia(const ResumoDia &r, int i);
// Percentage of lane `pista`'s passages of the day that the program does not count.
double invalidasPct(const ResumoDia &r, int pista);
