// Mode --trafego: the calendar of the day's picture, a state for each of the 31
// days up to the day shown, each judged by all the rules of the day health.
#pragma once

#include "status/day_source.h"

#include <string>
#include <vector>

// The state of one calendar day.
enum EstadoDia { DIA_SEM_PASSAGENS, DIA_OK, DIA_FALHA, DIA_SEM_REGISTRO, N_ESTADOS_DIA };

struct DiaCalendario {
  std::string dia;      // AAAA-MM-DD
  int semana;           // 0 Sunday .. 6 Saturday
  long long volume;     // counted passages
  EstadoDia estado;
  std::string detalhe;  // the failing lanes' states or the intervals without record
};

// The calendar of the 31 days up to dia, oldest first, the days before dia from
// the day book where fonte can; mostrado is dia's summary, read with its
// passages, and *saude its health.
void leCalendario(const std::string &dia, const FonteDias &fonte, const ResumoDia &mostrado,
                  std::vector<DiaCalendario> *calendario, SaudeDia *saude);
