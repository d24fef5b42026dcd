// Mode --ano: its pipeline. Every day of the year judged by the day health,
// from the day source (the day book where it can, each final day the book
// lacks read once and kept as soon as it is read); then the sheet, the CSV or
// the picture.
#include "status/year_mode.h"

#include "clock/clock.h"
#include "cycle/text.h"
#include "status/book.h"
#include "status/config_value.h"
#include "status/dates.h"
#include "status/day_source.h"
#include "status/query.h"
#include "status/whole_file.h"
#include "status/year_svg.h"
#include "status/year_text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

void impossivel(const std::string &motivo) { modoImpossivel("ano", motivo); }

// A year written AAAA from 1970 on.
bool anoValido(const char *texto, int *ano) {
  if (std::strlen(texto) != 4) return false;
  for (int i = 0; i < 4; ++i)
    if (texto[i] < '0' || texto[i] > '9') return false;
  *ano = std::atoi(texto);
  return *ano >= 1970;
}

} // namespace

int ano(const char *textoAno, Saida saida, const char *arquivo, const Limites &lim,
        const std::string &livro) {
  int a = 0;
  Configuracao c;
  time_t agora;
  const std::string falha =
      anoValido(textoAno, &a) ? "" : "ano invalido '" + std::string(textoAno) + "' (use AAAA)";
  if (!abreModo("ano", falha, &c, &agora))
    return STATUS_IMPOSSIVEL;
  const int anoAtual = std::atoi(textoHora(agora).c_str());
  if (a > anoAtual) {
    impossivel("o ano " + std::string(textoAno) + " ainda nao comecou");
    return STATUS_IMPOSSIVEL;
  }

  // Each final day read whole is kept at once (day_source.h): the next run
  // goes on from there.
  const FonteDias fonte = fonteDosDias(c, lim, livro, indiceConsolDatahora(), agora, true);

  EntradaAno e;
  e.ano = a;
  e.parcial = a == anoAtual;
  e.pistas = c.pistas;
  for (int p = 0; p < c.pistas && p < MAX_PISTAS; ++p) e.sentido[p] = c.sentido[p];
  e.paradaHoras = lim.paradaHoras;
  e.lacunaMin = lim.lacunaMin;
  e.volumeSemanas = lim.volumeSemanas;

  // The volume rule of early January compares the weeks before the year: their
  // totals first, then each day of the year in order, judged against the
  // totals already gathered. Only final days: a day still open is not read.
  const std::string primeiro = texto("%04d-01-01", a);
  std::vector<std::string> antes;
  for (int i = DIAS_SEMANAS_VOLUME; i >= 1; --i) antes.push_back(diaDeslocado(primeiro, -i));
  std::map<std::string, TotaisDia> totais = totaisDosDias(fonte, antes);
  for (std::string dia = primeiro; dia.compare(0, 4, textoAno) == 0;
       dia = diaDeslocado(dia, 1)) {
    if (!diaFinal(dia, agora)) break;
    SaudeDia s{};
    resumoDoDia(fonte, dia, &s.resumo);
    totais[dia] = totaisDe(s.resumo);
    semanasAntes(totais, &s);
    s.inteiro = true;
    julgaDia(s, c.pistas, lim);
    e.dias.push_back(diaDoAno(s));
  }
  cuidaDoLivro(fonte.livro, agora);

  const AnoEstacao r = calculaAno(e);
  if (saida == SAIDA_TEXTO) {
    std::fputs(textoDoAno(r, c.id, fonte.livro.chave, opcoesDasFiguras(lim)).c_str(), stdout);
  } else if (saida == SAIDA_CSV) {
    std::fputs(csvDoAno(r, c.id, opcoesDasFiguras(lim)).c_str(), stdout);
  } else if (saida == SAIDA_HORAS) {
    std::fputs(csvDasHoras(e, r, c.id).c_str(), stdout);
  } else {
    const std::string svg = svgDoAno(r, c.id);
    std::string erro;
    if (!gravaInteiro(arquivo, svg, &erro)) {
      impossivel(erro);
      return STATUS_IMPOSSIVEL;
    }
    std::printf("Figura do ano de %d gravada em %s (%zu bytes)\n", a, arquivo, svg.size());
  }
  std::fflush(stdout);
  return 0;
}
