// Shared: timestamps and days in local time.
#include "status/dates.h"

#include <cstdio>
#include <cstring>

std::string textoHora(time_t t) {
  struct tm tm;
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

time_t horaDe(const std::string &texto) {
  struct tm tm = {};
  const char *fim = strptime(texto.c_str(), "%Y-%m-%d %H:%M:%S", &tm);
  if (!fim || *fim) return -1;
  tm.tm_isdst = -1;
  return mktime(&tm);
}

std::string duracao(long long s) {
  char buf[48];
  if (s < 0) s = 0;
  if (s < 60)
    std::snprintf(buf, sizeof buf, "%lld s", s);
  else if (s < 3600)
    std::snprintf(buf, sizeof buf, "%lld min", s / 60);
  else if (s < 86400)
    std::snprintf(buf, sizeof buf, "%lld h %02lld min", s / 3600, s % 3600 / 60);
  else
    std::snprintf(buf, sizeof buf, "%lld d %02lld h", s / 86400, s % 86400 / 3600);
  return buf;
}

bool diaValido(const char *dia) {
  int a, m, d;
  char resto;
  if (std::strlen(dia) != 10 || std::sscanf(dia, "%4d-%2d-%2d%c", &a, &m, &d, &resto) != 3)
    return false;
  const time_t t = horaDe(std::string(dia) + " 12:00:00");
  return t >= 0 && textoHora(t).compare(0, 10, dia) == 0;
}

std::string diaDeslocado(const std::string &dia, int dias) {
  // Noon keeps a change of summer time out of the date.
  const time_t t = horaDe(dia + " 12:00:00");
  struct tm tm;
  localtime_r(&t, &tm);
  tm.tm_mday += dias;
  tm.tm_hour = 12;
  tm.tm_isdst = -1;
  const time_t u = mktime(&tm);
  localtime_r(&u, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  return buf;
}

const char *const NOME_SEMANA[7] = {"domingo",     "segunda-feira", "terca-feira", "quarta-feira",
                                    "quinta-feira", "sexta-feira",  "sabado"};
const char *const SIGLA_SEMANA[7] = {"dom", "seg", "ter", "qua", "qui", "sex", "sab"};

int diasNoMes(int ano, int mes) {
  static const int D[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool bissexto = (ano % 4 == 0 && ano % 100 != 0) || ano % 400 == 0;
  return mes == 2 && bissexto ? 29 : D[mes - 1];
}

int diaDaSemana(const std::string &dia) {
  const time_t t = horaDe(dia + " 12:00:00");
  struct tm tm;
  localtime_r(&t, &tm);
  return tm.tm_wday;
}

namespace {

std::string diaDe(time_t t) { return textoHora(t).substr(0, 10); }

} // namespace

time_t fimDoDia(const std::string &dia) {
  // Ask the zone, not the arithmetic: the local date never goes back as time
  // goes on, so the first instant past dia is found by halving a span of
  // instants that surely starts within dia and ends past it.
  const time_t meioDia = horaDe(dia + " 12:00:00");
  if (meioDia < 0) return -1;
  time_t dentro = meioDia, fora = meioDia + 36 * 3600;
  while (fora - dentro > 1) {
    const time_t m = dentro + (fora - dentro) / 2;
    (diaDe(m) > dia ? fora : dentro) = m;
  }
  return fora;
}

bool diaFinal(const std::string &dia, time_t agora) {
  const time_t fim = fimDoDia(dia);
  return fim >= 0 && agora >= fim + MARGEM_FINAL_S;
}

std::string ultimoDiaFinal(time_t agora) {
  const std::string ontem = diaDeslocado(diaDe(agora), -1);
  return diaFinal(ontem, agora) ? ontem : diaDeslocado(ontem, -1);
}

void vezesDasHoras(const std::string &dia, int vezes[24]) {
  for (int h = 0; h < 24; ++h) vezes[h] = 1;
  const time_t inicio = fimDoDia(diaDeslocado(dia, -1)), fim = fimDoDia(dia);
  if (inicio < 0 || fim <= inicio) return;
  // Zones change their clocks on quarter hours: count the quarters each hour held.
  int quartos[24] = {};
  for (time_t t = inicio; t < fim; t += 15 * 60) {
    struct tm tm;
    localtime_r(&t, &tm);
    ++quartos[tm.tm_hour];
  }
  for (int h = 0; h < 24; ++h) vezes[h] = (quartos[h] + 3) / 4;
}
