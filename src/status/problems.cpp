// Rules: what the facts mean, every problem with its severity, for the
// report, the check and the metrics.
#include "status/problems.h"

#include "cycle/text.h"
#include "status/dates.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

// A healthy program publishes an interval within its poll and pause, some
// 30 s after the interval ends: one period late is one interval missed.
Limiar limiarAtrasoAviso(const Limites &lim, int T) {
  // Without a --atraso warning option the warning starts past one period: the bound is T + 1
  // minutes, with a negative T taken as 0, so T = 15 gives limiarAte(16) and T = -3 gives
  // limiarAte(1).
  return lim.atrasoAvisoDado ? lim.atrasoAviso : limiarAte(std::max(T, 0) + 1);
}

// The default critical bound is 2T + 1 minutes but never under an hour: T = 15 gives max(60, 31) =
// 60 minutes, T = 60 gives 121 minutes.
Limiar limiarAtrasoCritico(const Limites &lim, int T) {
  return lim.atrasoCriticoDado ? lim.atrasoCritico
                               : limiarAte(std::max(60, 2 * std::max(T, 0) + 1));
}

// Only a range that is not inverted, has both ends and starts at 0 is a plain bound, shown as a
// duration of fim minutes turned into seconds (fim 60 goes to duracao(3600)); any other range
// keeps its own text with " min".
std::string limite(const Limiar &min) {
  if (!min.dentro && !min.semInicio && !min.semFim && min.inicio == 0)
    return "limite " + duracao(static_cast<long long>(60 * min.fim));
  return "faixa " + textoLimiar(min) + " min";
}

namespace {

// The range is in minutes and the facts are in seconds, so the range is scaled by 60 before alerta
// compares them.
bool alertaSegundos(const Limiar &min, long long segundos) {
  return alerta(escalaLimiar(min, 60), static_cast<double>(segundos));
}

// The problems of the day health and of the board checks, appended to v.
void problemasSaude(const Fatos &f, int pistas, const Limites &lim, std::vector<Problema> &v) {
  const SaudeDia &s = f.saude;
  // Named with the judged day: the warning holds until another day is judged.
  // An abnormal volume is real traffic (a holiday, a closed road): a note.
  for (int p = 1; p <= pistas; ++p)
    if (s.estado[p - 1] != EST_OK)
      v.push_back({s.estado[p - 1] == EST_VOLUME ? NOTA : AVISO, S_SAUDE, textoFalhaDoDia(s, p)});
  // The board checks each add at most one warning; their facts come from the board reading, not
  // from the passages.
  const Placa &b = f.placa;
  if (b.futuras > 0)
    v.push_back({AVISO, S_RELOGIO,
                 texto("%lld passagens com data futura, a mais adiantada em %s", b.futuras,
                       b.futuraMaior.c_str())});
  // Only a reading of exactly 0 warns, and only with the option on; 1 is synchronized and any
  // other value is unknown, which stays silent.
  if (lim.relogioAviso && b.relogioSincronizado == 0)
    v.push_back({AVISO, S_RELOGIO, "relogio nao sincronizado"});
  // An empty name is what the index search returns when no index leads with consol and DATAHORA.
  if (b.indice.empty())
    v.push_back({AVISO, S_BANCO,
                 "passagens sem o indice (consol, DATAHORA): cada consolidacao le a tabela "
                 "inteira"});
  // A negative day count means no growth, so no projection can warn; the disk must also have been
  // read.
  if (b.discoLido && b.diasRestantes >= 0 && alerta(lim.discoDias, b.diasRestantes))
    v.push_back({AVISO, S_BANCO,
                 texto("disco do banco cheio em ~%lld dias no ritmo atual",
                       static_cast<long long>(b.diasRestantes))});
}

} // namespace

std::vector<Problema> problemas(const Fatos &f, const Configuracao &c, const Limites &lim) {
  std::vector<Problema> v;
  // A configuration problem the program carries on with is a warning; any other effect is
  // critical.
  for (const ProblemaConfig &p : problemasDe(c))
    v.push_back({p.efeito == EFEITO_SEGUE ? AVISO : CRITICO, S_CONFIG, p.texto});

  // Only 0 is a stopped program; a negative state, which the report treats as unknown, adds
  // nothing.
  if (f.programa == 0)
    v.push_back({CRITICO, S_PENDENCIAS, "viduzevazVKR parado: " + f.programaComo});

  const Limiar atrasoAviso = limiarAtrasoAviso(lim, c.T);
  const Limiar atrasoCritico = limiarAtrasoCritico(lim, c.T);
  // The critical range is tried first and the warning only in the else branch, so a lag gives one
  // problem at most, of the worse severity.
  if (alertaSegundos(atrasoCritico, f.atrasoS))
    v.push_back({CRITICO, S_PENDENCIAS,
                 "atraso da consolidacao de " + duracao(f.atrasoS) + " (" +
                     limite(atrasoCritico) + ")"});
  else if (alertaSegundos(atrasoAviso, f.atrasoS))
    v.push_back({AVISO, S_PENDENCIAS,
                 "atraso da consolidacao de " + duracao(f.atrasoS) + " (" + limite(atrasoAviso) +
                     ")"});

  // The age is judged only when an unsent record exists, since the age fields describe that
  // record.
  if (f.naoEnviados && alertaSegundos(lim.registroAviso, f.registroIdadeS))
    v.push_back({AVISO, S_REGISTROS,
                 "registro " + textoSeguro(f.naoEnviadoArquivo) + " (" + f.naoEnviadoAntigo + ") nao enviado ha " +
                     duracao(f.registroIdadeS) + " (" + limite(lim.registroAviso) + ")"});

  if (f.listasFila && alertaSegundos(lim.listaAviso, f.listaIdadeS))
    v.push_back({AVISO, S_LISTAS,
                 "lista " + textoSeguro(f.listaNome) + " (" + f.listaAntiga + ") na fila ha " + duracao(f.listaIdadeS) +
                     " (" + limite(lim.listaAviso) + ")"});
  // An unreadable upload directory replaces the missing-copy count, which could not have been
  // checked.
  if (!f.ftpLegivel)
    v.push_back({AVISO, S_LISTAS,
                 "sem permissao para ler " VKR_FTP_DIR ": copias das listas nao verificadas"});
  else if (f.copiasFaltandoN)
    v.push_back({AVISO, S_LISTAS,
                 texto("%lld listas na fila sem copia em ", f.copiasFaltandoN) + VKR_FTP_DIR});

  // The total includes the silent lane itself, whose count is 0, so it is the other lanes' sum:
  // lanes 0, 40, 25 with silencioOutras 50 give 65, and lane 1 is warned.
  long long total = 0;
  for (int i = 0; i < c.pistas; ++i) total += f.pistaSilencio[i];
  for (int i = 0; i < c.pistas; ++i)
    if (f.pistaSilencio[i] == 0 && total >= lim.silencioOutras)
      v.push_back({AVISO, S_PISTAS,
                   texto("pista %d sem passagens ha %d min enquanto as outras contaram %lld: "
                       "detector provavelmente parado",
                       i + 1, lim.silencioMin, total)});
  problemasSaude(f, c.pistas, lim, v);

  if (f.arquivosLidos && f.semArquivoNaoEnviados)
    v.push_back({AVISO, S_ARQUIVOS,
                 texto("%lld registros nao enviados sem arquivo: o remetente nao os pode enviar",
                     f.semArquivoNaoEnviados)});
  if (!f.consLegivel)
    v.push_back({AVISO, S_ARQUIVOS,
                 "sem permissao para ler " VKR_CONS_DIR ": arquivos dos registros nao verificados"});
  // An unread disk gives one warning with its error; otherwise the free percentage is judged,
  // named with the bound alone when the range is open above and not inverted, or with the whole
  // range.
  if (!f.discoLido)
    v.push_back({AVISO, S_ARQUIVOS, "espaco livre desconhecido: " + f.discoErro});
  else if (alerta(lim.discoAviso, f.discoLivrePct))
    v.push_back({AVISO, S_ARQUIVOS,
                 texto("disco com %lld%% livres (", static_cast<long long>(f.discoLivrePct)) +
                     (lim.discoAviso.semFim && !lim.discoAviso.dentro && !lim.discoAviso.semInicio
                          ? "limite " + textoLimiar(limiarAte(lim.discoAviso.inicio)) + "%)"
                          : "faixa " + textoLimiar(lim.discoAviso) + " %)")});

  // The sort is stable, so problems of equal severity keep the order they were added in, which is
  // the section order the report follows.
  std::stable_sort(v.begin(), v.end(),
                   [](const Problema &a, const Problema &b) { return a.gravidade > b.gravidade; });
  return v;
}
