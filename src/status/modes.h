// Presentation: what every mode shares, its exit status when it cannot run and
// the form of its output.
#pragma once

// Every mode's status when it could not run at all (the check's is CRITICAL).
constexpr int STATUS_IMPOSSIVEL = 2;

// The traffic's and the year's output: text or CSV on stdout, or a picture
// written to a file; the year's clock hours as CSV.
enum Saida { SAIDA_TEXTO, SAIDA_CSV, SAIDA_SVG, SAIDA_HORAS };
