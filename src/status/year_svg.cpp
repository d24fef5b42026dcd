// Mode --ano: the year's picture, plain SVG text. Every bar, point and
// calendar day carries a <title> that names it and ends with its figure, which
// a browser shows as a tooltip and a test reads back.
#include "status/year_svg.h"

#include "cycle/text.h"
#include "status/svg.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

namespace {

const double X0 = X0_SVG, X1 = X1_SVG; // plot area, left and right

// Volumes are one colour, the AADT line black, the design hours red; the
// calendar's states are told apart by lightness too.
const char *const COR_VOLUME = "#4477aa";
const char *const COR_DIA[N_ESTADOS_DIA_ANO] = {"#ffffff", "#b8e186", "#4dac26", "#f1a340",
                                                "#8c8c8c"};

// The frame of averages up to max: whole steps, the top the first step at or
// above it.
double moldura(Svg &g, double topo, double altura, double max, const std::string &titulo,
               const std::string &rotuloY) {
  const double passo = passoDaEscala(max);
  const double alto = std::max(passo, passo * static_cast<long long>((max + passo - 1e-9) / passo));
  return moldura(g, topo, altura, alto, passo, titulo, rotuloY, false);
}

std::string nomeVmda(const EscopoAno &e) {
  return std::string(e.fatores ? "VMDA AASHTO " : "VMDA estimada ") + texto("%.1f", e.volume.vmda);
}

// The AADT across a panel, when there is one.
void linhaVmda(Svg &g, const EscopoAno &e, double topo, double altura, double escala) {
  if (!e.volume.dado) return;
  const double y = topo + altura - e.volume.vmda * escala;
  g.s += "<g><title>" + escapa(nomeVmda(e)) + "</title>\n";
  g.linha(X0, y, X1, y, "vmda");
  g.texto(X1, y - 6, nomeVmda(e), "c", "end");
  g.s += "</g>\n";
}

// A panel of averages over the AADT line: n bars of medias (dias 0: no valid
// day, no bar), each titled with its name, the figure, its valid days and its
// value, and the names under them.
void painelDeMedias(Svg &g, const EscopoAno &e, int n, const double *medias, const int *dias,
                    const char *const *nomes, const char *figura, double topo, double altura,
                    const std::string &titulo) {
  double max = e.volume.dado ? e.volume.vmda : 0;
  for (int i = 0; i < n; ++i)
    if (dias[i]) max = std::max(max, medias[i]);
  const double escala = moldura(g, topo, altura, max, titulo, "veiculos/dia");
  const double passo = (X1 - X0) / n, w = passo * 0.7;
  for (int i = 0; i < n; ++i) {
    const double x = X0 + i * passo;
    if (dias[i])
      g.barra(x + (passo - w) / 2, topo + altura - medias[i] * escala, w, medias[i] * escala,
              std::string(nomes[i]) + " " + figura + " (" + std::to_string(dias[i]) +
                  " dias validos) " + texto("%.1f", medias[i]),
              "b");
    g.texto(x + passo / 2, topo + altura + 24, nomes[i], "n", "middle");
  }
  linhaVmda(g, e, topo, altura, escala);
}

// The heading: the counter, the year, its method and evidence, the design hours.
void cabecalhoDoAno(Svg &g, const AnoEstacao &a, const EscopoAno &e, int contador) {
  const std::string ano = std::to_string(a.ano);
  std::string cab = "Contador " + std::to_string(contador) + " - ano de " + ano;
  if (a.parcial) cab += a.ate.empty() ? " (parcial)" : " (parcial, ate " + a.ate + ")";
  g.texto(16, 36, cab, "h");
  const Aashto &v = e.volume;
  std::string met = v.dado ? nomeVmda(e) : "VMDA -";
  met += " (" + std::to_string(v.celulas) + " de " + std::to_string(CELULAS_ANO) + " celulas, " +
         std::to_string(e.validos) + " dias validos, " + std::to_string(e.rejeitados) +
         " rejeitados)";
  g.texto(16, 66, met, "s");
  std::string k = "K30 " + (e.k30.dada ? texto("%.2f %%", e.k30.pct) : std::string("-")) +
                  ", K100 " + (e.k100.dada ? texto("%.2f %%", e.k100.pct) : std::string("-"));
  if (a.sentidos > 1)
    k += ", D30 " +
         (e.temD30 ? texto("%.2f %%", e.d30) + " (sentido " + std::to_string(e.sentidoD30) + ")"
                   : std::string("-"));
  g.texto(16, 92, k + " - todas as pistas", "s");
}

// Panel 3: the design-hour curve, the highest hours ranked, the 30th and 100th marked.
void painelDasHoras(Svg &g, const EscopoAno &e, double topo3, double alt3) {
  const double maxH = e.maiores.empty() ? 0 : static_cast<double>(e.maiores[0].volume);
  const double esc3 = moldura(g, topo3, alt3, maxH,
                              "As " + std::to_string(HORAS_CURVA) + " maiores horas do ano",
                              "veiculos/hora");
  const auto xDe = [](size_t pos) { return X0 + (X1 - X0) * (pos - 0.5) / HORAS_CURVA; };
  for (size_t pos : {size_t(30), size_t(100)}) {
    const HoraDoAno &h = pos == 30 ? e.k30 : e.k100;
    if (!h.dada) continue;
    const std::string nome = "K" + std::to_string(pos) + " " + texto("%.2f %%", h.pct);
    g.s += "<g><title>" + escapa(nome + ": " + h.inicio.substr(0, 16) + ", " +
                              std::to_string(h.volume)) + "</title>\n";
    g.linha(xDe(pos), topo3, xDe(pos), topo3 + alt3, "k");
    g.texto(xDe(pos) + 6, topo3 + 16, nome, "c k");
    g.s += "</g>\n";
  }
  g.s += "<g class=\"b\">\n";
  for (size_t i = 0; i < e.maiores.size(); ++i) {
    const HoraDoAno &h = e.maiores[i];
    std::string t = "hora " + std::to_string(i + 1) + ": " + h.inicio.substr(0, 16) + ", ";
    if (e.fatores) t += texto("%.2f %% da VMDA, ", h.pct);
    g.s += "<circle cx=\"" + coord(xDe(i + 1)) + "\" cy=\"" +
           coord(topo3 + alt3 - h.volume * esc3) + "\" r=\"2.5\"><title>" +
           escapa(t + std::to_string(h.volume)) + "</title></circle>\n";
  }
  g.s += "</g>\n";
  for (int pos : {1, 50, 100, 150, 200}) {
    g.linha(xDe(pos), topo3 + alt3, xDe(pos), topo3 + alt3 + 6, "eixo");
    g.texto(xDe(pos), topo3 + alt3 + 24, std::to_string(pos), "n", "middle");
  }
  g.texto((X0 + X1) / 2, topo3 + alt3 + 50, "posicao da hora, a maior primeiro", "r", "middle");
}

// Panel 4: the calendar, a month a row, each day with its state and why.
void painelDosDias(Svg &g, const AnoEstacao &a, const EscopoAno &e, double topo4, double celulaA,
                   double cabecalho) {
  g.texto(16, topo4 - 16, "Dias do ano (todas as pistas)", "tp");
  std::map<std::string, std::string> porque;
  for (const std::vector<Ocorrencia> *lista : {&e.rejeicoes, &e.mantidos})
    for (const Ocorrencia &o : *lista) {
      // The lanes' states and the road's gap; sem dados is the day's own state.
      if (!o.pista && !o.doEscopo) continue;
      std::string &t = porque[o.dia];
      t += (t.empty() ? "" : ", ") +
           (o.pista ? "pista " + std::to_string(o.pista) + " " : std::string()) + o.estado;
    }
  const double x0c = 56, celulaL = (X1 - x0c) / 31;
  for (int d = 1; d <= 31; d += (d == 1 ? 4 : 5))
    g.texto(x0c + (d - 0.5) * celulaL, topo4 + 16, std::to_string(d), "v", "middle");
  for (int m = 0; m < 12; ++m) {
    const double y = topo4 + cabecalho + m * celulaA;
    g.texto(16, y + 16, SIGLA_MES[m], "n");
    for (int d = 1; d <= 31; ++d) {
      char dia[32];
      std::snprintf(dia, sizeof dia, "%04d-%02d-%02d", a.ano, m + 1, d);
      // Only real dates: the day after a month's last rolls over into the next.
      if (d > diasNoMes(a.ano, m + 1)) continue;
      const EstadoDiaAno s = e.estadoDia[m][d - 1];
      std::string t = std::string(dia) + ": " + NOME_ESTADO_DIA_ANO[s];
      const auto it = porque.find(dia);
      if (it != porque.end()) t += " (" + it->second + ")";
      t += "; volume " + (s == ANO_FORA ? std::string("-") : std::to_string(e.volumeDia[m][d - 1]));
      g.s += "<rect x=\"" + coord(x0c + (d - 1) * celulaL) + "\" y=\"" + coord(y) + "\" width=\"" +
             coord(celulaL) + "\" height=\"" + coord(celulaA) + "\" class=\"e" + std::to_string(s) +
             "\"><title>" + escapa(t) + "</title></rect>\n";
    }
  }
}

} // namespace

std::string svgDoAno(const AnoEstacao &a, int contador) {
  static const EscopoAno vazio{};
  const EscopoAno &e = a.escopos.empty() ? vazio : a.escopos[0];
  Svg g;
  const double alt1 = 200, alt2 = 160, alt3 = 200;
  const double topo1 = 170, topo2 = topo1 + alt1 + 100, topo3 = topo2 + alt2 + 100;
  const double topo4 = topo3 + alt3 + 110, celulaA = 22, cabecalho = 24;
  const double fimCal = topo4 + cabecalho + 12 * celulaA;
  const double altura = fimCal + 150;
  const std::string ano = std::to_string(a.ano);

  abreSvg(g, altura, "Contador " + std::to_string(contador) + " - ano de " + ano);
  g.s += "<style type=\"text/css\"><![CDATA[\n"
         "text{fill:#222}.h{font-size:26px;font-weight:bold}.s{font-size:17px}"
         ".tp{font-size:20px;font-weight:bold}.n{font-size:15px}.r{font-size:16px}"
         ".l{font-size:16px}.c{font-size:15px;font-weight:bold}.v{font-size:13px}"
         ".eixo{stroke:#333;stroke-width:1.5}.grade{stroke:#ccc;stroke-width:1}"
         ".vmda{stroke:#000;stroke-width:2;stroke-dasharray:7 4}"
         ".k{stroke:#cc3311;stroke-width:2;stroke-dasharray:5 3}text.k{fill:#cc3311;stroke:none}"
         ".b{fill:" + std::string(COR_VOLUME) + "}\n";
  for (int s = 0; s < N_ESTADOS_DIA_ANO; ++s)
    g.s += ".e" + std::to_string(s) + "{fill:" + COR_DIA[s] + ";stroke:#bbb;stroke-width:1}";
  g.s += "\n]]></style>\n";
  g.s += "<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n";

  cabecalhoDoAno(g, a, e, contador);

  // 1. The monthly averages over the AADT; 2. the weekday averages.
  painelDeMedias(g, e, 12, e.vmdm, e.diasMes, SIGLA_MES, "VMDm", topo1, alt1,
                 "Media dos dias validos por mes (VMDm)");
  painelDeMedias(g, e, 7, e.volume.dow, e.volume.diasSemana, SIGLA_SEMANA, "DOW", topo2, alt2,
                 "Media por dia da semana (DOW)");

  painelDasHoras(g, e, topo3, alt3);
  painelDosDias(g, a, e, topo4, celulaA, cabecalho);
  legendaEFim(g, fimCal, 384, N_ESTADOS_DIA_ANO, NOME_ESTADO_DIA_ANO, altura,
              "Passagens que o viduzevazVKR conta. Volumes dos dias validos; horas repetidas "
              "fora da posicao.");
  return g.s;
}
