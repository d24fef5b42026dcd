// Mode --trafego: the picture's calendar, read and judged. A state for each of
// the 31 days up to the one shown, every day judged by all the rules of the
// day health on its summary from the day source, and its intervals with
// passages checked against the records (read here, from amostras).
#include "status/calendar.h"

#include "status/dates.h"
#include "status/figures.h"
#include "status/health.h"
#include "status/query.h"

#include <cstdlib>
#include <map>
#include <set>
#include <string>

namespace {

const int DIAS = 31;
const int ANTES = DIAS_SEMANAS_VOLUME; // days before the calendar's first one, for the volume rule
const int TOTAL_DIAS = DIAS + ANTES;

// AAAAMMDDHH * 100 + interval of the hour: one sample interval of the calendar.
long long chaveIntervalo(long long diaHora, int k) { return diaHora * 100 + k; }

long long numeroDoDia(const std::string &dia) {
  return std::atoll((dia.substr(0, 4) + dia.substr(5, 2) + dia.substr(8, 2)).c_str());
}

// The intervals of the calendar's days that a statement lists as (DATAHORA
// div 10000, interval of the hour).
std::set<long long> intervalos(const std::string &stmt) {
  std::set<long long> v;
  consulta(stmt.c_str(), [&](MYSQL_ROW r) {
    v.insert(chaveIntervalo(numeroDaColuna(r, 0), static_cast<int>(numeroDaColuna(r, 1))));
  });
  return v;
}

} // namespace

void leCalendario(const std::string &dia, const FonteDias &fonte, const ResumoDia &mostrado,
                  std::vector<DiaCalendario> *calendario, SaudeDia *saude) {
  const int T = fonte.config->T, pistas = fonte.config->pistas;
  // Day texts, oldest first; the last is the day shown.
  std::vector<std::string> dias(TOTAL_DIAS);
  for (int i = 0; i < TOTAL_DIAS; ++i) dias[i] = diaDeslocado(dia, i - (TOTAL_DIAS - 1));

  // The weeks before the calendar: their totals only.
  const std::vector<std::string> antes(dias.begin(), dias.begin() + ANTES);
  std::map<std::string, TotaisDia> totais = totaisDosDias(fonte, antes);
  std::vector<ResumoDia> resumos(DIAS);
  for (int i = ANTES; i < TOTAL_DIAS; ++i) {
    ResumoDia &r = resumos[i - ANTES];
    if (i == TOTAL_DIAS - 1) r = mostrado;
    else resumoDoDia(fonte, dias[i], &r);
    totais[dias[i]] = totaisDe(r);
  }

  // An interval of the book's passages is without record when amostras has no
  // row for it and no passage of it still waits: the rows read are the
  // calendar's records and its waiting passages, never its consolidated ones.
  const std::string periodoT = std::to_string(T);
  const std::string periodo = " between '" + dias[ANTES] + " 00:00:00' and '" + dia + " 23:59:59'";
  const std::set<long long> comRegistro =
      intervalos("select DATAHORA div 10000, minute(DATAHORA) div " + periodoT +
                 " from amostras where DATAHORA" + periodo + " group by 1, 2");
  const std::set<long long> esperando =
      intervalos("select DATAHORA div 10000, minute(DATAHORA) div " + periodoT + " from " +
                 passagensComIndice(fonte.indice) + " where consol = 0 and DATAHORA" + periodo +
                 " group by 1, 2");

  calendario->clear();
  const int porHora = 60 / T;
  for (int i = ANTES; i < TOTAL_DIAS; ++i) {
    SaudeDia s{};
    s.resumo = resumos[i - ANTES];
    semanasAntes(totais, &s);
    s.inteiro = diaFinal(dias[i], fonte.agora);
    julgaDia(s, pistas, *fonte.lim);

    DiaCalendario dc;
    dc.dia = dias[i];
    dc.semana = diaDaSemana(dias[i]);
    dc.volume = 0;
    for (int p = 0; p < pistas; ++p) dc.volume += totais[dias[i]].contadas[p];
    std::vector<std::string> semRegistro;
    for (int k = 0; k < 24 * porHora; ++k) {
      long long n = 0;
      for (int p = 0; p < pistas; ++p) n += s.resumo.pista[p].intervalo[k];
      const long long c = chaveIntervalo(numeroDoDia(dias[i]) * 100 + k / porHora, k % porHora);
      if (n > 0 && !comRegistro.count(c) && !esperando.count(c))
        semRegistro.push_back(horaDoIntervalo(k, T));
    }
    std::string falhas;
    for (int p = 1; p <= pistas && dc.volume > 0; ++p)
      if (s.estado[p - 1] != EST_OK) falhas += (falhas.empty() ? "" : "; ") + textoFalha(s, p);
    std::string registros;
    if (!semRegistro.empty())
      registros = std::to_string(semRegistro.size()) + " intervalos com passagens sem registro (" +
                  semRegistro[0] + (semRegistro.size() > 1 ? ", ..." : "") + ")";
    if (dc.volume == 0) dc.estado = DIA_SEM_PASSAGENS;
    else if (!registros.empty()) dc.estado = DIA_SEM_REGISTRO;
    else if (!falhas.empty()) dc.estado = DIA_FALHA;
    else dc.estado = DIA_OK;
    dc.detalhe = registros + (registros.empty() || falhas.empty() ? "" : "; ") + falhas;
    calendario->push_back(dc);
    if (i == TOTAL_DIAS - 1) *saude = s;
  }
}
