// Options: threshold ranges as the monitoring-plugin guidelines define them,
// [@]start:end.
#pragma once

#include <string>

// Alert outside start..end, or inside it (ends included) with '@'. A missing
// start is minus infinity ("~"), a missing end plus infinity ("10:").
struct Limiar {
  bool dentro = false;
  bool semInicio = false, semFim = false;
  double inicio = 0, fim = 0;
};

// Alert above n (the plugin meaning of a plain "n"), and below n ("n:").
Limiar limiarAte(double n);
Limiar limiarDesde(double n);

// Parses text into *l; false when malformed (a start above its end included).
// A plain number means "alert above it" (0..n), or, with numeroEhMinimo, "alert
// below it" (n:), for the figures that warn when they fall.
bool leLimiar(const char *texto, bool numeroEhMinimo, Limiar *l);

// True when v lies where the range alerts.
bool alerta(const Limiar &l, double v);

// The range in the guidelines' syntax, for perfdata ("10:", "~:10", "@10:20").
std::string textoLimiar(const Limiar &l);

// The same range with both ends multiplied by k > 0 (minutes to seconds).
Limiar escalaLimiar(Limiar l, double k);
