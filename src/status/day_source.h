// Reading: the day source, where each day a run needs comes from, decided here
// for every mode: the day book when it holds the day, else the database when
// the run may read it, read whole (and kept in the book once final) or only
// counted.
#pragma once

#include "status/book.h"
#include "status/config_value.h"
#include "status/day_summary.h"
#include "status/limits.h"

#include <ctime>
#include <map>
#include <set>
#include <string>
#include <vector>

// A run's source of days.
struct FonteDias {
  std::string indice;  // the (consol, DATAHORA) index, empty when none
  time_t agora;
  const Configuracao *config;
  const Limites *lim;
  Livro livro;
  bool gravavel;       // the run may keep days in the book
  // Days the book lacks are read from the database: every one the run needs
  // (todos: the report, the traffic view, the year), or only those in
  // lerDoBanco (a monitoring run's bounded share, set by planejaDias); any
  // other is missing.
  bool todos;
  std::set<std::string> lerDoBanco;
};
// The source at agora of the book at lugar for the key of c and lim; indice
// as above. Days the book lacks are read as todos says.
FonteDias fonteDosDias(const Configuracao &c, const Limites &lim, const std::string &lugar,
                       const std::string &indice, time_t agora, bool todos);

// The summary of dia: from the book when it holds it, else read whole from the
// database when the source may (and a final day kept in the book at once, so
// that an interrupted run loses nothing it finished). False, with *r empty,
// when it is missing.
bool resumoDoDia(const FonteDias &f, const std::string &dia, ResumoDia *r);

// The totals of the days of dias that the source has: from the book's
// summaries; from whole reads of the days it may read and would keep; for a
// source of every day the rest in one count grouped by the server. A missing
// day is left out.
std::map<std::string, TotaisDia> totaisDosDias(const FonteDias &f,
                                               const std::vector<std::string> &dias);

// A final day that a mode read whole by itself (the traffic view) enters the
// book when it is not there yet.
void guardaDiaLido(const FonteDias &f, const ResumoDia &r);

// The days the day health of dia and the disk projection need: dia, its weeks
// of the volume rule and the last diasCrescimento final days; those the book
// holds.
struct PlanoDias {
  std::string dia;
  std::vector<std::string> semanas, crescimento;
  std::set<std::string> precisa, noLivro;
};
// Plans them, and gives a monitoring run's source its share of the database:
// the judged day when the book lacks it, since every rule needs it; else,
// where the run can keep it, the newest final day the book lacks. A day it
// could not keep is not worth reading.
PlanoDias planejaDias(FonteDias &f, const std::string &dia, int diasCrescimento);
// The plan's days still missing, dia's own when temDia is false: for a
// monitoring run, those its rules went without; for a run of every day, those
// the book still lacks (a user who cannot write it), which the monitoring runs
// will go without.
int diasFaltando(const FonteDias &f, const PlanoDias &p, bool temDia);
