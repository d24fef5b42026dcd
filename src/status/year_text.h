// Mode --ano: the station's year as a sheet of text and as CSV.
#pragma once

#include "status/year.h"

#include <string>

// The year's sheet: the road and each direction with their month x weekday
// table, each lane without it; configuracao is what counted the days.
std::string textoDoAno(const AnoEstacao &a, int contador, const std::string &configuracao);
// One figure a line after the header escopo,indicador,mes,dia_semana,dias,valor.
std::string csvDoAno(const AnoEstacao &a);
