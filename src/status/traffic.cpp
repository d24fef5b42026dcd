// Mode --trafego: its pipeline. The day read once through the day source and
// kept, then its volumes, peak hour, speeds, categories and directions of the
// counted passages, as text, CSV or a picture.
#include "status/traffic.h"

#include "clock/clock.h"
#include "engine/engine.h"
#include "status/book.h"
#include "status/config_value.h"
#include "status/dates.h"
#include "status/day.h"
#include "status/day_source.h"
#include "status/day_svg.h"
#include "status/query.h"
#include "status/text_line.h"
#include "status/whole_file.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

// Reports a failure of this mode under the name "trafego".
void impossivel(const std::string &motivo) { modoImpossivel("trafego", motivo); }

// The figures that follow from the counts: peak hour and percentiles.
void fecha(Bloco &b, std::vector<float> &vel, int T) {
  std::sort(vel.begin(), vel.end());
  b.v15 = percentilProximo(vel, 15);
  b.v50 = percentilProximo(vel, 50);
  b.v85 = percentilProximo(vel, 85);
  b.pico = horaPico(b.porIntervalo.data(), static_cast<int>(b.porIntervalo.size()), T);
}

// The interval loop runs over a's own size, so a.porIntervalo must already hold n entries. The
// peak and percentiles are not summed; fecha sets them afterwards.
void soma(Bloco &a, const Bloco &b) {
  a.volume += b.volume;
  for (int h = 0; h < 24; ++h) a.hora[h] += b.hora[h];
  for (size_t k = 0; k < a.porIntervalo.size(); ++k) a.porIntervalo[k] += b.porIntervalo[k];
  a.somaVel += b.somaVel;
  a.somaCompr += b.somaCompr;
  for (int c = 0; c < MAX_CATEGORIAS; ++c) a.cat[c] += b.cat[c];
  for (int c = 0; c < N_CLASSES; ++c) a.classe[c] += b.classe[c];
  for (int c = 0; c < N_BARRAS_VEL; ++c) a.barraVel[c] += b.barraVel[c];
}

// The whole day through the day reader: its summary into *resumo, which
// gives each lane's tallies, and each counted passage into what the summary
// does not hold: the speeds, the means and the records' intervals.
void leDiaTrafego(DiaTrafego &d, const Configuracao &c, const std::string &indice,
                  const Limites &lim, ResumoDia *resumo) {
  // intervalos is lane-major, index (pista - 1) * n + k. somas is interval-major, index k *
  // MAX_PISTAS + pista - 1.
  const int n = d.nIntervalos;
  d.intervalos.assign(static_cast<size_t>(d.pistas) * n, Intervalo{});
  // The record's float sums, per interval and lane, added in the order the
  // program added them, which the reader keeps.
  std::vector<SomaPista> somas(static_cast<size_t>(n) * MAX_PISTAS, SomaPista{});
  std::vector<std::vector<float>> vel(d.pistas);
  d.pistasB.assign(d.pistas, Bloco{});

  leDia(d.dia, c, indice, lim, resumo, [&](const PassagemDia &pd) {
    // A passage with a negative hora adds to none of the sums below.
    if (pd.hora < 0) return;
    const PassagemContada &p = pd.p;
    // For example, with T = 15, a passage at 13:47 falls in interval (780 + 47) / 15 = 55.
    const int k = (pd.hora * 60 + pd.minuto) / d.T;
    SomaPista &s = somas[static_cast<size_t>(k) * MAX_PISTAS + p.pista - 1];
    ++s.cont;
    s.somaVel += p.velocidade;
    s.somaCompr += p.compr;
    Intervalo &iv = d.intervalos[static_cast<size_t>(p.pista - 1) * n + k];
    ++iv.volume;
    // cat is 1-based. A classe below 1 leaves the class tallies of the interval untouched.
    ++iv.cat[p.cat - 1];
    if (p.classe >= 1) ++iv.classe[p.classe - 1];
    Bloco &b = d.pistasB[p.pista - 1];
    b.somaVel += p.velocidade;
    b.somaCompr += p.compr;
    // Each lane's corrected speeds are kept for its percentiles and are copied later into the
    // direction and total lists.
    vel[p.pista - 1].push_back(p.velocidade);
  });

  // Each lane's tallies as the day reader counted them.
  for (int p = 1; p <= d.pistas; ++p) {
    const ResumoPista &l = resumo->pista[p - 1];
    Bloco &b = d.pistasB[p - 1];
    b.nome = "Pista " + std::to_string(p);
    b.volume = totalDia(*resumo, p - 1);
    std::copy(l.hora, l.hora + 24, b.hora);
    b.porIntervalo.assign(l.intervalo, l.intervalo + n);
    std::copy(l.cat, l.cat + MAX_CATEGORIAS, b.cat);
    std::copy(l.classe, l.classe + N_CLASSES, b.classe);
    std::copy(l.barraVel, l.barraVel + N_BARRAS_VEL, b.barraVel);
  }

  // The record's means, by the program's own rule.
  const ParametrosContagem contagem = contagemDe(c);
  // Each interval's means are worked out from its float sums by mediasDe under the configured
  // counting parameters. They are the whole numbers the CSV prints.
  for (int k = 0; k < n; ++k)
    for (int p = 0; p < d.pistas; ++p) {
      const MediasPista m = mediasDe(contagem, somas[static_cast<size_t>(k) * MAX_PISTAS + p]);
      d.intervalos[static_cast<size_t>(p) * n + k].velocidade = m.velocMedia;
      d.intervalos[static_cast<size_t>(p) * n + k].comprimento = m.comprMedio;
    }

  d.total = Bloco{};
  d.total.nome = "Todas as pistas";
  // This is sized before soma, which iterates over the target's own length.
  d.total.porIntervalo.assign(n, 0);
  std::vector<float> todas;
  std::map<int, std::vector<int>> porSentido;
  for (int p = 1; p <= d.pistas; ++p) {
    soma(d.total, d.pistasB[p - 1]);
    todas.insert(todas.end(), vel[p - 1].begin(), vel[p - 1].end());
    // Lanes are grouped by their configured direction. The map keeps the groups ordered by
    // direction number.
    porSentido[c.sentido[p - 1]].push_back(p);
  }
  d.sentidos.clear();
  // Direction blocks exist only when there are two or more directions. For example, lanes 1 and 2
  // in direction 1 with lane 3 in direction 2 give "Sentido 1 (pistas 1, 2)" and "Sentido 2 (pista
  // 3)".
  if (porSentido.size() > 1) {
    for (const auto &s : porSentido) {
      Bloco b;
      b.nome = "Sentido " + std::to_string(s.first) + " (pista" + (s.second.size() > 1 ? "s " : " ");
      b.porIntervalo.assign(n, 0);
      std::vector<float> v;
      for (size_t i = 0; i < s.second.size(); ++i) {
        const int p = s.second[i];
        b.nome += (i ? ", " : "") + std::to_string(p);
        soma(b, d.pistasB[p - 1]);
        v.insert(v.end(), vel[p - 1].begin(), vel[p - 1].end());
      }
      b.nome += ")";
      fecha(b, v, d.T);
      d.sentidos.push_back(b);
    }
  }
  // Lane figures are closed last. The direction and total speed lists were filled from copies of
  // vel, so sorting it here does not change them.
  for (int p = 1; p <= d.pistas; ++p) fecha(d.pistasB[p - 1], vel[p - 1], d.T);
  fecha(d.total, todas, d.T);
}

// A zero whole prints "0.0 %" rather than dividing by zero.
std::string pct(long long parte, long long todo) {
  char b[32];
  std::snprintf(b, sizeof b, "%.1f %%", todo ? 100.0 * parte / todo : 0.0);
  return b;
}

// A negative speed prints as "-".
std::string kmh(int v) { return v < 0 ? "-" : std::to_string(v); }

void linha(const std::string &rotulo, const std::string &valor) {
  std::fputs(linhaRotulada(rotulo, valor).c_str(), stdout);
}

// "<40 km/h", "40-59 km/h", ">=140 km/h": read from the program's own classes.
std::string limitesDaClasse(int c) {
  // Every speed from 1 to 1000 is tried through classVel, and the lowest and highest matches give
  // the bounds. A class starting at 1 prints as "<hi+1", one reaching 1000 as ">=lo", and a class
  // with no match as "-".
  int lo = -1, hi = -1;
  for (int v = 1; v <= 1000; ++v)
    if (classVel(v) == c) {
      if (lo < 0) lo = v;
      hi = v;
    }
  if (lo < 0) return "-";
  if (lo == 1) return "<" + std::to_string(hi + 1) + " km/h";
  if (hi == 1000) return ">=" + std::to_string(lo) + " km/h";
  return std::to_string(lo) + "-" + std::to_string(hi) + " km/h";
}

void imprimeBloco(const Bloco &b, int T) {
  std::printf("%s: volume %lld, ", b.nome.c_str(), b.volume);
  // The peak and FHP are shown only when the peak interval holds passages.
  if (b.pico.volume > 0)
    std::printf("pico %s %lld, FHP %s, ", textoPico(b.pico, T).c_str(), b.pico.volume,
                textoFhp(b.pico, T).c_str());
  else
    std::printf("pico -, FHP -, ");
  std::printf("V15 %s, V50 %s, V85 %s km/h\n", kmh(b.v15).c_str(), kmh(b.v50).c_str(),
              kmh(b.v85).c_str());
  // The 24 hourly volumes are split over two lines of twelve columns, each six characters wide.
  for (int metade = 0; metade < 2; ++metade) {
    std::string v;
    for (int h = 12 * metade; h < 12 * metade + 12; ++h) {
      char c[24];
      std::snprintf(c, sizeof c, "%6lld", b.hora[h]);
      v += c;
    }
    linha(metade ? "Volume por hora, 12h-23h" : "Volume por hora, 00h-11h", v);
  }
  char m[64];
  // A zero volume prints "-" for both means instead of dividing by zero.
  if (b.volume) {
    std::snprintf(m, sizeof m, "%.1f km/h", b.somaVel / b.volume);
    linha("Velocidade media", m);
    std::snprintf(m, sizeof m, "%.2f m", b.somaCompr / b.volume);
    linha("Comprimento medio", m);
  } else {
    linha("Velocidade media", "-");
    linha("Comprimento medio", "-");
  }
  for (int c = 0; c < MAX_CATEGORIAS; ++c)
    linha("Categoria " + std::to_string(c + 1),
          std::to_string(b.cat[c]) + " (" + pct(b.cat[c], b.volume) + ")");
  for (int c = 0; c < N_CLASSES; ++c)
    linha("Classe de velocidade " + std::to_string(c + 1),
          limitesDaClasse(c + 1) + ": " + std::to_string(b.classe[c]) + " (" +
              pct(b.classe[c], b.volume) + ")");
}

// Order of printing: the header, then each lane, then the total, then the direction blocks when
// there are any.
void imprimeTexto(const DiaTrafego &d) {
  std::printf("Trafego de %s (%s): contador %d, periodo %d min, %d pistas\n", d.dia.c_str(),
              NOME_SEMANA[d.semana], d.id, d.T, d.pistas);
  std::printf("Passagens que o viduzevazVKR conta, consolidadas ou nao; velocidades corrigidas.\n");
  for (const Bloco &b : d.pistasB) {
    std::printf("\n");
    imprimeBloco(b, d.T);
  }
  std::printf("\n");
  imprimeBloco(d.total, d.T);
  for (const Bloco &b : d.sentidos) {
    std::printf("\n");
    imprimeBloco(b, d.T);
  }
}

// One row for each interval and lane that has passages, intervals in time order and lanes within
// each. An interval's start prints as "HH:MM:00".
void imprimeCsv(const DiaTrafego &d) {
  std::printf("data_hora,pista,volume");
  for (int c = 1; c <= MAX_CATEGORIAS; ++c) std::printf(",cat%d", c);
  for (int c = 1; c <= N_CLASSES; ++c) std::printf(",vel%d", c);
  std::printf(",velocidade_media,comprimento_medio\n");
  for (int k = 0; k < d.nIntervalos; ++k)
    for (int p = 1; p <= d.pistas; ++p) {
      const Intervalo &iv = d.em(p, k);
      if (!iv.volume) continue;
      std::printf("%s %s:00,%d,%lld", d.dia.c_str(), horaDoIntervalo(k, d.T).c_str(), p,
                  iv.volume);
      for (long long c : iv.cat) std::printf(",%lld", c);
      for (long long c : iv.classe) std::printf(",%lld", c);
      std::printf(",%d,%d\n", iv.velocidade, iv.comprimento);
    }
}

} // namespace

int trafego(const char *dia, Saida saida, const char *arquivo, const Limites &lim,
            const std::string &livro) {
  Configuracao c;
  time_t agora;
  const std::string falha =
      diaValido(dia) ? "" : "data invalida '" + std::string(dia) + "' (use AAAA-MM-DD)";
  // A malformed day is handed to abreModo as its failure text. abreModo also reads the
  // configuration and the clock, and a false return ends the mode with STATUS_IMPOSSIVEL.
  if (!abreModo("trafego", falha, &c, &agora))
    return STATUS_IMPOSSIVEL;

  DiaTrafego d;
  d.dia = dia;
  d.T = c.T;
  d.pistas = c.pistas;
  d.id = c.id;
  // For example, T = 15 gives 96 intervals per day.
  d.nIntervalos = 24 * 60 / d.T;
  d.semana = diaDaSemana(d.dia);
  const FonteDias fonte =
      fonteDosDias(c, lim, livro, indiceConsolDatahora(), agora, true);
  ResumoDia resumo;
  leDiaTrafego(d, c, fonte.indice, lim, &resumo);
  // After the day is read, its summary goes back to the day source, and then the source's book and
  // time go to cuidaDoLivro.
  guardaDiaLido(fonte, resumo);
  cuidaDoLivro(fonte.livro, fonte.agora);

  if (saida == SAIDA_TEXTO) {
    imprimeTexto(d);
  } else if (saida == SAIDA_CSV) {
    imprimeCsv(d);
  } else {
    // Only the picture needs the calendar and the day health, so only this branch reads them.
    leCalendario(d.dia, fonte, resumo, &d.calendario, &d.saude);
    const std::string svg = svgDoDia(d);
    std::string erro;
    // A failed write is reported and ends with STATUS_IMPOSSIVEL. The text and CSV outputs always
    // return 0.
    if (!gravaInteiro(arquivo, svg, &erro)) {
      impossivel(erro);
      return STATUS_IMPOSSIVEL;
    }
    std::printf("Figura do trafego de %s gravada em %s (%zu bytes)\n", dia, arquivo, svg.size());
  }
  std::fflush(stdout);
  return 0;
}
