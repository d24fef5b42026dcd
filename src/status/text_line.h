// Presentation: the "Label : value" line of every text view (the report, the
// day's traffic, the year's sheet).
#pragma once

#include <string>

// "  " + rotulo padded to 28 columns + ": " + valor + "\n".
std::string linhaRotulada(const std::string &rotulo, const std::string &valor);
