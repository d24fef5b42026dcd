// Presentation: the SVG text every picture is written with.
#include "status/svg.h"

#include "cycle/text.h"

#include <cmath>
#include <cstdio>

// One decimal, then a trailing ".0" is cut, so 12.04 prints "12.0" and becomes "12". A small
// negative such as -0.04 prints "-0.0", which becomes "-0" and then "0".
std::string coord(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.1f", v);
  std::string s = b;
  if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
  if (s == "-0") s = "0";
  return s;
}

// Quotes pass through unchanged, so the result belongs in element content, such as the text of
// texto and the title of barra, and not inside an attribute value.
std::string escapa(const std::string &t) {
  std::string s;
  for (char c : t) {
    if (c == '&') s += "&amp;";
    else if (c == '<') s += "&lt;";
    else if (c == '>') s += "&gt;";
    else s += c;
  }
  return s;
}

// For max 412, bruto is 82.4 and mag stops at 10 because 100 > 82.4. Then 1, 2 and 5 times 10 fall
// short and 10 × 10 = 100 is the step, so the grid lines are 0, 100, 200, 300, 400. A max of zero
// or below gives a step of 1.
double passoDaEscala(double max) {
  if (max <= 0) return 1;
  const double bruto = max / 5.0;
  double mag = 1;
  while (mag * 10 <= bruto) mag *= 10;
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (m * mag >= bruto) return m * mag;
  return 10 * mag;
}

// ancora and extra are left out when null. extra is pasted in as raw attribute text, as moldura
// does with its rotate transform.
void Svg::texto(double x, double y, const std::string &t, const char *classe, const char *ancora,
                const char *extra) {
  s += "<text x=\"" + coord(x) + "\" y=\"" + coord(y) + "\" class=\"" + classe + "\"";
  if (ancora) s += std::string(" text-anchor=\"") + ancora + "\"";
  if (extra) s += std::string(" ") + extra;
  s += ">" + escapa(t) + "</text>\n";
}

// With no classe the rect carries no class attribute, so its look comes from the enclosing
// element. The title child holds the bar's hover text.
void Svg::barra(double x, double y, double w, double h, const std::string &titulo,
                const char *classe) {
  s += "<rect x=\"" + coord(x) + "\" y=\"" + coord(y) + "\" width=\"" + coord(w) +
       "\" height=\"" + coord(h) + "\"";
  if (classe) s += std::string(" class=\"") + classe + "\"";
  s += "><title>" + escapa(titulo) + "</title></rect>\n";
}

void Svg::linha(double x1, double y1, double x2, double y2, const char *classe) {
  s += "<line x1=\"" + coord(x1) + "\" y1=\"" + coord(y1) + "\" x2=\"" + coord(x2) + "\" y2=\"" +
       coord(y2) + "\" class=\"" + classe + "\"/>\n";
}

// The viewBox matches the width and height, so every coordinate the other writers use is a unit of
// the LARGURA_SVG-wide canvas.
void abreSvg(Svg &g, double altura, const std::string &titulo) {
  g.s += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" +
         std::to_string(LARGURA_SVG) + "\" height=\"" + coord(altura) + "\" viewBox=\"0 0 " +
         std::to_string(LARGURA_SVG) + " " + coord(altura) +
         "\" font-family=\"DejaVu Sans, Verdana, Arial, sans-serif\">\n";
  g.s += "<title>" + titulo + "</title>\n";
}

void legendaEFim(Svg &g, double topo, double coluna, int n, const char *const *nomes,
                 double altura, const std::string &nota) {
  // s % 2 picks the column and s / 2 the row, 26 units apart. For example, s = 3 lands at x = 16 +
  // coluna, y = topo + 44.
  for (int s = 0; s < n; ++s) {
    const double x = 16 + (s % 2) * coluna, y = topo + 18 + (s / 2) * 26;
    g.s += "<rect x=\"" + coord(x) + "\" y=\"" + coord(y) +
           "\" width=\"18\" height=\"18\" class=\"e" + std::to_string(s) + "\"/>\n";
    g.texto(x + 24, y + 15, nomes[s], "l");
  }
  // This closes the svg element, so it must be the last write to g.s.
  g.texto(16, altura - 10, nota, "v");
  g.s += "</svg>\n";
}

double moldura(Svg &g, double topo, double altura, double alto, double passo,
               const std::string &titulo, const std::string &rotuloY, bool milhares) {
  g.texto(16, topo - 16, titulo, "tp");
  // The scale is canvas units per plotted unit: altura 200 over alto 400 gives 0.5.
  const double escala = altura / alto;
  // For example, alto 20000 with passo 5000 labels "5 mil", "10 mil" and so on. With passo 2500
  // the step is not whole thousands, so plain numbers stay.
  const bool emMil = milhares && alto >= 10000 && std::fmod(passo, 1000) == 0;
  // Half a step past the top: the sums of whole steps land on it exactly.
  for (double v = 0; v <= alto + passo / 2; v += passo) {
    // v = 0 sits at the frame's bottom edge (topo + altura), and larger values climb toward topo.
    const double y = topo + altura - v * escala;
    g.linha(X0_SVG, y, X1_SVG, y, v > 0 ? "grade" : "eixo");
    g.texto(X0_SVG - 6, y + 5, emMil && v > 0 ? coord(v / 1000) + " mil" : coord(v), "n", "end");
  }
  const double meio = topo + altura / 2;
  // The label is rotated about its own anchor point (22, meio), so it stays in place and reads
  // from bottom to top.
  g.texto(22, meio, rotuloY, "r", "middle",
          ("transform=\"rotate(-90 22 " + coord(meio) + ")\"").c_str());
  return escala;
}
