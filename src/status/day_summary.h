// Reading: the day summary, the facts of one day per lane, as the day reader
// makes them and the day book keeps them; the types every stage that reads a
// day shares.
#pragma once

#include "cycle/state_types.h"

#include <string>

constexpr int N_CLASSES = 7;                        // speed classes of the record
constexpr int MAX_INTERVALOS_DIA = 24 * 60 / 5;     // sample intervals of a day at 5 min
constexpr int N_BARRAS_VEL = 21;                    // 10 km/h speed bars; the last open
constexpr int LARGURA_BARRA_VEL = 10;
// The bar of a corrected speed (km/h): the speed cut to whole km/h over the bar's width.
int barraDeVelocidade(float velocidade);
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

// What the gap rule takes from an earlier week's day: its lanes' counted
// passages per clock hour, and the facts of the states judged without history.
struct SemanaDia {
  bool presente;   // the day source had the day
  bool sequencias; // maiorSequencia and implausiveis known: the day was read whole
  long long hora[MAX_PISTAS][24];
  long long passagens[MAX_PISTAS], implausiveis[MAX_PISTAS], maiorSequencia[MAX_PISTAS];
};

// The figures of a day that the volume rule, the gap rule and the database's growth need.
struct TotaisDia {
  long long linhas;                // rows, any lane
  long long contadas[MAX_PISTAS];  // counted passages per lane
  SemanaDia horas;                 // what the gap rule takes of it as an earlier week
};
