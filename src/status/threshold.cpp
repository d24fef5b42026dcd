// Options: threshold ranges, the parser every threshold option goes through.
#include "status/threshold.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A decimal number, whole text: [-+]digits[.digits]. strtod alone would also
// take "inf", "nan", hexadecimal and exponents, which no threshold means.
bool numero(const char *s, size_t n, double *v) {
  // Digits are counted on both sides of the point, so "-" and "." alone fail while ".5" and "5."
  // pass. The copy t is needed because s may not end at n, as with the start of "10:20".
  size_t i = 0, digitos = 0;
  if (i < n && (s[i] == '-' || s[i] == '+')) ++i;
  for (; i < n && std::isdigit(static_cast<unsigned char>(s[i])); ++i) ++digitos;
  if (i < n && s[i] == '.')
    for (++i; i < n && std::isdigit(static_cast<unsigned char>(s[i])); ++i) ++digitos;
  if (i != n || digitos == 0) return false;
  const std::string t(s, n);
  *v = std::strtod(t.c_str(), nullptr);
  // Enough digits overflow strtod to infinity, and that is rejected here.
  return std::isfinite(*v);
}

// %.10g drops trailing zeros, so 10 prints "10" and 0.5 prints "0.5".
std::string numeroTexto(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.10g", v);
  return b;
}

} // namespace

// inicio stays 0, so the range alerts above n and also below 0.
Limiar limiarAte(double n) {
  Limiar l;
  l.fim = n;
  return l;
}

// With semFim set, limiarDesde(10) alerts only below 10.
Limiar limiarDesde(double n) {
  Limiar l;
  l.inicio = n;
  l.semFim = true;
  return l;
}

bool leLimiar(const char *texto, bool numeroEhMinimo, Limiar *l) {
  if (!texto) return false;
  Limiar r;
  const char *s = texto;
  if (*s == '@') {
    r.dentro = true;
    ++s;
  }
  const char *dois = std::strchr(s, ':');
  if (!dois) {
    // "n": 0..n, or for a figure that warns low, n..
    double n;
    if (!numero(s, std::strlen(s), &n)) return false;
    // The assignment replaces r whole and so clears dentro; the next line restores it. With '@',
    // numeroEhMinimo is ignored: "@10" always means alert inside 0..10.
    r = numeroEhMinimo && !r.dentro ? limiarDesde(n) : limiarAte(n);
    r.dentro = *texto == '@';
  } else {
    const size_t ni = static_cast<size_t>(dois - s);
    // In "5:" the end becomes unbounded. In ":5" the start is left at 0.
    if (ni == 0 && !dois[1]) return false; // ":" says nothing
    // "~" is accepted only as the whole start part, as in "~:10".
    if (ni == 1 && *s == '~')
      r.semInicio = true;
    else if (ni > 0 && !numero(s, ni, &r.inicio))
      return false;
    const char *e = dois + 1;
    if (!*e)
      r.semFim = true;
    else if (!numero(e, std::strlen(e), &r.fim))
      return false;
  }
  // "20:10" is refused. Either end being unbounded skips the check.
  if (!r.semInicio && !r.semFim && r.inicio > r.fim) return false;
  *l = r;
  return true;
}

// Both ends are inclusive: with "10:20", v = 10 does not alert, while with "@10:20" it does.
bool alerta(const Limiar &l, double v) {
  const bool entreOsLimites = (l.semInicio || v >= l.inicio) && (l.semFim || v <= l.fim);
  return l.dentro ? entreOsLimites : !entreOsLimites;
}

// A start of 0 with a bounded end is left out, so limiarAte(10) prints "10" and limiarDesde(10)
// prints "10:".
std::string textoLimiar(const Limiar &l) {
  std::string s = l.dentro ? "@" : "";
  if (l.semInicio)
    s += "~:";
  else if (l.inicio != 0 || l.semFim)
    s += numeroTexto(l.inicio) + ":";
  if (!l.semFim) s += numeroTexto(l.fim);
  return s;
}

Limiar escalaLimiar(Limiar l, double k) {
  l.inicio *= k;
  l.fim *= k;
  return l;
}
