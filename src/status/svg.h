// Presentation: what the pictures share, plain SVG 1.1 text written without a
// library, scaled by its viewBox.
#pragma once

#include <string>

// Every picture's width, and its plot area's left and right ends.
constexpr int LARGURA_SVG = 800;
constexpr double X0_SVG = 84, X1_SVG = 784;

// A coordinate: one decimal, none when whole (a picture is mostly numbers).
std::string coord(double v);
// Text with &, < and > escaped.
std::string escapa(const std::string &t);
// A step of 1, 2 or 5 times a power of ten giving about five grid lines up to max.
double passoDaEscala(double max);

struct Svg {
  std::string s;
  void texto(double x, double y, const std::string &t, const char *classe,
             const char *ancora = nullptr, const char *extra = nullptr);
  // A bar with its title, in the class given or its group's.
  void barra(double x, double y, double w, double h, const std::string &titulo,
             const char *classe = nullptr);
  void linha(double x1, double y1, double x2, double y2, const char *classe);
};

// The document's start: the XML declaration, the svg element LARGURA_SVG wide
// and altura high with its viewBox and fonts, and its title.
void abreSvg(Svg &g, double altura, const std::string &titulo);

// The legend of n state colours (classes e0 .. e<n-1>) from topo, two a row,
// the second column coluna to the right, and the document's end after a note
// at its foot.
void legendaEFim(Svg &g, double topo, double coluna, int n, const char *const *nomes,
                 double altura, const std::string &nota);

// A plot frame from 0 to alto in steps of passo: title, horizontal grid with
// its numbers, y axis label; returns the scale (units per unit of the figure).
// milhares: the numbers in thousands ("20 mil") once the scale reaches ten
// thousand in whole thousands, so that they stay short.
double moldura(Svg &g, double topo, double altura, double alto, double passo,
               const std::string &titulo, const std::string &rotuloY, bool milhares);
