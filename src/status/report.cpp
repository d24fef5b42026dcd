// Presentation: the report for a technician, one fact a line, each problem on
// its own line.
#include "status/report.h"

#include "cycle/cycle.h"
#include "cycle/text.h"
#include "status/dates.h"
#include "status/day.h"
#include "status/text_line.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// Prints a labeled line in the layout linhaRotulada gives, so every value lines up.
void linha(const char *rotulo, const std::string &valor) {
  std::fputs(linhaRotulada(rotulo, valor).c_str(), stdout);
}

std::string n(long long v) { return std::to_string(v); }

// A time with its age: "2025-03-14 08:00:03 (ha 2 h 20 min)".
std::string comIdade(const Fatos &f, const std::string &t) {
  // An empty time prints "-", a time horaDe cannot read prints as it came, and a time after the
  // run's clock shows how far ahead it is.
  if (t.empty()) return "-";
  const time_t x = horaDe(t);
  if (x < 0) return t;
  if (x > f.agoraT) return t + " (no futuro: " + duracao(x - f.agoraT) + ")";
  return t + " (ha " + duracao(f.agoraT - x) + ")";
}

// Prints only the problems of section s, in the list's order, which is worst first.
void problemasDa(const std::vector<Problema> &v, Secao s) {
  for (const Problema &p : v)
    if (p.secao == s)
      std::printf("%s: %s\n", p.gravidade == CRITICO ? "CRITICO" : p.gravidade == AVISO ? "AVISO" : "NOTA",
                  p.texto.c_str());
}

// Divides by 1024 up to TiB with one decimal: 1536 gives "1.5 KiB"; under 1024 it stays whole
// bytes.
std::string bytes(double b) {
  static const char *const UNIDADES[] = {"B", "KiB", "MiB", "GiB", "TiB"};
  int u = 0;
  while (b >= 1024 && u < 4) b /= 1024, ++u;
  return u ? texto("%.1f %s", b, UNIDADES[u]) : texto("%.0f B", b);
}

// The title and the "label: value" lines of the section of the day health
// (S_SAUDE), the clock (S_RELOGIO) or the database (S_BANCO).
void linhasSaude(const Fatos &f, int pistas, Secao secao, std::string *titulo,
                 std::vector<std::pair<std::string, std::string>> *linhas) {
  const SaudeDia &s = f.saude;
  const Placa &b = f.placa;
  // The list is emptied first, so a caller may reuse it across sections.
  linhas->clear();
  if (secao == S_SAUDE) {
    *titulo = "Saude dos detectores em " + s.resumo.dia;
    for (int p = 1; p <= pistas; ++p) linhas->push_back({texto("Pista %d", p), textoEstado(s, p)});
    std::string carros;
    for (int p = 1; p <= pistas; ++p)
      if (s.calibracao[p - 1].julgada)
        carros += texto("%spista %d %s m", carros.empty() ? "" : ", ", p,
                        textoMetros(s.calibracao[p - 1].mediana).c_str());
    // "-" when no lane was judged by the calibration.
    linhas->push_back({"Comprimento mediano carros", carros.empty() ? "-" : carros});
    // Rules whose days are missing gave no verdict; the next runs fill the book.
    if (f.livroFaltando > 0)
      linhas->push_back({"Livro dos dias", texto("historico incompleto no livro: %d de %d dias",
                                                 f.livroFaltando, f.livroPrecisa)});
  } else if (secao == S_RELOGIO) {
    *titulo = "Relogio";
    // The sync state has three values: 1 yes, 0 no, anything else unknown.
    linhas->push_back({"Relogio sincronizado", b.relogioSincronizado == 1   ? "sim"
                                               : b.relogioSincronizado == 0 ? "nao"
                                                                            : "desconhecido"});
    linhas->push_back({"Passagens com data futura", std::to_string(b.futuras)});
  } else if (secao == S_BANCO) {
    *titulo = "Banco de dados (" + b.datadir + ")";
    linhas->push_back({"Indice (consol, DATAHORA)", b.indice.empty() ? "nenhum" : b.indice});
    // Without a snapshot a passage the program marks while a day is read counts twice.
    if (!leituraConsistente(b.motor))
      linhas->push_back({"Leitura dos dias", "nao consistente: passagens em " +
                                                 (b.motor.empty() ? std::string("motor desconhecido")
                                                                  : b.motor) +
                                                 ", sem transacoes"});
    linhas->push_back({"Espaco livre", b.discoLido ? bytes(b.livreBytes)
                                                   : "desconhecido: " + b.discoErro});
    // Growth is the mean over DIAS_CRESCIMENTO days: 70000 passages over 7 days give 10000 a day,
    // and at 200 B a row 2000000 B, shown as "1.9 MiB/dia"; with days missing from the book it
    // shows "-".
    const bool incompleto = b.crescimentoFaltando > 0;
    const double porDia = b.passagens7d / static_cast<double>(DIAS_CRESCIMENTO);
    linhas->push_back({"Crescimento de passagens",
                       incompleto ? texto("- (%d dos ultimos %d dias fora do livro)",
                                          b.crescimentoFaltando, DIAS_CRESCIMENTO)
                                  : texto("%.0f passagens/dia (ultimos %d dias) x %.0f B = %s/dia",
                                          porDia, DIAS_CRESCIMENTO, b.bytesPorLinha,
                                          bytes(porDia * b.bytesPorLinha).c_str())});
    // The days-left line needs the disk reading; without growth it says so instead of a number.
    if (b.discoLido)
      linhas->push_back({"Dias ate encher", incompleto ? std::string("-")
                                            : b.diasRestantes < 0
                                                ? std::string("- (sem crescimento)")
                                                : texto("~%.0f", b.diasRestantes)});
  }
}

// A section of the day health or the board checks.
void secaoSaude(const Fatos &f, int pistas, const std::vector<Problema> &v, Secao s) {
  // Each section prints its title, its facts, then its own problems.
  std::string titulo;
  std::vector<std::pair<std::string, std::string>> linhas;
  linhasSaude(f, pistas, s, &titulo, &linhas);
  std::printf("\n%s\n", titulo.c_str());
  for (const auto &l : linhas) linha(l.first.c_str(), l.second);
  problemasDa(v, s);
}

void configuracao(const Configuracao &c) {
  const LeituraConfig &l = c.leitura;
  std::printf("Configuracao (como o viduzevazVKR a le)\n");
  linha("Identificador", l.linhasRede ? n(c.id) : "- (tabela rede vazia)");
  // The count as read is shown, with the count in use after it when the two differ.
  linha("Pistas", n(l.nrPistasLido) +
                      (l.nrPistasLido != c.pistas ? " (usadas " + n(c.pistas) + ")" : ""));
  // No cameras at all when the count is 0 or less; otherwise each lane is active only when its
  // flag is exactly 1.
  if (c.cameras <= 0) {
    linha("Cameras IP", "nao presentes");
  } else {
    std::string v = "presentes:";
    for (int p = 1; p <= c.pistas; ++p)
      v += " " + n(p) + (c.cameraAtiva[p - 1] == 1 ? " ativa" : " nao ativa");
    linha("Cameras IP", v);
  }
  linha("Periodo das amostras", l.linhasTempos ? n(c.T) + " min" : "- (tabela tempos vazia)");
  // Distances are listed only for lanes that have a row in faixas.
  for (int p = 1; p <= c.pistas && p <= l.linhasFaixas; ++p) {
    char r[32];
    std::snprintf(r, sizeof r, "Distancia pista %d", p);
    linha(r, n(c.distancia[p - 1]) + " cm");
  }
  linha("Eixos detectados", c.eixos ? "sim" : "nao");
  linha("Categorias", n(l.linhasCategorias));
  // The listing stops at MAX_CATEGORIAS, even if the table has more rows.
  for (int k = 0; k < l.linhasCategorias && k < MAX_CATEGORIAS; ++k) {
    char r[32];
    std::snprintf(r, sizeof r, "Categoria %d", k + 1);
    char v[96];
    const Categoria &x = c.tabelaCategorias[k];
    // A category is a length range only when its maximum exceeds its minimum; otherwise both raw
    // values are shown.
    if (x.compr_max > x.compr_min)
      std::snprintf(v, sizeof v, "%d < comprimento <= %d cm, mascara de eixos %d", x.compr_min,
                    x.compr_max, x.eixos);
    else
      std::snprintf(v, sizeof v, "sem comprimentos (COMPR_MIN %d, COMPR_MAX %d)", x.compr_min,
                    x.compr_max);
    linha(r, v);
  }
  char fat[160];
  // The seven factors follow speed bands from under 40 to 140 and above.
  std::snprintf(fat, sizeof fat, "<40: %d, 40-60: %d, 60-80: %d, 80-100: %d, 100-120: %d, "
                                 "120-140: %d, >=140: %d",
                c.fatores[0], c.fatores[1], c.fatores[2], c.fatores[3], c.fatores[4],
                c.fatores[5], c.fatores[6]);
  linha("Fatores (%)", fat);
}

} // namespace

void imprimeRelatorio(const Fatos &f, const Configuracao &c, const Limites &lim) {
  // The problems are worked out once, and each section prints its share of them.
  const std::vector<Problema> v = problemas(f, c, lim);
  std::printf("viduzevazVKR-status: contador %d em %s\n\n", c.id, f.agora);

  configuracao(c);
  problemasDa(v, S_CONFIG);

  std::printf("\nPendencias\n");
  // The program line appears only when its state is known.
  if (f.programa >= 0)
    linha("Programa", (f.programa ? "rodando (" : "parado (") + f.programaComo + ")");
  linha("Passagens nao consolidadas", n(f.pendentes));
  linha("Mais antiga", comIdade(f, f.maisAntiga));
  linha("Mais recente", comIdade(f, f.maisRecente));
  linha("Intervalos encerrados", f.intervalosVencidos < 0 ? "- (periodo nao suportado)"
                                                          : n(f.intervalosVencidos));
  linha("Atraso da consolidacao", duracao(f.atrasoS) + " (" + n(f.atrasoS) + " s)");
  linha("Atraso: aviso / critico", limite(limiarAtrasoAviso(lim, c.T)) + " / " +
                                       limite(limiarAtrasoCritico(lim, c.T)));
  // The estimate is one pause per ended interval: 12 intervals take 12 × PAUSA_CICLO_S seconds.
  if (f.intervalosVencidos >= 0)
    // Backlog mode takes one interval per pass, and a pass ends in the cycle's pause.
    linha("Tempo para esvaziar",
          "~" + duracao(f.intervalosVencidos * PAUSA_CICLO_S) + " (" + n(f.intervalosVencidos) +
              texto(" ciclos de %u s, um intervalo por ciclo)", PAUSA_CICLO_S));
  linha("Invalidas (purga na partida)", n(f.invalidas));
  problemasDa(v, S_PENDENCIAS);

  std::printf("\nRegistros\n");
  for (const Registro &r : f.ultimos)
    linha(textoSeguro(r.arquivo).c_str(), r.datahora + (r.enviado ? " enviado" : " nao enviado"));
  // With no recent records the section still shows one line saying so.
  if (f.ultimos.empty()) linha("Ultimos registros", "nenhum");
  linha("Nao enviados", n(f.naoEnviados));
  if (f.naoEnviados)
    linha("Espera mais longa", textoSeguro(f.naoEnviadoArquivo) + " (" + f.naoEnviadoAntigo + "), ha " +
                                   duracao(f.registroIdadeS));
  problemasDa(v, S_REGISTROS);

  std::printf("\nListas de imagens\n");
  linha("Na fila, nao enviadas", n(f.listasFila));
  if (f.listasFila)
    linha("Espera mais longa", textoSeguro(f.listaNome) + " (" + f.listaAntiga + "), ha " +
                                   duracao(f.listaIdadeS));
  linha("Sem copia para envio", f.ftpLegivel ? n(f.copiasFaltandoN) : "- (nao verificado)");
  for (const std::string &c : f.copiasFaltando) linha("  sem copia", textoSeguro(c));
  problemasDa(v, S_LISTAS);

  std::printf("\nPistas (passagens na ultima hora / nas ultimas 24 h)\n");
  for (int p = 1; p <= c.pistas; ++p) {
    char r[16];
    std::snprintf(r, sizeof r, "Pista %d", p);
    // The 24-hour count shows "-" when that reading was not made.
    linha(r, n(f.pista1h[p - 1]) + " / " + (f.leu24h ? n(f.pista24h[p - 1]) : "-"));
  }
  problemasDa(v, S_PISTAS);
  secaoSaude(f, c.pistas, v, S_SAUDE);

  std::printf("\nArquivos (%s)\n", VKR_CONS_DIR);
  if (f.arquivosLidos) {
    linha("Registros sem arquivo", n(f.semArquivo));
    for (const std::string &c : f.semArquivoNomes) linha("  sem arquivo", textoSeguro(c));
    linha("Arquivos sem registro", n(f.semLinha));
    for (const std::string &c : f.semLinhaNomes) linha("  sem registro", textoSeguro(c));
  } else {
    linha("Arquivos", "- (nao verificados)");
  }
  if (f.discoLido) {
    char d[32];
    std::snprintf(d, sizeof d, "%.1f %%", f.discoLivrePct);
    linha("Espaco livre", d);
  }
  problemasDa(v, S_ARQUIVOS);
  secaoSaude(f, c.pistas, v, S_RELOGIO);
  secaoSaude(f, c.pistas, v, S_BANCO);

  // Counts are indexed by the severity's value, NOTA 0 to CRITICO 2; the notes appear in the
  // summary only when there are some.
  int conta[3] = {0, 0, 0};
  for (const Problema &p : v) ++conta[p.gravidade];
  std::printf("\nResumo: %d problemas criticos, %d avisos%s\n", conta[CRITICO], conta[AVISO],
              conta[NOTA] ? texto(", %d notas", conta[NOTA]).c_str() : "");
}
