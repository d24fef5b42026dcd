// Configuration value: the one place the tool reads the program's
// process-wide configuration, right after the program's readers filled it.
#include "status/config_value.h"

#include "clock/clock.h"
#include "cycle/state.h"
#include "status/dates.h"

void configuracaoDoPrograma(Configuracao *c) {
  *c = Configuracao{};
  leConfiguracao(c->leitura);
  // The program's state, copied: the only lines of the tool that name it.
  // BEGIN copy of the program's configuration
  c->id = idVK;
  c->pistas = nr_pistas;
  c->T = TimeAmostra;
  c->cameras = work_w_imgfile;
  c->eixos = p_eixos;
  const int fatores[N_FATORES] = {fator_me40,    fator_40_60,   fator_60_80, fator_80_100,
                                  fator_100_120, fator_120_140, fator_ma140};
  for (int i = 0; i < N_FATORES; ++i) c->fatores[i] = fatores[i];
  for (int p = 0; p < MAX_PISTAS; ++p) {
    c->cameraAtiva[p] = ipcamativa[p];
    c->distancia[p] = faixas[p].DISTANCIA;
    c->sentido[p] = faixas[p].SENTIDO;
  }
  for (int k = 0; k < MAX_CATEGORIAS; ++k) c->tabelaCategorias[k] = categoria[k];
  // END copy of the program's configuration
}

ParametrosContagem contagemDe(const Configuracao &c) {
  ParametrosContagem k{};
  k.pistas = c.pistas;
  k.T = c.T;
  k.eixos = c.eixos;
  for (int p = 0; p < MAX_PISTAS; ++p) k.distancia[p] = c.distancia[p];
  for (int i = 0; i < MAX_CATEGORIAS; ++i) k.categorias[i] = c.tabelaCategorias[i];
  for (int i = 0; i < N_FATORES; ++i) k.fatores[i] = c.fatores[i];
  return k;
}

std::vector<ProblemaConfig> problemasDe(const Configuracao &c) {
  return problemasConfig(c.leitura, contagemDe(c), c.cameras);
}

std::string recusaDaConfiguracao(const Configuracao &c) {
  for (const ProblemaConfig &p : problemasDe(c))
    if (p.efeito != EFEITO_SEGUE) return p.texto;
  return "";
}
