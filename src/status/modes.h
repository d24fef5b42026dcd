// Presentation: what every mode shares, its exit status when it cannot run and
// the form of its output.
#pragma once

#include "status/config_value.h"

#include <ctime>
#include <string>

// Every mode's status when it could not run at all (the check's is CRITICAL).
constexpr int STATUS_IMPOSSIVEL = 2;

// The traffic's and the year's output: text or CSV on stdout, or a picture
// written to a file; the year's clock hours as CSV.
enum Saida { SAIDA_TEXTO, SAIDA_CSV, SAIDA_SVG, SAIDA_HORAS };

// "viduzevazVKR-status: MODO impossivel: motivo" on stderr (modo: "trafego", "ano").
void modoImpossivel(const char *modo, const std::string &motivo);
// The opening of a mode that reads ended days on its own (--trafego, --ano):
// its argument's fault (empty for a valid one), then the configuration read
// into *c and the clock into *agora. False, after saying why, when the mode
// cannot run: the fault, or the configuration the program would refuse.
bool abreModo(const char *modo, const std::string &falha, Configuracao *c, time_t *agora);
