// What the facts mean: every problem, with its severity, for the report and the check.
#include "clock/clock.h"
#include "status/status_internal.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>


int atrasoAvisoMin(const Limites &lim) {
  return lim.atrasoAviso >= 0 ? lim.atrasoAviso : 2 * std::max(TimeAmostra, 0) + 1;
}

std::vector<Problema> problemas(const Fatos &f, const Limites &lim) {
  std::vector<Problema> v;
  for (const ProblemaConfig &p : problemasConfig(f))
    v.push_back({p.efeito == EFEITO_SEGUE ? AVISO : CRITICO, S_CONFIG, p.texto});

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
                 texto("%lld listas na fila sem copia em ", f.copiasFaltandoN) + VKR_FTP_DIR});

  long long total = 0;
  for (int i = 0; i < nr_pistas; ++i) total += f.pistaSilencio[i];
  for (int i = 0; i < nr_pistas; ++i)
    if (f.pistaSilencio[i] == 0 && total >= lim.silencioOutras)
      v.push_back({AVISO, S_PISTAS,
                   texto("pista %d sem passagens ha %d min enquanto as outras contaram %lld: "
                       "detector provavelmente parado",
                       i + 1, lim.silencioMin, total)});
  problemasSaude(f, lim, v);

  if (f.arquivosLidos && f.semArquivoNaoEnviados)
    v.push_back({AVISO, S_ARQUIVOS,
                 texto("%lld registros nao enviados sem arquivo: o remetente nao os pode enviar",
                     f.semArquivoNaoEnviados)});
  if (!f.discoLido)
    v.push_back({AVISO, S_ARQUIVOS, "espaco livre desconhecido: " + f.discoErro});
  else if (f.discoLivrePct < lim.discoAviso)
    v.push_back({AVISO, S_ARQUIVOS,
                 texto("disco com %lld%% livres (limite %d%%)",
                     static_cast<long long>(f.discoLivrePct), lim.discoAviso)});

  std::stable_sort(v.begin(), v.end(),
                   [](const Problema &a, const Problema &b) { return a.gravidade > b.gravidade; });
  return v;
}
