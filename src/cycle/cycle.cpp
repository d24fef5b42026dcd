// Start-up and the consolidation cycle: backlog mode drains ended intervals
// oldest first, waiting mode follows the clock interval by interval.
#include "clock/clock.h"
#include "cycle/config.h"
#include "cycle/cycle.h"
#include "cycle/journal.h"
#include "cycle/state.h"
#include "db/db.h"
#include "engine/engine.h"
#include "record/record.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

// Seconds between boundary polls in waiting mode. The benchmark builds a
// variant with 0 to show what the pause saves.
#ifndef VKR_POLL_PAUSE_S
#define VKR_POLL_PAUSE_S 1
#endif

namespace {

// Printed once by startUp, one line per entry. Every entry begins with '*', so when stdout is the
// journal each line matches the "*" rule and goes out at info priority.
const char *const BANNER[] = {
    "*************************************************************",
    "* Programa ViduzevazVKR versao 1.2 - 28/11/2017             *",
    "*                       versao 1.3 - 08/01/2018             *",
    "*                       versao 1.5 - 12/01/2018             *",
    "*                       versao 1.6 - 17/01/2018             *",
    "*                       versao 1.7 - 23/01/2018             *",
    "*                       versao 1.9 - 29/01/2018             *",
    "*                       versao 2.1 - 11/04/2018             *",
    "*                       versao 3.0 - 14/10/2019             *",
    "*                       versao 3.1 - 13/11/2019             *",
    "*                     versao 3.5.2 - 16/08/2021             *",
    "*                     versao 3.6.0 - 05/01/2025             *",
    "*                                                           *",
    "* Viduzevaz passagens - user: ruvendo                       *",
    "*                                                           *",
    "* Arquivo de consolidacao no formato ASCII                  *",
    "*                                                           *",
    "* Responsavel: equipe de manutencao de campo                *",
    "* Contato: manutencao@example.com                           *",
    "*************************************************************",
};

// Output written without a line end must reach a pipe or the journal before
// the program goes quiet.
void pausa(unsigned segundos) {
  // descarregaSaida flushes stdout and ends the assembler's open line. In the wait loop the last
  // factor line ("\t>=140 ... -> n") has no newline yet, and without this it would sit unsent for
  // the whole sleep.
  descarregaSaida();
  sleep(segundos);
}

// Flushes and ends the open line before exit. Callers pass 0 when a configuration table is empty,
// which config.h's rules treat as ending with status 0 and a restart by the service.
[[noreturn]] void termina(int status) {
  descarregaSaida();
  std::exit(status);
}

// Runs once before the cycle. nr_pistas must be set before the camera loop reads it, and
// TimeAmostra must be read before the first pass can check it.
void startUp() {
  for (const char *linha : BANNER) std::printf("%s\n", linha);
  std::printf("\n");

  g_day = g_month = g_year = g_hour = g_min = g_sec = 0;
  std::printf("\nLe configs...");
  nrMsg = 1;

  idVK = getID();
  if (idVK) std::printf("\n\nIDVK = %d", idVK);

  const int pistasLidas = getNR_FAIXAS();
  std::printf("\n\nNR Faixas/Pistas: %d", pistasLidas);
  // pistasUsadas caps the count at MAX_PISTAS, so a smaller nr_pistas means the read value was too
  // large and only a warning follows. A count recusaPistas rejects is only announced here; the
  // refusal itself happens in every pass through recusa.
  nr_pistas = pistasUsadas(pistasLidas);
  if (nr_pistas < pistasLidas) {
    std::printf("\n\nNR Faixas/Pistas acima do maximo de %d suportado pelo contador! Usando %d.",
                nr_pistas, nr_pistas);
  } else if (recusaPistas(nr_pistas)) {
    std::printf("\n\nNR Faixas/Pistas invalido (%d)! Nenhuma passagem sera consolidada ate "
                "corrigir configs.NR_PISTAS e reiniciar o programa!!!",
                nr_pistas);
  }

  std::printf("\n\nVerificando presenca de cameras IP...");
  work_w_imgfile = getCamPress();
  // Only values above 0 count as present, so 0 and negative values both print "nao presentes".
  if (!camerasPresentes(work_w_imgfile)) {
    std::printf("nao presentes!!!");
  } else {
    std::printf("presentes!!!");
    if (getCAMpistas()) {
      std::printf(" Pistas:");
      // std::min keeps the index inside ipcamativa's MAX_PISTAS entries. Lanes are shown 1-based,
      // read at i - 1, and only a value of exactly 1 prints as active.
      for (int i = 1; i <= std::min(nr_pistas, MAX_PISTAS); ++i)
        std::printf(" %d%s", i, ipcamativa[i - 1] == 1 ? " ativa |" : " nao ativa |");
    }
  }

  std::printf("\n\nLimpando erros e inconsistencias na tabela de passagens...");
  const int removidas = zera_invalid_pass();
  std::printf(" pronto! ...%d linhas removidas!", removidas);

  // An empty tempos table ends the program here with status 0, before any pass runs.
  if (lePeriodo() == FIM_TEMPOS) {
    std::printf("\n\nImpossivel ler tempo da amostra!!!!");
    termina(0);
  }
}

// The reason this configuration cannot be consolidated, or nullptr.
const char *recusa(char *buf, size_t size) {
  // Checks the period before the lane count, as recusaConfiguracao does. Fixed messages are
  // literals; the formatted ones are written into buf, so the result is only valid while the
  // caller's buffer lives.
  switch (recusaConfiguracao()) {
  case RECUSA_PERIODO_ZERO:
    return "\nTempo da amostra eh zero!!! Impossível realizar consolidacoes!!!";
  case RECUSA_PERIODO:
    std::snprintf(buf, size,
                  "\nTempo da amostra de %d minutos nao suportado (use %s)!!! Impossivel "
                  "realizar consolidacoes!!!",
                  TimeAmostra, periodosSuportados());
    return buf;
  case RECUSA_PISTAS:
    std::snprintf(buf, size,
                  "\nNR Faixas/Pistas invalido (%d)!!! Impossivel realizar consolidacoes!!!",
                  nr_pistas);
    return buf;
  case RECUSA_NENHUMA:
    break;
  }
  return nullptr;
}

// Each line starts with "\n\t" and its band, matching one journal key per band. Seven unchanged
// values are demoted to debug after the first pass that printed them.
void printFactors() {
  std::printf("\nFatores (km/h):");
  std::printf("\n\t<40           -> %d", fator_me40);
  std::printf("\n\t>=40 e <60    -> %d", fator_40_60);
  std::printf("\n\t>=60 e <80    -> %d", fator_60_80);
  std::printf("\n\t>=80 e <100   -> %d", fator_80_100);
  std::printf("\n\t>=100 e <120  -> %d", fator_100_120);
  std::printf("\n\t>=120 e < 140 -> %d", fator_120_140);
  std::printf("\n\t>=140         -> %d", fator_ma140);
}

// One pass; returns the message that ends it and updates the wait flag.
const char *pass(int &wait, char *buf, size_t size) {
  // A refused configuration returns before any table is read, so every pass prints only the
  // refusal.
  if (const char *motivo = recusa(buf, size)) return motivo;

  std::printf("\n\nPeriodo das amostras (m): ");
  // recusa has already ruled out a zero period, so the division is safe here. With TimeAmostra 15,
  // 60/15 = 4 entries: 15 30 45 60, never more than MAX_TIME_CONS.
  for (int i = 0; i < 60 / TimeAmostra && i < MAX_TIME_CONS; ++i) {
    myTimeCons[i] = (i + 1) * TimeAmostra;
    std::printf("%d ", myTimeCons[i]);
  }

  // Lanes are read before categories, the order config.h gives for the category table.
  if (leFaixas() == FIM_FAIXAS) {
    std::printf("\n\nImpossivel ler configuracao das faixas!!!!");
    termina(0);
  }
  std::printf("\n\nConfiguracao das faixas lida com sucesso!!");
  if (leCategorias() == FIM_CATEGORIAS) {
    std::printf("\n\nImpossivel ler configuracao das categorias!!!!");
    termina(0);
  }
  std::printf("\n\nConfiguracao das categorias lida com sucesso!!");

  std::printf("\n\nTempo da amostra = %d", TimeAmostra);
  std::printf("\n\nQuantidade de amostras a consolidar = %d", calcQuantCons(TimeAmostra));

  // On failure all seven factors are 0 and the pass still goes on, printing the zeros.
  if (leFatores())
    std::printf("\n\nConfiguracao dos fatores lido com sucesso!!");
  else
    std::printf("\n\nImpossivel ler configuracao dos fatores - Adotando zeros!!!!");
  printFactors();

  if (wait) {
    // The boundary may be minutes away: pausing between polls leaves the core
    // to the detectors' software.
    while (!WaitNextCons()) {
      if (VKR_POLL_PAUSE_S > 0) pausa(VKR_POLL_PAUSE_S);
    }
    pausa(20);
  }

  // A pass that clears an interval without a new record stays with the
  // backlog: waiting mode would leave older intervals for a success that needs
  // new traffic.
  static const char *const LIMPO =
      "\n\nIntervalo sem nova amostra! Verificando se existem passagens anteriores a consolidar!";
  // With n == 0 but passages read, the interval held passages yet gave no sample. They are marked
  // and the program stays in backlog mode. With nothing read, it waits for the next boundary.
  const int n = consPass(wait);
  if (n == 0) {
    if (passagensLidas > 0) {
      marcaInvalidas();
      wait = 0;
      return LIMPO;
    }
    wait = 1;
    return "\n\nSem dados!!! Aguardando tempo da proxima consolidacao!";
  }
  // A published sample in waiting mode switches to backlog mode to look for older intervals. An
  // existing sample also stays in backlog mode. Any other result falls back to waiting mode.
  switch (putAmostra()) {
  case AMOSTRA_PUBLICADA:
    std::printf("\n\nViduzevazcao OK...");
    if (wait) {
      wait = 0;
      return "Verificando se existem passagens anteriores a consolidar!";
    }
    return "Aguardando tempo da proxima consolidacao anterior a data atual!";
  case AMOSTRA_EXISTENTE:
    wait = 0;
    return LIMPO;
  default:
    // Backlog mode would retry the same interval after every pause.
    wait = 1;
    return "\n\nFalha na consolidacao!";
  }
}

} // namespace

// The first pass runs in backlog mode (wait = 0). buf lives across the loop, so the pointer pass
// returns, possibly into buf, is still valid when printed. puts ends each message, then the
// program pauses PAUSA_CICLO_S seconds.
void runViduzevaz() {
  startUp();
  int wait = 0;
  char buf[256];
  for (;;) {
    std::printf("%s", pass(wait, buf, sizeof buf));
    std::puts("\n");
    pausa(PAUSA_CICLO_S);
  }
}
