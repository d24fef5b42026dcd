// Rules: the day health, the facts of one day per lane and the rules that
// judge whether each lane's counts can be believed. Pure: no database, no clock.
#pragma once

#include "cycle/state.h"
#include "status/limits.h"

#include <string>

constexpr int N_CLASSES = 7;                        // speed classes of the record
constexpr int MAX_INTERVALOS_DIA = 24 * 60 / 5;     // sample intervals of a day at 5 min
constexpr int N_BARRAS_VEL = 21;                    // 10 km/h speed bars; the last open
constexpr int LARGURA_BARRA_VEL = 10;
// The bar of a corrected speed (km/h): the speed cut to whole km/h over the bar's width.
int barraDeVelocidade(float velocidade);
constexpr int SEMANAS_VOLUME = 4;                   // earlier weekdays the volume rule compares
// The car band of the calibration rule: lengths in whole cm, ends included.
constexpr int CARRO_MIN_CM = 250, CARRO_MAX_CM = 700;
constexpr int N_COMPR_CARRO = CARRO_MAX_CM - CARRO_MIN_CM + 1;

// The facts of one lane's day that no threshold changes; only the count of
// implausible passages depends on the speed and length limits, which the day
// book keeps in its key.
struct ResumoPista {
  long long passagens;      // rows with this NR_PISTA, counted or not
  long long contadas;       // those the program's counting accepts
  long long implausiveis;   // counted, faster than velocidadeMax or longer than comprimentoMax
  long long maiorSequencia; // longest run of counted passages with one TVEL and TOCUP
  std::string seqTvel, seqTocup, seqInicio; // that run's reading and its first DATAHORA
  long long hora[24];                     // counted, per clock hour
  long long intervalo[MAX_INTERVALOS_DIA]; // counted, per sample interval of the period
  long long cat[MAX_CATEGORIAS];
  long long classe[N_CLASSES];
  long long barraVel[N_BARRAS_VEL];       // of the cut corrected speed
  // Car-band passages (2 axles where axles are detected) per whole cm from
  // CARRO_MIN_CM: the median stays exact from the book.
  long long comprCarro[N_COMPR_CARRO];
};

struct ResumoDia {
  std::string dia; // AAAA-MM-DD
  int T;           // the period the intervals are of
  long long linhas; // every row of the day, any lane: the database's growth
  ResumoPista pista[MAX_PISTAS];
};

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

// What the gap rule takes from an earlier week's day: its lanes' counted
// passages per clock hour, and the facts of the states judged without history.
struct SemanaDia {
  bool presente;   // the day source had the day
  bool sequencias; // maiorSequencia and implausiveis known: the day was read whole
  long long hora[MAX_PISTAS][24];
  long long passagens[MAX_PISTAS], implausiveis[MAX_PISTAS], maiorSequencia[MAX_PISTAS];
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
// A failing lane as every view names it: "pista 2 parada: 0 passagens das ...".
std::string textoFalha(const SaudeDia &s, int pista);
// Counted passages of lane index i over the day.
long long totalDia(const ResumoDia &r, int i);
// Percentage of lane `pista`'s passages of the day that the program does not count.
double invalidasPct(const ResumoDia &r, int pista);
