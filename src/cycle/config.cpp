// Configuration rules shared by the program and the status tool.
#include "cycle/config.h"

#include "clock/clock.h"
#include "cycle/state.h"
#include "db/db.h"
#include "engine/engine.h"

#include <algorithm>
#include <cstdio>

namespace {

// Runs a count statement and returns its first column as an integer; n stays 0 unless the callback
// receives a row, so a failed or empty fetch reads as zero rows.
int contaLinhas(const char *stmt) {
  static const DbOp LEITURA = {nullptr, nullptr, false};
  int n = 0;
  DbSession s(LEITURA);
  s.fetchOne(stmt, [&](MYSQL_ROW row) { n = atoiDb(row[0]); });
  return n;
}

// Appends one problem per finding, in the order of the checks below, each tagged with its effect:
// EFEITO_TERMINA and EFEITO_RECUSA stop consolidation (configuracaoRecusada counts either),
// EFEITO_SEGUE only warns.
void configuracao(const LeituraConfig &f, const ParametrosContagem &par, int cameras,
                  std::vector<ProblemaConfig> &v) {
  auto add = [&](Efeito e, const std::string &t) { v.push_back({e, t}); };
  // An empty configs table already explains why categories cannot be used, so the categorias check
  // is skipped rather than reported twice.
  if (f.linhasConfigs == 0)
    add(EFEITO_TERMINA, "tabela configs vazia: o viduzevazVKR termina sem consolidar (categorias sem configs)");
  else if (f.linhasCategorias == 0)
    add(EFEITO_TERMINA, "tabela categorias vazia: o viduzevazVKR termina sem consolidar");
  // The period is judged only when tempos has rows. A zero period and an unsupported one get
  // separate messages; for example T = 7 does not tile the hour and yields RECUSA_PERIODO.
  if (f.linhasTempos == 0)
    add(EFEITO_TERMINA, "tabela tempos vazia: o viduzevazVKR termina na partida");
  else if (recusaPeriodo(par.T) == RECUSA_PERIODO_ZERO)
    add(EFEITO_RECUSA, "periodo das amostras zero: o viduzevazVKR nao consolida");
  else if (recusaPeriodo(par.T) == RECUSA_PERIODO)
    add(EFEITO_RECUSA, texto("periodo das amostras de %d min nao suportado (use %s): o viduzevazVKR "
                           "nao consolida",
                           par.T, periodosSuportados()));
  if (f.linhasFaixas == 0)
    add(EFEITO_TERMINA, "tabela faixas vazia: o viduzevazVKR termina sem consolidar");
  // A lane count below 1 refuses; a count above MAX_PISTAS continues with MAX_PISTAS lanes, which
  // is what pistasUsadas returns.
  if (recusaPistas(f.nrPistasLido))
    add(EFEITO_RECUSA, texto("NR_PISTAS invalido (%d): o viduzevazVKR nao consolida", f.nrPistasLido));
  else if (pistasUsadas(f.nrPistasLido) < f.nrPistasLido)
    add(EFEITO_SEGUE, texto("NR_PISTAS %d acima do maximo de %d: usadas %d", f.nrPistasLido,
                   MAX_PISTAS, MAX_PISTAS));
  if (f.linhasRede == 0) add(EFEITO_SEGUE, "tabela rede vazia: registros com identificador 0000");
  if (f.linhasConfigs > 1)
    add(EFEITO_SEGUE, texto("configs com %d linhas: cada categoria e lida %d vezes", f.linhasConfigs,
                   f.linhasConfigs));
  // leFatores zeroes all seven factors when the ID=1 row is missing, which is the effect reported
  // here.
  if (f.linhasConfigs > 0 && f.linhasFatores == 0)
    add(EFEITO_SEGUE, "configs sem a linha ID=1: fatores zero e cameras ignoradas");

  // Lanes are numbered from 1 and compared against the row count of faixas: with 4 lanes and 3
  // rows, only lane 4 is reported missing. Lanes that have a row are checked for a positive
  // distance.
  if (f.linhasFaixas > 0) {
    for (int p = 1; p <= par.pistas; ++p) {
      if (p > f.linhasFaixas)
        add(EFEITO_SEGUE, texto("pista %d sem linha em faixas: usa a distancia de uma leitura anterior "
                       "ou zero",
                       p));
      else if (par.distancia[p - 1] <= 0)
        add(EFEITO_SEGUE, texto("pista %d com DISTANCIA %d cm: velocidades e comprimentos zero", p,
                       par.distancia[p - 1]));
    }
  }

  if (f.linhasCategorias > 0) {
    const int n = std::min(f.linhasCategorias, MAX_CATEGORIAS);
    if (f.linhasCategorias < MAX_CATEGORIAS)
      add(EFEITO_SEGUE, texto("apenas %d categorias (%d esperadas)", f.linhasCategorias,
                     MAX_CATEGORIAS));
    else if (f.linhasCategorias > MAX_CATEGORIAS)
      add(EFEITO_SEGUE, texto("%d linhas de categorias: so as %d primeiras sao usadas",
                     f.linhasCategorias, MAX_CATEGORIAS));
    // Ranges that compete for the same passages: all of them without axle
    // detection; with it, categories 1 and 2 (two axles, masks unread) and
    // those with the same axle mask (bits above the third have no effect).
    std::vector<int> cats;
    // Only ranges with COMPR_MIN below COMPR_MAX enter the overlap check. Inverted ones are
    // reported, and a range with min equal to max is neither reported nor compared.
    for (int k = 0; k < n; ++k) {
      const Categoria &c = par.categorias[k];
      if (c.compr_min > c.compr_max)
        add(EFEITO_SEGUE, texto("categoria %d com COMPR_MIN %d acima de COMPR_MAX %d: nunca usada",
                       k + 1, c.compr_min, c.compr_max));
      else if (c.compr_min < c.compr_max)
        cats.push_back(k);
    }
    // Without axle detection every category shares group 0. With it, indexes 0 and 1 form group -1
    // and the rest group by the low three bits of their axle mask.
    auto grupo = [&](int k) { return !par.eixos ? 0 : k < 2 ? -1 : (par.categorias[k].eixos & 7); };
    // Sorting by group, then by COMPR_MIN, puts ranges that compete next to each other, so the
    // loop below compares only adjacent pairs.
    std::stable_sort(cats.begin(), cats.end(), [&](int a, int b) {
      if (grupo(a) != grupo(b)) return grupo(a) < grupo(b);
      return par.categorias[a].compr_min < par.categorias[b].compr_min;
    });
    for (size_t i = 1; i < cats.size(); ++i) {
      const int a = cats[i - 1], b = cats[i];
      if (grupo(a) != grupo(b)) continue;
      const Categoria &ca = par.categorias[a], &cb = par.categorias[b];
      char sufixo[64] = "";
      if (grupo(a) < 0)
        std::snprintf(sufixo, sizeof sufixo, " (2 eixos)");
      else if (par.eixos)
        std::snprintf(sufixo, sizeof sufixo, " (mascara de eixos %d)", grupo(a));
      // For example, 0..300 followed by 250..600 overlaps from 250 to 300, and 0..300 followed by
      // 320..600 leaves a gap from 300 to 320. A next minimum equal to the previous maximum
      // produces neither message.
      if (cb.compr_min < ca.compr_max)
        add(EFEITO_SEGUE, texto("categorias %d e %d se sobrepoem de %d a %d cm", a + 1, b + 1,
                       cb.compr_min, std::min(ca.compr_max, cb.compr_max)) +
                       sufixo);
      else if (cb.compr_min > ca.compr_max)
        add(EFEITO_SEGUE, texto("lacuna entre as categorias %d e %d: de %d a %d cm", a + 1, b + 1,
                       ca.compr_max, cb.compr_min) +
                       sufixo);
    }
  }

  // The camera rows are compared with the lanes only when cameras are present; otherwise
  // linhasCameras stays 0 and nothing is said.
  if (camerasPresentes(cameras) && f.linhasCameras < par.pistas)
    add(EFEITO_SEGUE, texto("cameras presentes mas so %d linhas em IPcam para %d pistas",
                   f.linhasCameras, par.pistas));

  // Each speed band label is paired with its factor in percent, so the message can name the band
  // whose value falls outside -100..100.
  const struct {
    const char *faixa;
    int valor;
  } fatores[] = {{"<40", par.fatores[0]},         {">=40 e <60", par.fatores[1]},
                 {">=60 e <80", par.fatores[2]}, {">=80 e <100", par.fatores[3]},
                 {">=100 e <120", par.fatores[4]}, {">=120 e <140", par.fatores[5]},
                 {">=140", par.fatores[6]}};
  for (const auto &x : fatores)
    if (x.valor < -100 || x.valor > 100)
      add(EFEITO_SEGUE, std::string("fator ") + x.faixa + texto(" km/h = %d%% fora de -100..100", x.valor));
}

} // namespace

int pistasUsadas(int lidas) { return std::min(lidas, MAX_PISTAS); }

bool camerasPresentes(int campres) { return campres > 0; }

Recusa recusaPeriodo(int T) {
  if (T == 0) return RECUSA_PERIODO_ZERO;
  return periodoSuportado(T) ? RECUSA_NENHUMA : RECUSA_PERIODO;
}

bool recusaPistas(int pistas) { return pistas < 1; }

// Uses the program's globals and checks the period before the lanes. The if treats any nonzero
// Recusa as a refusal, so RECUSA_NENHUMA must be the zero value.
Recusa recusaConfiguracao() {
  if (const Recusa r = recusaPeriodo(TimeAmostra)) return r;
  return recusaPistas(nr_pistas) ? RECUSA_PISTAS : RECUSA_NENHUMA;
}

namespace {

// A configuration table's reader, its row count, and the end its emptiness means.
Fim leTabela(int (*leitor)(), Fim fim, int *linhas) {
  // The row count is taken right after the reader runs, before another read can replace
  // lastReadRows. The end value is returned only when the reader reports nothing read.
  const int lido = leitor();
  if (linhas) *linhas = lastReadRows();
  return lido ? FIM_NENHUM : fim;
}

} // namespace

Fim lePeriodo(int *linhas) { return leTabela(getTime, FIM_TEMPOS, linhas); }

Fim leFaixas(int *linhas) { return leTabela(getConfigFx, FIM_FAIXAS, linhas); }

Fim leCategorias(int *linhas) { return leTabela(getConfigCat, FIM_CATEGORIAS, linhas); }

int leFatores(int *linhas) {
  const int lido = getFactors();
  if (linhas) *linhas = lastReadRows();
  if (!lido)
    fator_me40 = fator_40_60 = fator_60_80 = fator_80_100 = fator_100_120 = fator_120_140 =
        fator_ma140 = 0;
  return lido;
}

// Resets every count to zero, then reads in order, setting the program's globals along the way
// (nrMsg, idVK, nr_pistas, work_w_imgfile). Camera rows are read only when cameras are present.
void leConfiguracao(LeituraConfig &l) {
  l = LeituraConfig{};
  l.linhasConfigs = contaLinhas("select count(*) from configs");
  l.linhasRede = contaLinhas("select count(*) from rede");
  nrMsg = 1;
  idVK = getID();
  l.nrPistasLido = getNR_FAIXAS();
  nr_pistas = pistasUsadas(l.nrPistasLido);
  work_w_imgfile = getCamPress();
  if (camerasPresentes(work_w_imgfile)) {
    getCAMpistas();
    l.linhasCameras = lastReadRows();
  }
  lePeriodo(&l.linhasTempos);
  leFaixas(&l.linhasFaixas);
  // Read even when the program would end on an empty lane table before them:
  // a technician still wants to see them.
  leCategorias(&l.linhasCategorias);
  leFatores(&l.linhasFatores);
}

std::vector<ProblemaConfig> problemasConfig(const LeituraConfig &l, const ParametrosContagem &k,
                                            int cameras) {
  std::vector<ProblemaConfig> v;
  configuracao(l, k, cameras, v);
  return v;
}

// Judges the configuration with the parameters and camera flag the program itself holds, as set by
// leConfiguracao.
std::vector<ProblemaConfig> problemasConfig(const LeituraConfig &l) {
  return problemasConfig(l, parametrosDoPrograma(), work_w_imgfile);
}

// Any problem whose effect is not EFEITO_SEGUE, terminating ones included, counts as a refusal.
bool configuracaoRecusada(const LeituraConfig &l, const ParametrosContagem &k, int cameras) {
  for (const ProblemaConfig &p : problemasConfig(l, k, cameras))
    if (p.efeito != EFEITO_SEGUE) return true;
  return false;
}

bool configuracaoRecusada(const LeituraConfig &l) {
  return configuracaoRecusada(l, parametrosDoPrograma(), work_w_imgfile);
}
