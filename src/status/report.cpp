// The report for a technician: one fact a line, each problem on its own line.
#include "status/dates.h"
#include "status/modes.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

void linha(const char *rotulo, const std::string &valor) {
  std::printf("  %-28s: %s\n", rotulo, valor.c_str());
}

std::string n(long long v) { return std::to_string(v); }

// A time with its age: "2025-03-14 08:00:03 (ha 2 h 20 min)".
std::string comIdade(const Fatos &f, const std::string &t) {
  if (t.empty()) return "-";
  const time_t x = horaDe(t);
  if (x < 0) return t;
  if (x > f.agoraT) return t + " (no futuro: " + duracao(x - f.agoraT) + ")";
  return t + " (ha " + duracao(f.agoraT - x) + ")";
}

void problemasDa(const std::vector<Problema> &v, Secao s) {
  for (const Problema &p : v)
    if (p.secao == s)
      std::printf("%s: %s\n", p.gravidade == CRITICO ? "CRITICO" : "AVISO", p.texto.c_str());
}

// A section of the day health or the board checks.
void secaoSaude(const Fatos &f, const std::vector<Problema> &v, Secao s) {
  std::string titulo;
  std::vector<std::pair<std::string, std::string>> linhas;
  linhasSaude(f, s, &titulo, &linhas);
  std::printf("\n%s\n", titulo.c_str());
  for (const auto &l : linhas) linha(l.first.c_str(), l.second);
  problemasDa(v, s);
}

void configuracao(const Fatos &f) {
  std::printf("Configuracao (como o viduzevazVKR a le)\n");
  linha("Identificador", f.linhasRede ? n(idVK) : "- (tabela rede vazia)");
  linha("Pistas", n(f.nrPistasLido) +
                      (f.nrPistasLido != nr_pistas ? " (usadas " + n(nr_pistas) + ")" : ""));
  if (work_w_imgfile <= 0) {
    linha("Cameras IP", "nao presentes");
  } else {
    std::string c = "presentes:";
    for (int p = 1; p <= nr_pistas; ++p)
      c += " " + n(p) + (ipcamativa[p - 1] == 1 ? " ativa" : " nao ativa");
    linha("Cameras IP", c);
  }
  linha("Periodo das amostras", f.linhasTempos ? n(TimeAmostra) + " min" : "- (tabela tempos vazia)");
  for (int p = 1; p <= nr_pistas && p <= f.linhasFaixas; ++p) {
    char r[32];
    std::snprintf(r, sizeof r, "Distancia pista %d", p);
    linha(r, n(faixas[p - 1].DISTANCIA) + " cm");
  }
  linha("Eixos detectados", p_eixos ? "sim" : "nao");
  linha("Categorias", n(f.linhasCategorias));
  for (int k = 0; k < f.linhasCategorias && k < MAX_CATEGORIAS; ++k) {
    char r[32];
    std::snprintf(r, sizeof r, "Categoria %d", k + 1);
    char v[96];
    const Categoria &c = categoria[k];
    if (c.compr_max > c.compr_min)
      std::snprintf(v, sizeof v, "%d < comprimento <= %d cm, mascara de eixos %d", c.compr_min,
                    c.compr_max, c.eixos);
    else
      std::snprintf(v, sizeof v, "sem comprimentos (COMPR_MIN %d, COMPR_MAX %d)", c.compr_min,
                    c.compr_max);
    linha(r, v);
  }
  char fat[160];
  std::snprintf(fat, sizeof fat, "<40: %d, 40-60: %d, 60-80: %d, 80-100: %d, 100-120: %d, "
                                 "120-140: %d, >=140: %d",
                fator_me40, fator_40_60, fator_60_80, fator_80_100, fator_100_120,
                fator_120_140, fator_ma140);
  linha("Fatores (%)", fat);
}

} // namespace

void imprimeRelatorio(const Fatos &f, const Limites &lim) {
  const std::vector<Problema> v = problemas(f, lim);
  std::printf("viduzevazVKR-status: contador %d em %s\n\n", idVK, f.agora);

  configuracao(f);
  problemasDa(v, S_CONFIG);

  std::printf("\nPendencias\n");
  if (f.programa >= 0)
    linha("Programa", (f.programa ? "rodando (" : "parado (") + f.programaComo + ")");
  linha("Passagens nao consolidadas", n(f.pendentes));
  linha("Mais antiga", comIdade(f, f.maisAntiga));
  linha("Mais recente", comIdade(f, f.maisRecente));
  linha("Intervalos encerrados", f.intervalosVencidos < 0 ? "- (periodo nao suportado)"
                                                          : n(f.intervalosVencidos));
  linha("Atraso da consolidacao", duracao(f.atrasoS) + " (" + n(f.atrasoS) + " s)");
  if (f.intervalosVencidos >= 0)
    // Backlog mode takes one interval per pass, and a pass sleeps 5 s.
    linha("Tempo para esvaziar", "~" + duracao(f.intervalosVencidos * 5) + " (" +
                                     n(f.intervalosVencidos) + " ciclos de 5 s, um intervalo por ciclo)");
  linha("Invalidas (purga na partida)", n(f.invalidas));
  problemasDa(v, S_PENDENCIAS);

  std::printf("\nRegistros\n");
  for (const Registro &r : f.ultimos)
    linha(r.arquivo.c_str(), r.datahora + (r.enviado ? " enviado" : " nao enviado"));
  if (f.ultimos.empty()) linha("Ultimos registros", "nenhum");
  linha("Nao enviados", n(f.naoEnviados));
  if (f.naoEnviados)
    linha("Espera mais longa", f.naoEnviadoArquivo + " (" + f.naoEnviadoAntigo + "), ha " +
                                   duracao(f.registroIdadeS));
  problemasDa(v, S_REGISTROS);

  std::printf("\nListas de imagens\n");
  linha("Na fila, nao enviadas", n(f.listasFila));
  if (f.listasFila)
    linha("Espera mais longa", f.listaNome + " (" + f.listaAntiga + "), ha " +
                                   duracao(f.listaIdadeS));
  linha("Sem copia para envio", f.ftpLegivel ? n(f.copiasFaltandoN) : "- (nao verificado)");
  for (const std::string &c : f.copiasFaltando) linha("  sem copia", c);
  problemasDa(v, S_LISTAS);

  std::printf("\nPistas (passagens na ultima hora / nas ultimas 24 h)\n");
  for (int p = 1; p <= nr_pistas; ++p) {
    char r[16];
    std::snprintf(r, sizeof r, "Pista %d", p);
    linha(r, n(f.pista1h[p - 1]) + " / " + (f.leu24h ? n(f.pista24h[p - 1]) : "-"));
  }
  problemasDa(v, S_PISTAS);
  secaoSaude(f, v, S_SAUDE);

  std::printf("\nArquivos (%s)\n", VKR_CONS_DIR);
  if (f.arquivosLidos) {
    linha("Registros sem arquivo", n(f.semArquivo));
    for (const std::string &c : f.semArquivoNomes) linha("  sem arquivo", c);
    linha("Arquivos sem registro", n(f.semLinha));
    for (const std::string &c : f.semLinhaNomes) linha("  sem registro", c);
  } else {
    linha("Arquivos", "- (nao verificados)");
  }
  if (f.discoLido) {
    char d[32];
    std::snprintf(d, sizeof d, "%.1f %%", f.discoLivrePct);
    linha("Espaco livre", d);
  }
  problemasDa(v, S_ARQUIVOS);
  secaoSaude(f, v, S_RELOGIO);
  secaoSaude(f, v, S_BANCO);

  int criticos = 0, avisos = 0;
  for (const Problema &p : v) (p.gravidade == CRITICO ? criticos : avisos)++;
  std::printf("\nResumo: %d problemas criticos, %d avisos\n", criticos, avisos);
}
