// Mode --ano: the station's year as a sheet of text and as CSV.
#pragma once

#include "status/year.h"

#include <string>

// The year's sheet: the road and each direction with their month x weekday
// table, each lane without it; configuracao is what counted the days, opcoes
// the options its figures depend on ("--zero-hours 4 --zero-others 20 ...").
std::string textoDoAno(const AnoEstacao &a, int contador, const std::string &configuracao,
                       const std::string &opcoes);
// One figure a line after the header
// estacao,ano,escopo,indicador,mes,dia_semana,dias,valor: every line names the
// station (its equipment number) and the year, so stations' files concatenate.
std::string csvDoAno(const AnoEstacao &a, int estacao, const std::string &opcoes);
// The year's clock hours, a line per day, hour and scope after the header
// estacao,ano,data,hora,escopo,volume,valido,lacuna,vezes; e is what a was
// computed from.
std::string csvDasHoras(const EntradaAno &e, const AnoEstacao &a, int estacao);
