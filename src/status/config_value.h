// Configuration value: the counter's configuration as the program reads
// it, copied once a run and passed to every function of the tool that needs it.
#pragma once

#include "cycle/config.h"
#include "cycle/state_types.h"
#include "engine/engine.h"

#include <ctime>
#include <string>

struct Configuracao {
  LeituraConfig leitura;                // the rows each table gave
  int id;                               // rede.IDVK, 0 when absent
  int pistas;                           // lanes in use, at most MAX_PISTAS
  int T;                                // sample period, minutes
  int cameras;                          // configs.campres: above 0, IP cameras present
  int cameraAtiva[MAX_PISTAS];          // IPcam.ATIVA per lane
  int eixos;                            // nonzero: axles are detected
  // Speed correction, percent: <40, 40-60, 60-80, 80-100, 100-120, 120-140, >=140 km/h.
  int fatores[N_FATORES];
  int distancia[MAX_PISTAS];            // faixas.DISTANCIA per lane, cm
  int sentido[MAX_PISTAS];              // faixas.SENTIDO per lane
  Categoria tabelaCategorias[MAX_CATEGORIAS]; // the categorias table, in order
};

// The counting parameters of c: the one input of the program's classification,
// counted condition and means, and of the day book's key.
ParametrosContagem contagemDe(const Configuracao &c);

// Every problem of c, as the program would meet it, in the report's order.
std::vector<ProblemaConfig> problemasDe(const Configuracao &c);

// Reads the configuration with the program's own readers and rules, in its
// order, and copies it into *c.
void configuracaoDoPrograma(Configuracao *c);

// Empty when the program counts with c, else the first problem that makes it
// refuse or end.
std::string recusaDaConfiguracao(const Configuracao &c);
