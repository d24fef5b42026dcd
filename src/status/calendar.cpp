// The picture's calendar: a state for each of the 31 days up to the one shown,
// from grouped counts only, so that a month costs no more than a few
// aggregates and never 31 reads of whole days.
#include "engine/engine.h"
#include "status/status_internal.h"
#include "status/traffic.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

const int DIAS = 31;
const int SEMANAS = 4;                 // the weeks before that the volume rule compares
const int ANTES = 7 * SEMANAS;         // days read before the calendar's first one
const int TOTAL_DIAS = DIAS + ANTES;

std::string col(MYSQL_ROW r, int i) { return r[i] ? r[i] : ""; }

} // namespace

void leCalendario(DiaTrafego &d, const Limites &lim, SaudeDia &saude) {
  // Day texts, oldest first; the last is the day shown. Noon keeps a date
  // whole across a change of summer time.
  const time_t meioDia = horaDe(d.dia + " 12:00:00");
  std::vector<std::string> dias(TOTAL_DIAS);
  std::map<long long, int> indice; // AAAAMMDD -> position
  for (int i = 0; i < TOTAL_DIAS; ++i) {
    dias[i] = textoHora(meioDia - static_cast<time_t>(TOTAL_DIAS - 1 - i) * 86400).substr(0, 10);
    indice[std::atoll((dias[i].substr(0, 4) + dias[i].substr(5, 2) + dias[i].substr(8, 2)).c_str())] = i;
  }
  char contada[CONDICAO_SIZE];
  condicaoContada(contada, sizeof contada);
  const std::string ate = " 00:00:00' and '" + d.dia + " 23:59:59'";
  // The days read are a small part of a table that keeps every passage, but
  // the server's estimates make it scan the whole table, or walk the whole
  // index under consol = 1: the (consol, DATAHORA) index is named to it.
  const std::string passagens = passagensComIndice(indiceConsolDatahora());
  // Numbers group faster than texts: DATAHORA div 10000 is AAAAMMDDHH. No
  // order: the rows are placed by their keys.
  const std::string T = std::to_string(d.T);
  auto dia = [&](MYSQL_ROW r, int *hora) {
    const long long dh = std::atoll(col(r, 0).c_str());
    auto it = indice.find(dh / 100);
    *hora = static_cast<int>(dh % 100);
    return it == indice.end() || *hora > 23 ? -1 : it->second;
  };

  // One grouped count: counted passages per day, hour and lane, and, as bits
  // of the hour, the sample intervals that hold consolidated ones (the
  // intervals that must have a record).
  std::vector<ContagemHoraria> horas(TOTAL_DIAS); // zeroed
  std::vector<long long> volume(TOTAL_DIAS, 0);
  std::vector<std::vector<long long>> porPista(TOTAL_DIAS, std::vector<long long>(MAX_PISTAS, 0));
  std::vector<std::vector<unsigned long long>> publicados(TOTAL_DIAS,
                                                          std::vector<unsigned long long>(24, 0));
  consulta(("select DATAHORA div 10000, NR_PISTA, count(*), bit_or(if(consol = 1, 1 << "
            "(minute(DATAHORA) div " + T + "), 0)) from " + passagens +
            " where consol in (0, 1) and DATAHORA between '" + dias[0] + ate + " and " + contada +
            " group by 1, 2 order by null")
               .c_str(),
           [&](MYSQL_ROW r) {
             int h;
             const int i = dia(r, &h), p = std::atoi(col(r, 1).c_str());
             if (i < 0 || p < 1 || p > d.pistas) return;
             const long long n = std::atoll(col(r, 2).c_str());
             horas[i].hora[p - 1][h] += n;
             porPista[i][p - 1] += n;
             volume[i] += n;
             publicados[i][h] |= std::strtoull(col(r, 3).c_str(), nullptr, 10);
           });

  // Against the records of amostras, grouped the same way.
  consulta(("select DATAHORA div 10000, minute(DATAHORA) div " + T +
            " from amostras where DATAHORA between '" + dias[ANTES] + ate +
            " group by 1, 2 order by null")
               .c_str(),
           [&](MYSQL_ROW r) {
             int h;
             const int i = dia(r, &h), k = std::atoi(col(r, 1).c_str());
             if (i >= 0 && k >= 0 && k < 60 / d.T) publicados[i][h] &= ~(1ULL << k);
           });
  std::vector<std::vector<std::string>> semRegistro(TOTAL_DIAS);
  for (int i = ANTES; i < TOTAL_DIAS; ++i)
    for (int h = 0; h < 24; ++h)
      for (int k = 0; k < 60 / d.T; ++k)
        if (publicados[i][h] >> k & 1) semRegistro[i].push_back(horaDoIntervalo(h * 60 / d.T + k, d.T));

  d.calendario.clear();
  for (int i = ANTES; i < TOTAL_DIAS; ++i) {
    ContagemHoraria &c = horas[i];
    for (int w = 0; w < SEMANAS; ++w)
      for (int p = 0; p < MAX_PISTAS; ++p) c.semanas[w][p] = porPista[i - 7 * (w + 1)][p];
    DiaCalendario dc;
    dc.dia = dias[i];
    const time_t t = horaDe(dias[i] + " 12:00:00");
    struct tm tm;
    localtime_r(&t, &tm);
    dc.semana = tm.tm_wday;
    dc.volume = volume[i];
    // The day shown: every rule. The others: the rules that hourly counts
    // decide, in the order of the day health.
    const bool mostrado = i == TOTAL_DIAS - 1;
    if (mostrado) std::memcpy(saude.contagem.semanas, c.semanas, sizeof c.semanas);
    std::string falhas;
    for (int p = 1; p <= d.pistas && volume[i] > 0; ++p) {
      std::string figuras;
      int estado = EST_OK;
      if (mostrado) estado = estadoPista(saude, p, lim, &figuras);
      else if (falhaParada(c, p, lim, &figuras)) estado = EST_PARADA;
      else if (falhaNoite(c, p, lim, &figuras)) estado = EST_NOITE;
      else if (falhaVolume(c, p, lim, &figuras)) estado = EST_VOLUME;
      if (estado != EST_OK)
        falhas += std::string(falhas.empty() ? "" : "; ") + "pista " + std::to_string(p) + " " +
                  NOME_ESTADO[estado] + ": " + figuras;
    }
    std::string registros;
    if (!semRegistro[i].empty()) {
      registros = std::to_string(semRegistro[i].size()) + " intervalos com passagens sem registro (" +
                  semRegistro[i][0] + (semRegistro[i].size() > 1 ? ", ..." : "") + ")";
    }
    if (volume[i] == 0) dc.estado = DIA_SEM_PASSAGENS;
    else if (!registros.empty()) dc.estado = DIA_SEM_REGISTRO;
    else if (!falhas.empty()) dc.estado = DIA_FALHA;
    else dc.estado = DIA_OK;
    dc.detalhe = registros + (registros.empty() || falhas.empty() ? "" : "; ") + falhas;
    d.calendario.push_back(dc);
  }
}
