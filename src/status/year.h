// Mode --ano: the station's year's figures, the AADT by the AASHTO method, the
// monthly and weekday figures and factors, the design hours and the categories
// of the road, each direction and each lane, with the evidence of every day
// left out. Pure: no database, no clock; the local zone gives the days' clock
// hours.
#pragma once

#include "status/dates.h"
#include "status/gap.h"
#include "status/health.h"

#include <map>
#include <string>
#include <vector>

// What the year needs of one lane's day.
struct PistaDoAno {
  long long hora[24];             // counted, per clock hour: the day's volume is their sum
  long long cat[MAX_CATEGORIAS];  // counted, per category
};

// One day of the year as the caller read and judged it.
struct DiaDoAno {
  std::string dia;                 // AAAA-MM-DD
  bool final;                      // over and final: only then can it count
  PistaDoAno pista[MAX_PISTAS];
  EstadoPista estado[MAX_PISTAS];  // julgaDia's verdict per lane
  SemanasDaLacuna semanas;         // the weeks the gap rule compares it with, as julgaDia left them
};
// The year's day of a judged day (its summary, finality and states).
DiaDoAno diaDoAno(const SaudeDia &s);

struct EntradaAno {
  int ano = 0;
  bool parcial = false;         // the current year: it ends at its newest final day
  int pistas = 0;
  int sentido[MAX_PISTAS] = {}; // faixas.SENTIDO of each lane
  // Whole clock hours of the stopped lane's window without a passage: sem dados,
  // where the gap rule gives no verdict for want of weeks.
  int paradaHoras = PARADA_HORAS_PADRAO;
  int lacunaMin = Limites{}.lacunaMin;         // the gap rule's expected passages
  int volumeSemanas = Limites{}.volumeSemanas; // and the weeks it needs
  // In any order. A day of the year missing here (up to the newest final one
  // of a partial year) has no data; one not final is neither valid nor rejected.
  std::vector<DiaDoAno> dias;
};

constexpr int CELULAS_ANO = 12 * 7;
// "jan" .. "dez", as the sheet, the CSV and the picture write them (and the
// weekdays as SIGLA_SEMANA).
extern const char *const SIGLA_MES[12];
constexpr int HORAS_CURVA = 200; // the ranked hours the design-hour curve shows

// The AASHTO average of one daily series over the month x weekday cells.
struct Aashto {
  double madw[12][7];     // the mean of each cell's valid days
  int diasCelula[12][7];  // 0: a cell without a valid day
  double dow[7];          // the mean of the weekday's MADW over the months that have it
  int diasSemana[7];
  int celulas;            // cells with a valid day
  int dias;               // valid days behind it
  bool dado;              // every weekday has a cell: vmda is given
  double vmda;            // the mean of the 7 DOW: AASHTO with 84 cells, an estimate with fewer
};

// An hour of the ranking (K30, K100).
struct HoraDoAno {
  bool dada;
  std::string inicio;     // "AAAA-MM-DD HH:00:00"
  long long volume;
  double pct;             // of the AASHTO AADT
};

// A day of a scope, as the calendar colours it.
enum EstadoDiaAno { ANO_FORA, ANO_VALIDO, ANO_MANTIDO, ANO_REJEITADO, ANO_SEM_DADOS,
                    N_ESTADOS_DIA_ANO };
// "a vir ou nao encerrado", "valido", "valido com volume anormal ou calibracao",
// "rejeitado por estado de pista ou lacuna", "sem dados"
extern const char *const NOME_ESTADO_DIA_ANO[N_ESTADOS_DIA_ANO];

// A day left out, or kept with a state the evidence lists.
struct Ocorrencia {
  std::string dia;
  int pista;              // 0: the scope had no data (estado "sem dados") or a gap
  std::string estado;
  bool doEscopo = false;  // a gap of the scope itself: estado "lacuna 14:00-15:59"
};

struct EscopoAno {
  std::string nome;       // CSV: "via", "sentido 1", "pista 2"
  std::string titulo;     // text: "Todas as pistas", "Sentido 1 (pistas 1, 2)", "Pista 2"
  bool tabela;            // the road and each direction print the month x weekday table
  std::vector<int> pistas;
  Aashto volume;
  double media;           // of the valid days
  double mediaMensal;     // of the VMDm of the months with a valid day
  double vmdm[12];        // the mean of the month's valid days
  int diasMes[12];
  bool temMadt[12];       // all 7 of the month's cells hold a valid day
  double madt[12];        // the mean of the month's 7 MADW
  bool fatores;           // the AASHTO AADT is given: factors, K30, K100
  double fatorMes[12];    // AADT / MADTm
  double fatorSemana[7];  // AADT / DOW
  HoraDoAno k30, k100;
  long long horasOrdenadas; // the clock hours of the valid days that were ranked
  // The highest hours, ranked; their pct only when the AASHTO AADT is given.
  std::vector<HoraDoAno> maiores;
  bool temD30;            // the road, with two or more directions and K30
  double d30;             // %
  int sentidoD30;         // the direction that carried the most in the K30 hour
  Aashto cat[MAX_CATEGORIAS]; // without the days a lane of the scope is calibracao
  double pctCat[MAX_CATEGORIAS]; // of the categories' sum
  int validos, rejeitados;
  std::vector<Ocorrencia> rejeicoes; // by day; sem dados before the lanes' states
  std::vector<Ocorrencia> mantidos;  // valid days with volume anormal or calibracao
  EstadoDiaAno estadoDia[12][31];    // ANO_FORA: not covered, not final, or no such date
  long long volumeDia[12][31];
  std::map<std::string, std::vector<Lacuna>> lacunas; // by day: the scope's own gaps
};

struct AnoEstacao {
  int ano;
  bool parcial;
  std::string ate;        // the last day the year covers
  int pistas;
  int sentidos;           // the lanes' directions
  int naoFinais;          // days of the year given but not yet final: neither valid nor rejected
  std::vector<EscopoAno> escopos; // the road, each direction when there are two or more, each lane
};

// The year's figures for every scope.
AnoEstacao calculaAno(const EntradaAno &e);
// True when the state says the count itself is wrong, so the day cannot count.
bool estadoRejeita(EstadoPista e);
