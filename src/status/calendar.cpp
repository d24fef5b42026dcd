// The picture's calendar: a state for each of the 31 days up to the one shown,
// from grouped counts only, so that a month costs no more than a few
// aggregates and never 31 reads of whole days.
#include "engine/engine.h"
#include "status/status_internal.h"
#include "status/traffic.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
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
  // Numbers group faster than texts: DATAHORA div 10000 is AAAAMMDDHH. No
  // order: the rows are placed by their keys.
  const std::string porIntervalo =
      "select DATAHORA div 10000, minute(DATAHORA) div " + std::to_string(d.T) + " from ";
  const std::string agrupa = " group by 1, 2 order by null";
  auto dia = [&](MYSQL_ROW r, int *hora) {
    const long long dh = std::atoll(col(r, 0).c_str());
    auto it = indice.find(dh / 100);
    *hora = static_cast<int>(dh % 100);
    return it == indice.end() || *hora > 23 ? -1 : it->second;
  };

  // Counted passages per day, hour and lane.
  std::vector<ContagemHoraria> horas(TOTAL_DIAS);
  std::memset(horas.data(), 0, horas.size() * sizeof horas[0]);
  std::vector<long long> volume(TOTAL_DIAS, 0);
  std::vector<std::vector<long long>> porPista(TOTAL_DIAS, std::vector<long long>(MAX_PISTAS, 0));
  consulta(("select DATAHORA div 10000, NR_PISTA, count(*) from passagens where consol in (0, 1) "
            "and DATAHORA between '" + dias[0] + ate + " and " + contada + agrupa)
               .c_str(),
           [&](MYSQL_ROW r) {
             int h;
             const int i = dia(r, &h), p = std::atoi(col(r, 1).c_str());
             if (i < 0 || p < 1 || p > d.pistas) return;
             const long long n = std::atoll(col(r, 2).c_str());
             horas[i].hora[p - 1][h] += n;
             porPista[i][p - 1] += n;
             volume[i] += n;
           });

  // Published intervals against their records: consolidated counted passages
  // in an interval that amostras does not hold.
  const std::string desde = " DATAHORA between '" + dias[ANTES] + ate;
  std::set<std::string> registrados;
  consulta((porIntervalo + "amostras where" + desde + agrupa).c_str(),
           [&](MYSQL_ROW r) { registrados.insert(col(r, 0) + " " + col(r, 1)); });
  std::vector<std::vector<std::string>> semRegistro(TOTAL_DIAS);
  consulta((porIntervalo + "passagens where consol=1 and" + desde + " and " + contada + agrupa)
               .c_str(),
           [&](MYSQL_ROW r) {
             if (registrados.count(col(r, 0) + " " + col(r, 1))) return;
             int h;
             const int i = dia(r, &h);
             if (i < 0) return;
             semRegistro[i].push_back(horaDoIntervalo(h * 60 / d.T + std::atoi(col(r, 1).c_str()), d.T));
           });

  for (auto &v : semRegistro) std::sort(v.begin(), v.end());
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
