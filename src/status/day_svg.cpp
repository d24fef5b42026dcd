// Mode --trafego: the day's picture, plain SVG text. A viewBox lets it scale
// from a phone to a laptop; every bar and calendar cell carries a <title> that
// starts with the lane and the time or bin and ends with its number, which a
// browser shows as a tooltip and a test reads back.
#include "status/day_svg.h"

#include "cycle/text.h"
#include "status/dates.h"
#include "status/svg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

const double X0 = X0_SVG, X1 = X1_SVG; // plot area, left and right

// One colour per lane, in every panel; picked to stay apart for colour-blind eyes.
const char *const COR_PISTA[MAX_PISTAS] = {"#0072b2", "#e69f00", "#009e73", "#cc79a7",
                                           "#56b4e9", "#d55e00", "#999933", "#332288"};
// One colour per day state; their lightness alone tells them apart.
const char *const COR_DIA[N_ESTADOS_DIA] = {"#e0e0e0", "#b8e186", "#f1a340", "#c51b7d"};
const char *const NOME_DIA[N_ESTADOS_DIA] = {"sem passagens", "todas as pistas ok",
                                             "pista com falha",
                                             "intervalo com passagens sem registro"};

// The frame of counts up to max: whole steps, the top rounded up to one.
double moldura(Svg &g, double topo, double altura, long long max, const std::string &titulo,
               const std::string &rotuloY) {
  const long long passo = static_cast<long long>(passoDaEscala(static_cast<double>(max)));
  const long long alto = std::max(passo, (max + passo - 1) / passo * passo);
  return moldura(g, topo, altura, static_cast<double>(alto), static_cast<double>(passo), titulo,
                 rotuloY, true);
}

// Bars of lane counts stacked over nBarras positions; valor(pista, i) is the
// count, titulo(pista, i) the start of its title.
template <class Valor, class Titulo>
void pilhas(Svg &g, const DiaTrafego &d, int nBarras, double topo, double altura, double escala,
            double ocupa, Valor valor, Titulo titulo) {
  const double passo = (X1 - X0) / nBarras;
  const double w = std::max(passo * ocupa, 0.5);
  std::vector<double> base(nBarras, topo + altura);
  for (int p = 1; p <= d.pistas; ++p) {
    g.s += std::string("<g class=\"p") + std::to_string(p) + "\">\n";
    for (int i = 0; i < nBarras; ++i) {
      const long long v = valor(p, i);
      if (v <= 0) continue;
      const double h = v * escala;
      base[i] -= h;
      g.barra(X0 + i * passo + (passo - w) / 2, base[i], w, h,
              titulo(p, i) + " " + std::to_string(v));
    }
    g.s += "</g>\n";
  }
}

std::string textoBarraVel(int b) {
  if (b == N_BARRAS_VEL - 1) return std::to_string(b * LARGURA_BARRA_VEL) + "+ km/h";
  return std::to_string(b * LARGURA_BARRA_VEL) + "-" +
         std::to_string(b * LARGURA_BARRA_VEL + LARGURA_BARRA_VEL - 1) + " km/h";
}

// The lines of the day's health under the heading: its title, then each
// failing lane's state with its figures, or that every lane is ok.
std::vector<std::string> linhasDaSaude(const DiaTrafego &d) {
  std::vector<std::string> v;
  v.push_back("Saude dos detectores em " + d.dia +
              (d.saude.inteiro ? std::string(":") : std::string(" (dia em curso, sem o volume do dia):")));
  for (int p = 1; p <= d.pistas; ++p) {
    if (d.saude.estado[p - 1] == EST_OK) continue;
    std::string t = textoFalha(d.saude, p);
    // The small type holds about this many characters across the picture: a
    // longer text goes on, indented, at a blank.
    const size_t LARGURA_TEXTO = 110;
    while (t.size() > LARGURA_TEXTO) {
      const size_t corte = t.rfind(' ', LARGURA_TEXTO);
      if (corte == std::string::npos || corte < 8) break;
      v.push_back(t.substr(0, corte));
      t = "    " + t.substr(corte + 1);
    }
    v.push_back(t);
  }
  if (v.size() == 1) v.push_back("todas as pistas ok");
  return v;
}

// The heading: the counter, the day, the figures of the whole road, the
// lanes' colours and the day health's lines.
void cabecalhoDoDia(Svg &g, const DiaTrafego &d, const std::vector<std::string> &saude) {
  const Bloco &t = d.total;
  g.texto(16, 36, "Contador " + std::to_string(d.id) + " - " + d.dia + " (" +
                      NOME_SEMANA[d.semana] + ")", "h");
  std::string resumo = std::to_string(t.volume) + " passagens em " + std::to_string(d.pistas) +
                       " pistas, periodo " + std::to_string(d.T) + " min";
  g.texto(16, 66, resumo, "s");
  std::string figuras = t.pico.volume > 0 ? "pico " + textoPico(t.pico, d.T) + " (" +
                                                std::to_string(t.pico.volume) + " passagens), FHP " +
                                                textoFhp(t.pico, d.T)
                                          : "pico -";
  figuras += ", V85 " + (t.v85 < 0 ? std::string("-") : std::to_string(t.v85)) + " km/h";
  g.texto(16, 92, figuras, "s");
  for (int p = 1; p <= d.pistas; ++p) {
    const double x = 16 + (p - 1) * 96;
    g.s += "<rect x=\"" + coord(x) + "\" y=\"110\" width=\"16\" height=\"16\" class=\"p" +
           std::to_string(p) + "\"/>\n";
    g.texto(x + 21, 124, "pista " + std::to_string(p), "l");
  }
  for (size_t i = 0; i < saude.size(); ++i)
    g.texto(16, 154 + 22.0 * i, saude[i], i ? "v" : "c");
}

// Panel 1: the volume per sample interval, lanes stacked.
void painelVolume(Svg &g, const DiaTrafego &d, double topo1, double alt1) {
  const int n1 = d.nIntervalos;
  long long max1 = 0;
  for (int k = 0; k < n1; ++k) {
    long long s = 0;
    for (int p = 1; p <= d.pistas; ++p) s += d.em(p, k).volume;
    max1 = std::max(max1, s);
  }
  const double e = moldura(g, topo1, alt1, max1,
                     "Volume por intervalo de " + std::to_string(d.T) + " min", "passagens");
  pilhas(g, d, n1, topo1, alt1, e, n1 > 100 ? 1.0 : 0.8,
         [&](int p, int k) { return d.em(p, k).volume; },
         [&](int p, int k) { return "pista " + std::to_string(p) + " " + horaDoIntervalo(k, d.T); });
  for (int h = 0; h <= 24; h += 3) {
    const double x = X0 + (X1 - X0) * h / 24.0;
    g.linha(x, topo1 + alt1, x, topo1 + alt1 + 6, "eixo");
    g.texto(x, topo1 + alt1 + 24, std::to_string(h) + "h", "n", "middle");
  }
  g.texto((X0 + X1) / 2, topo1 + alt1 + 50, "hora do dia (inicio do intervalo)", "r", "middle");
}

// Panel 2: the speeds in 10 km/h bins, V85 marked.
void painelVelocidades(Svg &g, const DiaTrafego &d, double topo2, double alt2) {
  const Bloco &t = d.total;
  long long max2 = 0;
  for (int b = 0; b < N_BARRAS_VEL; ++b) max2 = std::max(max2, t.barraVel[b]);
  const double e = moldura(g, topo2, alt2, max2, "Velocidades, faixas de 10 km/h", "passagens");
  pilhas(g, d, N_BARRAS_VEL, topo2, alt2, e, 0.8,
         [&](int p, int b) { return d.pistasB[p - 1].barraVel[b]; },
         [&](int p, int b) { return "pista " + std::to_string(p) + " " + textoBarraVel(b); });
  const double passo2 = (X1 - X0) / N_BARRAS_VEL;
  for (int b = 0; b <= N_BARRAS_VEL - 1; b += 2) {
    const double x = X0 + b * passo2;
    g.linha(x, topo2 + alt2, x, topo2 + alt2 + 6, "eixo");
    g.texto(x, topo2 + alt2 + 24, std::to_string(b * LARGURA_BARRA_VEL), "n", "middle");
  }
  g.texto((X0 + X1) / 2, topo2 + alt2 + 50, "velocidade corrigida (km/h)", "r", "middle");
  if (t.v85 >= 0) {
    const double x =
        X0 + std::min(t.v85 / static_cast<double>(LARGURA_BARRA_VEL), N_BARRAS_VEL - 0.5) * passo2;
    g.s += "<g><title>todas as pistas V85 km/h " + std::to_string(t.v85) + "</title>\n";
    g.linha(x, topo2 - 4, x, topo2 + alt2, "v85");
    g.texto(x + (x > X1 - 150 ? -6 : 6), topo2 + 14, "V85 " + std::to_string(t.v85) + " km/h", "c",
            x > X1 - 150 ? "end" : nullptr);
    g.s += "</g>\n";
  }
}

// Panel 3: the categories, each bar with its total.
void painelCategorias(Svg &g, const DiaTrafego &d, double topo3, double alt3) {
  const Bloco &t = d.total;
  long long max3 = 0;
  for (int c = 0; c < MAX_CATEGORIAS; ++c) max3 = std::max(max3, t.cat[c]);
  const double e = moldura(g, topo3, alt3, max3, "Categorias", "passagens");
  pilhas(g, d, MAX_CATEGORIAS, topo3, alt3, e, 0.7,
         [&](int p, int c) { return d.pistasB[p - 1].cat[c]; },
         [&](int p, int c) { return "pista " + std::to_string(p) + " categoria " + std::to_string(c + 1); });
  const double passo3 = (X1 - X0) / MAX_CATEGORIAS;
  for (int c = 0; c < MAX_CATEGORIAS; ++c) {
    g.texto(X0 + (c + 0.5) * passo3, topo3 + alt3 + 24, std::to_string(c + 1), "n", "middle");
    // The total over the bar: a small category stays readable beside a big one.
    g.texto(X0 + (c + 0.5) * passo3, topo3 + alt3 - t.cat[c] * e - 6, std::to_string(t.cat[c]),
            "v", "middle");
  }
  g.texto((X0 + X1) / 2, topo3 + alt3 + 50, "categoria", "r", "middle");
}

// Panel 4: the calendar of the 31 days up to this one, a week a row, from the
// column of the first day's weekday.
void painelCalendario(Svg &g, const DiaTrafego &d, double topo4, int primeira, double celulaA,
                      double cabecalho) {
  g.texto(16, topo4 - 16, "Estado dos ultimos 31 dias", "tp");
  const double x0c = 16, celulaL = (LARGURA_SVG - 32) / 7.0;
  for (int w = 0; w < 7; ++w)
    g.texto(x0c + (w + 0.5) * celulaL, topo4 + 16, SIGLA_SEMANA[w], "n", "middle");
  for (size_t i = 0; i < d.calendario.size(); ++i) {
    const DiaCalendario &c = d.calendario[i];
    const int pos = primeira + static_cast<int>(i);
    const double x = x0c + (pos % 7) * celulaL, y = topo4 + cabecalho + (pos / 7) * celulaA;
    std::string titulo = c.dia + " " + NOME_SEMANA[c.semana] + ": " +
                         (c.detalhe.empty() ? NOME_DIA[c.estado] : c.detalhe) + "; volume " +
                         std::to_string(c.volume);
    g.s += "<g><title>" + escapa(titulo) + "</title>\n<rect x=\"" + coord(x) + "\" y=\"" +
           coord(y) + "\" width=\"" + coord(celulaL) + "\" height=\"" + coord(celulaA) +
           "\" class=\"e" + std::to_string(c.estado) + "\"/>\n";
    // White text on the one dark state.
    const bool escuro = c.estado == DIA_SEM_REGISTRO;
    g.texto(x + 8, y + 22, c.dia.substr(8, 2) + "/" + c.dia.substr(5, 2), escuro ? "c claro" : "c");
    g.texto(x + 8, y + 44, std::to_string(c.volume), escuro ? "v claro" : "v");
    if (i + 1 == d.calendario.size())
      g.s += "<rect x=\"" + coord(x + 2) + "\" y=\"" + coord(y + 2) + "\" width=\"" +
             coord(celulaL - 4) + "\" height=\"" + coord(celulaA - 4) + "\" class=\"hoje\"/>\n";
    g.s += "</g>\n";
  }
}

} // namespace

std::string svgDoDia(const DiaTrafego &d) {
  Svg g;
  const double alt1 = 240, alt2 = 190, alt3 = 170;
  const std::vector<std::string> saude = linhasDaSaude(d);
  const double alturaSaude = 22.0 * saude.size();
  // Layout, top to bottom: heading, day health, volume, speeds, categories,
  // calendar, legend.
  const double topo1 = 186 + alturaSaude, topo2 = topo1 + alt1 + 110, topo3 = topo2 + alt2 + 110;
  const double topo4 = topo3 + alt3 + 110;
  int primeira = d.calendario.empty() ? 0 : d.calendario.front().semana;
  const int semanas = (primeira + static_cast<int>(d.calendario.size()) + 6) / 7;
  const double celulaA = 58, cabecalho = 26;
  const double fimCal = topo4 + cabecalho + semanas * celulaA;
  const double altura = fimCal + 90;

  abreSvg(g, altura, "Contador " + std::to_string(d.id) + " - trafego de " + d.dia);
  g.s += "<style type=\"text/css\"><![CDATA[\n"
         "text{fill:#222}.h{font-size:26px;font-weight:bold}.s{font-size:17px}"
         ".tp{font-size:20px;font-weight:bold}.n{font-size:15px}.r{font-size:16px}"
         ".l{font-size:16px}.c{font-size:17px;font-weight:bold}.v{font-size:13px}"
         ".eixo{stroke:#333;stroke-width:1.5}.grade{stroke:#ccc;stroke-width:1}"
         ".v85{stroke:#000;stroke-width:2.5;stroke-dasharray:7 4}text.claro{fill:#fff}"
         ".hoje{fill:none;stroke:#000;stroke-width:4}\n";
  for (int p = 1; p <= MAX_PISTAS; ++p)
    g.s += ".p" + std::to_string(p) + "{fill:" + COR_PISTA[p - 1] + "}";
  for (int e = 0; e < N_ESTADOS_DIA; ++e)
    g.s += ".e" + std::to_string(e) + "{fill:" + COR_DIA[e] + ";stroke:#fff;stroke-width:2}";
  g.s += "\n]]></style>\n";
  g.s += "<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n";

  cabecalhoDoDia(g, d, saude);
  painelVolume(g, d, topo1, alt1);
  painelVelocidades(g, d, topo2, alt2);
  painelCategorias(g, d, topo3, alt3);
  painelCalendario(g, d, topo4, primeira, celulaA, cabecalho);
  legendaEFim(g, fimCal, 330, N_ESTADOS_DIA, NOME_DIA, altura,
              "Passagens que o viduzevazVKR conta, consolidadas ou nao. Cada dia julgado por "
              "todas as regras.");
  return g.s;
}
