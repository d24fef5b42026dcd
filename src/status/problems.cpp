// What the facts mean: every problem, with its severity, for the report and the check.
#include "clock/clock.h"
#include "status/status_internal.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

std::string fmt(const char *f, long long a = 0, long long b = 0, long long c = 0,
                long long d = 0) {
  char buf[256];
  std::snprintf(buf, sizeof buf, f, a, b, c, d);
  return buf;
}

void configuracao(const Fatos &f, std::vector<Problema> &v) {
  auto add = [&](Gravidade g, const std::string &t) { v.push_back({g, S_CONFIG, t}); };
  if (f.linhasConfigs == 0)
    add(CRITICO, "tabela configs vazia: o viduzevazVKR termina sem consolidar (categorias sem configs)");
  else if (f.linhasCategorias == 0)
    add(CRITICO, "tabela categorias vazia: o viduzevazVKR termina sem consolidar");
  if (f.linhasTempos == 0) add(CRITICO, "tabela tempos vazia: o viduzevazVKR termina na partida");
  else if (TimeAmostra == 0)
    add(CRITICO, "periodo das amostras zero: o viduzevazVKR nao consolida");
  else if (!periodoSuportado(TimeAmostra))
    add(CRITICO, fmt("periodo das amostras de %lld min nao suportado (use 5, 6, 10, 12, 15, 20, "
                     "30 ou 60): o viduzevazVKR nao consolida",
                     TimeAmostra));
  if (f.linhasFaixas == 0) add(CRITICO, "tabela faixas vazia: o viduzevazVKR termina sem consolidar");
  if (f.nrPistasLido < 1)
    add(CRITICO, fmt("NR_PISTAS invalido (%lld): o viduzevazVKR nao consolida", f.nrPistasLido));
  else if (f.nrPistasLido > MAX_PISTAS)
    add(AVISO, fmt("NR_PISTAS %lld acima do maximo de %lld: usadas %lld", f.nrPistasLido,
                   MAX_PISTAS, MAX_PISTAS));
  if (f.linhasRede == 0) add(AVISO, "tabela rede vazia: registros com identificador 0000");
  if (f.linhasConfigs > 1)
    add(AVISO, fmt("configs com %lld linhas: cada categoria e lida %lld vezes", f.linhasConfigs,
                   f.linhasConfigs));
  if (f.linhasConfigs > 0 && f.linhasFatores == 0)
    add(AVISO, "configs sem a linha ID=1: fatores zero e cameras ignoradas");

  if (f.linhasFaixas > 0) {
    for (int p = 1; p <= nr_pistas; ++p) {
      if (p > f.linhasFaixas)
        add(AVISO, fmt("pista %lld sem linha em faixas: usa a distancia de uma leitura anterior "
                       "ou zero",
                       p));
      else if (faixas[p - 1].DISTANCIA <= 0)
        add(AVISO, fmt("pista %lld com DISTANCIA %lld cm: velocidades e comprimentos zero", p,
                       faixas[p - 1].DISTANCIA));
    }
  }

  if (f.linhasCategorias > 0) {
    const int n = std::min(f.linhasCategorias, MAX_CATEGORIAS);
    if (f.linhasCategorias < MAX_CATEGORIAS)
      add(AVISO, fmt("apenas %lld categorias (%lld esperadas)", f.linhasCategorias,
                     MAX_CATEGORIAS));
    else if (f.linhasCategorias > MAX_CATEGORIAS)
      add(AVISO, fmt("%lld linhas de categorias: so as %lld primeiras sao usadas",
                     f.linhasCategorias, MAX_CATEGORIAS));
    // Ranges that compete for the same passages: all of them without axle
    // detection; with it, categories 1 and 2 (two axles, masks unread) and
    // those with the same axle mask (bits above the third have no effect).
    std::vector<int> cats;
    for (int k = 0; k < n; ++k) {
      const Categoria &c = categoria[k];
      if (c.compr_min > c.compr_max)
        add(AVISO, fmt("categoria %lld com COMPR_MIN %lld acima de COMPR_MAX %lld: nunca usada",
                       k + 1, c.compr_min, c.compr_max));
      else if (c.compr_min < c.compr_max)
        cats.push_back(k);
    }
    auto grupo = [&](int k) { return !p_eixos ? 0 : k < 2 ? -1 : (categoria[k].eixos & 7); };
    std::stable_sort(cats.begin(), cats.end(), [&](int a, int b) {
      if (grupo(a) != grupo(b)) return grupo(a) < grupo(b);
      return categoria[a].compr_min < categoria[b].compr_min;
    });
    for (size_t i = 1; i < cats.size(); ++i) {
      const int a = cats[i - 1], b = cats[i];
      if (grupo(a) != grupo(b)) continue;
      const Categoria &ca = categoria[a], &cb = categoria[b];
      char sufixo[64] = "";
      if (grupo(a) < 0)
        std::snprintf(sufixo, sizeof sufixo, " (2 eixos)");
      else if (p_eixos)
        std::snprintf(sufixo, sizeof sufixo, " (mascara de eixos %d)", grupo(a));
      if (cb.compr_min < ca.compr_max)
        add(AVISO, fmt("categorias %lld e %lld se sobrepoem de %lld a %lld cm", a + 1, b + 1,
                       cb.compr_min, std::min(ca.compr_max, cb.compr_max)) +
                       sufixo);
      else if (cb.compr_min > ca.compr_max)
        add(AVISO, fmt("lacuna entre as categorias %lld e %lld: de %lld a %lld cm", a + 1, b + 1,
                       ca.compr_max, cb.compr_min) +
                       sufixo);
    }
  }

  if (work_w_imgfile > 0 && f.linhasCameras < nr_pistas)
    add(AVISO, fmt("cameras presentes mas so %lld linhas em IPcam para %lld pistas",
                   f.linhasCameras, nr_pistas));

  const struct {
    const char *faixa;
    int valor;
  } fatores[] = {{"<40", fator_me40},         {">=40 e <60", fator_40_60},
                 {">=60 e <80", fator_60_80}, {">=80 e <100", fator_80_100},
                 {">=100 e <120", fator_100_120}, {">=120 e <140", fator_120_140},
                 {">=140", fator_ma140}};
  for (const auto &x : fatores)
    if (x.valor < -100 || x.valor > 100)
      add(AVISO, std::string("fator ") + x.faixa + fmt(" km/h = %lld%% fora de -100..100", x.valor));
}

} // namespace

bool configuracaoRecusada(const Fatos &f) {
  return f.linhasConfigs == 0 || f.linhasCategorias == 0 || f.linhasTempos == 0 ||
         f.linhasFaixas == 0 || !periodoSuportado(TimeAmostra) || f.nrPistasLido < 1;
}

int atrasoAvisoMin(const Limites &lim) {
  return lim.atrasoAviso >= 0 ? lim.atrasoAviso : 2 * std::max(TimeAmostra, 0) + 1;
}

std::vector<Problema> problemas(const Fatos &f, const Limites &lim) {
  std::vector<Problema> v;
  configuracao(f, v);

  if (f.atrasoS > 60LL * lim.atrasoCritico)
    v.push_back({CRITICO, S_PENDENCIAS,
                 "atraso da consolidacao de " + duracao(f.atrasoS) + " (limite " +
                     duracao(60LL * lim.atrasoCritico) + ")"});
  else if (f.atrasoS > 60LL * atrasoAvisoMin(lim))
    v.push_back({AVISO, S_PENDENCIAS,
                 "atraso da consolidacao de " + duracao(f.atrasoS) + " (limite " +
                     duracao(60LL * atrasoAvisoMin(lim)) + ")"});

  if (f.naoEnviados && f.registroIdadeS > 60LL * lim.registroAviso)
    v.push_back({AVISO, S_REGISTROS,
                 "registro " + f.naoEnviadoArquivo + " (" + f.naoEnviadoAntigo + ") nao enviado ha " +
                     duracao(f.registroIdadeS) + " (limite " + duracao(60LL * lim.registroAviso) +
                     ")"});

  if (f.listasFila && f.listaIdadeS > 60LL * lim.listaAviso)
    v.push_back({AVISO, S_LISTAS,
                 "lista " + f.listaNome + " (" + f.listaAntiga + ") na fila ha " + duracao(f.listaIdadeS) +
                     " (limite " + duracao(60LL * lim.listaAviso) + ")"});
  if (f.copiasFaltandoN)
    v.push_back({AVISO, S_LISTAS,
                 fmt("%lld listas na fila sem copia em ", f.copiasFaltandoN) + VKR_FTP_DIR});

  long long total = 0;
  for (int i = 0; i < nr_pistas; ++i) total += f.pistaSilencio[i];
  for (int i = 0; i < nr_pistas; ++i)
    if (f.pistaSilencio[i] == 0 && total >= lim.silencioOutras)
      v.push_back({AVISO, S_PISTAS,
                   fmt("pista %lld sem passagens ha %lld min enquanto as outras contaram %lld: "
                       "detector provavelmente parado",
                       i + 1, lim.silencioMin, total)});
  problemasSaude(f, lim, v);

  if (f.arquivosLidos && f.semArquivoNaoEnviados)
    v.push_back({AVISO, S_ARQUIVOS,
                 fmt("%lld registros nao enviados sem arquivo: o remetente nao os pode enviar",
                     f.semArquivoNaoEnviados)});
  if (!f.discoLido)
    v.push_back({AVISO, S_ARQUIVOS, "espaco livre desconhecido: " + f.discoErro});
  else if (f.discoLivrePct < lim.discoAviso)
    v.push_back({AVISO, S_ARQUIVOS,
                 fmt("disco com %lld%% livres (limite %lld%%)",
                     static_cast<long long>(f.discoLivrePct), lim.discoAviso)});

  std::stable_sort(v.begin(), v.end(),
                   [](const Problema &a, const Problema &b) { return a.gravidade > b.gravidade; });
  return v;
}
