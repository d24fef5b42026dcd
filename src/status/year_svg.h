// Mode --ano: the station's year as a picture.
#pragma once

#include "status/year.h"

#include <string>

// The road's year as an SVG picture: monthly and weekday averages over the
// AADT, the design-hour curve, and the calendar of the days' validity.
std::string svgDoAno(const AnoEstacao &a, int contador);
