// Mode --trafego: the day's picture.
#pragma once

#include "status/traffic.h"

#include <string>

// The SVG picture of the day, as text.
std::string svgDoDia(const DiaTrafego &d);
