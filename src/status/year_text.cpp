// Mode --ano: the station's year as a sheet of text and as CSV.
#include "status/year_text.h"

#include "cycle/text.h"
#include "status/dates.h"
#include "status/text_line.h"

#include <cstdio>
#include <cstdlib>
#include <map>

namespace {

// Formats with one, two or three decimals; v1 serves volumes, v2 percentages and v3 the AASHTO
// factors, in both the text sheet and the CSV.
std::string v1(double v) { return texto("%.1f", v); }
std::string v2(double v) { return texto("%.2f", v); }
std::string v3(double v) { return texto("%.3f", v); }

void linha(std::string &s, const std::string &rotulo, const std::string &valor) {
  s += linhaRotulada(rotulo, valor);
}

// "- (sem qua sab; 70 de 84 celulas)": why a series has no figure.
std::string semFigura(const Aashto &a) {
  // With no valid cell at all the weekday list would say nothing useful, so a fixed text is
  // returned. Otherwise each weekday whose diasSemana count is zero is named, followed by the
  // covered cells out of CELULAS_ANO.
  if (!a.celulas) return "- (sem dia valido)";
  std::string s = "- (sem";
  for (int d = 0; d < 7; ++d)
    if (!a.diasSemana[d]) s += std::string(" ") + SIGLA_SEMANA[d];
  return s + "; " + std::to_string(a.celulas) + " de " + std::to_string(CELULAS_ANO) + " celulas)";
}

// Builds the "N de CELULAS_ANO celulas, D ..." tail. The dias label lets the category line say
// "dias sem calibracao" when its day count differs from the volume's.
std::string celulas(const Aashto &a, const char *dias = "dias validos") {
  return std::to_string(a.celulas) + " de " + std::to_string(CELULAS_ANO) + " celulas, " +
         std::to_string(a.dias) + " " + dias;
}

// Picks one of three forms. An occurrence of the whole scope names the scope. Lane 0 stands for no
// lane, so only day and state are shown. Any other lane adds "pista N".
std::string textoOcorrencia(const EscopoAno &e, const Ocorrencia &o) {
  if (o.doEscopo) return o.dia + " " + e.nome + " " + o.estado;
  if (!o.pista) return o.dia + " " + o.estado;
  return o.dia + " pista " + std::to_string(o.pista) + " " + o.estado;
}

// Month x weekday in 80 columns: 5 + 7 x 8 + 8 + 5 + 6.
void tabela(std::string &s, const EscopoAno &e) {
  // Each field written into b is at most 8 characters plus its terminator. snprintf cuts anything
  // longer at the buffer size rather than overrunning it.
  char b[32];
  s += "  Media dos dias validos por mes e dia da semana (MADW)\n";
  // The header row takes 5 columns for the month label, then 8 per weekday, matching the " %7..."
  // fields written below.
  std::string l = "mes  ";
  for (int d = 0; d < 7; ++d) {
    std::snprintf(b, sizeof b, " %7s", SIGLA_SEMANA[d]);
    l += b;
  }
  // The trailing labels line up with the 8-column VMDm, the 5-column day count and the 6-column
  // factor that each month row ends with.
  s += l + "    VMDm dias fator\n";
  const Aashto &a = e.volume;
  for (int m = 0; m < 12; ++m) {
    std::snprintf(b, sizeof b, "%-5s", SIGLA_MES[m]);
    l = b;
    for (int d = 0; d < 7; ++d) {
      // A month and weekday cell with no valid day prints "-" instead of an average of nothing.
      if (a.diasCelula[m][d]) std::snprintf(b, sizeof b, " %7.1f", a.madw[m][d]);
      else std::snprintf(b, sizeof b, " %7s", "-");
      l += b;
    }
    if (e.diasMes[m]) std::snprintf(b, sizeof b, " %7.1f", e.vmdm[m]);
    else std::snprintf(b, sizeof b, " %7s", "-");
    l += b;
    std::snprintf(b, sizeof b, " %4d", e.diasMes[m]);
    l += b;
    // Without factors the column still takes its 6 characters, so later rows stay aligned.
    if (e.fatores) std::snprintf(b, sizeof b, " %5.3f", e.fatorMes[m]);
    else std::snprintf(b, sizeof b, " %5s", "-");
    s += l + b + "\n";
  }
  // Two footer rows: the weekday averages (dow) and, under the same columns, the weekday factors.
  l = "media";
  std::string f = "fator";
  for (int d = 0; d < 7; ++d) {
    if (a.diasSemana[d]) std::snprintf(b, sizeof b, " %7.1f", a.dow[d]);
    else std::snprintf(b, sizeof b, " %7s", "-");
    l += b;
    if (e.fatores) std::snprintf(b, sizeof b, " %7.3f", e.fatorSemana[d]);
    else std::snprintf(b, sizeof b, " %7s", "-");
    f += b;
  }
  s += l + "\n" + f + "\n";
}

// Three cases. Without factors, K is not given. Without enough hours, the n is named. Otherwise
// the percentage is followed by the volume and the hour: substr(0, 16) keeps the date and HH:MM,
// and substr(11, 2) the hour. So an inicio of 2025-03-14 17:00:00 reads "2025-03-14 17:00-17:59".
std::string textoK(const EscopoAno &e, const HoraDoAno &k, int n) {
  if (!e.fatores) return "- (so com a VMDA AASHTO)";
  if (!k.dada) return "- (menos de " + std::to_string(n) + " horas)";
  return v2(k.pct) + " % (" + std::to_string(k.volume) + " na hora " + k.inicio.substr(0, 16) +
         "-" + k.inicio.substr(11, 2) + ":59)";
}

// One scope's block: title, table when e.tabela is set, then labelled lines. sentidos alone
// decides whether the D30 line appears.
void bloco(std::string &s, const EscopoAno &e, bool sentidos) {
  s += "\n" + e.titulo + "\n";
  if (e.tabela) tabela(s, e);
  const Aashto &a = e.volume;
  // The VMDA label tells three cases apart: no figure, a figure with factors (AASHTO), and a
  // figure without them (estimada).
  if (!a.dado)
    linha(s, "VMDA", semFigura(a));
  else if (e.fatores)
    linha(s, "VMDA AASHTO", v1(a.vmda) + " (" + celulas(a) + ")");
  else
    linha(s, "VMDA estimada (nao AASHTO)", v1(a.vmda) + " (" + celulas(a) + ")");
  // Counts months with at least one valid day; it is shown beside the average of monthly averages,
  // or "-" when zero.
  int meses = 0;
  for (int m = 0; m < 12; ++m) meses += e.diasMes[m] > 0;
  linha(s, "Media dos dias validos",
        e.validos ? v1(e.media) + " (" + std::to_string(e.validos) + " dias)" : "-");
  linha(s, "Media das medias mensais",
        meses ? v1(e.mediaMensal) + " (" + std::to_string(meses) + " meses)" : "-");
  linha(s, "K30", textoK(e, e.k30, 30));
  linha(s, "K100", textoK(e, e.k100, 100));
  linha(s, "Horas ordenadas", std::to_string(e.horasOrdenadas) + " (as horas de relogio dos " +
                                  std::to_string(e.validos) + " dias validos)");
  if (sentidos)
    linha(s, "D30", e.temD30 ? v2(e.d30) + " % (sentido " + std::to_string(e.sentidoD30) + ")"
                             : "- (sem K30)");
  // The category block is judged by category 1. It is labelled AASHTO only when every cell of the
  // year is covered. It says "dias sem calibracao" when categories have fewer days than the
  // volume, since calibration days stay out of the categories.
  const Aashto &c = e.cat[0];
  if (!c.dado) {
    linha(s, "Categorias", semFigura(c));
  } else {
    linha(s, c.celulas == CELULAS_ANO ? "Categorias AASHTO" : "Categorias estimadas",
          celulas(c, c.dias < a.dias ? "dias sem calibracao" : "dias validos"));
    // Every category up to MAX_CATEGORIAS gets a line, zeros included.
    for (int k = 0; k < MAX_CATEGORIAS; ++k)
      linha(s, "Categoria " + std::to_string(k + 1),
            v1(e.cat[k].vmda) + " (" + v2(e.pctCat[k]) + " %)");
  }
  linha(s, "Dias validos", std::to_string(e.validos));
  linha(s, "Dias rejeitados", std::to_string(e.rejeitados));
  for (const Ocorrencia &o : e.rejeicoes) linha(s, "Rejeitado", textoOcorrencia(e, o));
  for (const Ocorrencia &o : e.mantidos) linha(s, "Mantido", textoOcorrencia(e, o));
  for (int m = 0; m < 12; ++m) {
    std::string v;
    for (int d = 0; d < 7; ++d)
      if (!a.diasCelula[m][d]) v += std::string(" ") + SIGLA_SEMANA[d];
    if (v.size() == 7 * 4) v = " todos os dias";
    if (!v.empty()) linha(s, "Sem dia valido", std::string(SIGLA_MES[m]) + ":" + v);
  }
}

// Collects CSV lines. Each line starts with identidade, then the scope name, or an empty field
// while e is null.
struct Csv {
  std::string s;
  std::string identidade; // "estacao,ano,"
  const EscopoAno *e;     // null: a line of the whole station, escopo empty
  // mes 1-12 or 0, semana 0-6 or -1; dias -1: empty.
  void operator()(const std::string &indicador, int mes, int semana, int dias,
                  const std::string &valor) {
    // mes 0, semana -1 and dias -1 leave their fields empty, so the column count is the same on
    // every line.
    s += identidade + (e ? e->nome : "") + "," + indicador + "," +
         (mes ? std::to_string(mes) : "") + "," +
         (semana >= 0 ? SIGLA_SEMANA[semana] : "") + "," + (dias >= 0 ? std::to_string(dias) : "") +
         "," + valor + "\n";
  }
};

} // namespace

// Header first, then one block per scope. D30 goes only into the first scope's block, and only
// when the station has more than one direction.
std::string textoDoAno(const AnoEstacao &a, int contador, const std::string &configuracao,
                       const std::string &opcoes) {
  std::string s = "Ano de " + std::to_string(a.ano);
  // An empty ate in a partial year means no day has closed yet.
  if (a.parcial) s += a.ate.empty() ? " (parcial, sem dia encerrado)" : " (parcial, ate " + a.ate + ")";
  s += ": contador " + std::to_string(contador) + ", " + std::to_string(a.pistas) + " pistas\n";
  s += "Configuracao: " + configuracao + "\n";
  s += "Opcoes: " + opcoes + "\n";
  // VKR_VERSAO is joined by adjacent literal concatenation, so it must expand to a string literal.
  s += "Versao: viduzevazVKR-status " VKR_VERSAO "\n";
  s += "Passagens que o viduzevazVKR conta. Um dia conta quando encerrado, com dados,\n"
       "sem lacuna (horas seguidas sem passagens onde as 4 semanas anteriores levam a\n"
       "esperar --gap-min ou mais) e sem pista parada, lacuna, valor constante, fora da\n"
       "faixa, leituras invalidas ou noite maior que dia. Dias com volume anormal ou\n"
       "calibracao ficam; os de calibracao nao entram nas categorias. K30 e K100\n"
       "ordenam as horas de relogio dos dias validos.\n";
  if (a.naoFinais) s += "Dias ainda nao encerrados: " + std::to_string(a.naoFinais) + "\n";
  // The first scope is recognised by address, not by name.
  for (const EscopoAno &e : a.escopos) bloco(s, e, &e == &a.escopos[0] && a.sentidos > 1);
  return s;
}

std::string csvDoAno(const AnoEstacao &a, int estacao, const std::string &opcoes) {
  Csv c;
  c.s = "estacao,ano,escopo,indicador,mes,dia_semana,dias,valor\n";
  c.identidade = std::to_string(estacao) + "," + std::to_string(a.ano) + ",";
  c.e = nullptr;
  // The basis: what the figures depend on besides the passages.
  if (a.parcial) c("parcial", 0, -1, -1, a.ate);
  c("opcoes", 0, -1, -1, opcoes);
  c("versao", 0, -1, -1, VKR_VERSAO);
  for (const EscopoAno &e : a.escopos) {
    c.e = &e;
    const Aashto &v = e.volume;
    // Unlike the text table, cells with no valid day produce no line at all.
    for (int m = 0; m < 12; ++m)
      for (int d = 0; d < 7; ++d)
        if (v.diasCelula[m][d]) c("vmd_mes_dia_semana", m + 1, d, v.diasCelula[m][d], v1(v.madw[m][d]));
    for (int d = 0; d < 7; ++d)
      if (v.diasSemana[d]) c("vmd_dia_semana", 0, d, v.diasSemana[d], v1(v.dow[d]));
    for (int m = 0; m < 12; ++m) {
      if (e.diasMes[m]) c("vmdm", m + 1, -1, e.diasMes[m], v1(e.vmdm[m]));
      if (e.temMadt[m]) c("madt_mes", m + 1, -1, e.diasMes[m], v1(e.madt[m]));
      if (e.fatores) c("fator_mensal", m + 1, -1, e.diasMes[m], v3(e.fatorMes[m]));
    }
    // When factors exist, every weekday gets a factor line, even one whose day count is zero.
    if (e.fatores)
      for (int d = 0; d < 7; ++d) c("fator_dia_semana", 0, d, v.diasSemana[d], v3(e.fatorSemana[d]));
    if (v.dado) c(e.fatores ? "vmda_aashto" : "vmda_estimada", 0, -1, v.dias, v1(v.vmda));
    // The cell count is written even when there is no VMDA figure, so the CSV shows why the figure
    // is missing.
    c("celulas", 0, -1, v.dias, std::to_string(v.celulas));
    if (e.validos) c("vmda_media", 0, -1, e.validos, v1(e.media));
    if (e.validos) c("vmda_media_mensal", 0, -1, e.validos, v1(e.mediaMensal));
    if (e.k30.dada) {
      c("k30", 0, -1, e.validos, v2(e.k30.pct));
      c("hora_k30", 0, -1, e.validos, e.k30.inicio);
    }
    if (e.k100.dada) {
      c("k100", 0, -1, e.validos, v2(e.k100.pct));
      c("hora_k100", 0, -1, e.validos, e.k100.inicio);
    }
    c("horas_ordenadas", 0, -1, e.validos, std::to_string(e.horasOrdenadas));
    if (e.temD30) c("d30", 0, -1, e.validos, v2(e.d30));
    for (int k = 0; k < MAX_CATEGORIAS; ++k)
      if (e.cat[k].dado) {
        c("vmda_categoria_" + std::to_string(k + 1), 0, -1, e.cat[k].dias, v1(e.cat[k].vmda));
        c("pct_categoria_" + std::to_string(k + 1), 0, -1, e.cat[k].dias, v2(e.pctCat[k]));
      }
    c("dias_validos", 0, -1, e.validos, std::to_string(e.validos));
    // The rejected count has no day basis of its own, so its dias field is left empty.
    c("dias_rejeitados", 0, -1, -1, std::to_string(e.rejeitados));
    for (const Ocorrencia &o : e.rejeicoes) c("dia_rejeitado", 0, -1, -1, textoOcorrencia(e, o));
  }
  return c.s;
}

// Walks every calendar day from 1 January to a.ate, not just the days in e. A day missing from e
// still gets lines, with an empty volume. An empty ate yields only the header.
std::string csvDasHoras(const EntradaAno &e, const AnoEstacao &a, int estacao) {
  std::string s = "estacao,ano,data,hora,escopo,volume,valido,lacuna,vezes\n";
  const std::string identidade = std::to_string(estacao) + "," + std::to_string(a.ano) + ",";
  std::map<std::string, const DiaDoAno *> porDia;
  for (const DiaDoAno &d : e.dias) porDia[d.dia] = &d;
  // Comparing day texts as strings works because YYYY-MM-DD sorts in calendar order.
  for (std::string dia = texto("%04d-01-01", a.ano); !a.ate.empty() && dia <= a.ate;
       dia = diaDeslocado(dia, 1)) {
    const auto it = porDia.find(dia);
    const DiaDoAno *d = it == porDia.end() ? nullptr : it->second;
    // A day still open is neither valid nor rejected: no line until it is final.
    if (d && !d->final) continue;
    int vezes[24];
    vezesDasHoras(dia, vezes);
    // atoi stops at the '-', so dia+5 reads the month and dia+8 the day. Both are made zero-based
    // to index estadoDia: "2025-03-14" gives mes 2, dm 13.
    const int mes = std::atoi(dia.c_str() + 5) - 1, dm = std::atoi(dia.c_str() + 8) - 1;
    for (const EscopoAno &x : a.escopos) {
      const EstadoDiaAno estado = x.estadoDia[mes][dm];
      // Kept (mantido) days count as valid, just as in the yearly figures.
      const bool valido = estado == ANO_VALIDO || estado == ANO_MANTIDO;
      long long h[24] = {}, total = 0;
      for (int k = 0; k < 24; ++k) {
        // Sums the scope's lanes for each hour. Lane numbers are 1-based, hence p - 1. A day
        // absent from the input contributes zeros.
        for (int p : x.pistas) h[k] += d ? d->pista[p - 1].hora[k] : 0;
        total += h[k];
      }
      bool lacuna[24] = {};
      const auto l = x.lacunas.find(dia);
      // Each gap covers hours de to ate inclusive, so a single-hour gap has de == ate.
      if (l != x.lacunas.end())
        for (const Lacuna &g : l->second)
          for (int k = g.de; k <= g.ate; ++k) lacuna[k] = true;
      for (int k = 0; k < 24; ++k) {
        // Without a passage the day has no data, not a count of 0; an hour
        // the clock skipped has none either.
        const std::string volume = !d || total == 0 || !vezes[k] ? "" : std::to_string(h[k]);
        s += identidade + dia + texto(",%02d,", k) + x.nome + "," + volume + "," +
             (valido ? "1" : "0") + "," + (lacuna[k] ? "1" : "0") + "," + std::to_string(vezes[k]) +
             "\n";
      }
    }
  }
  return s;
}
