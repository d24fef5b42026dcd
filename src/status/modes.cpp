// Presentation: what every mode shares: the opening of a mode that reads
// ended days on its own, and its words when it cannot run.
#include "status/modes.h"

#include "clock/clock.h"
#include "status/dates.h"

#include <cstdio>

void modoImpossivel(const char *modo, const std::string &motivo) {
  std::fprintf(stderr, "viduzevazVKR-status: %s impossivel: %s\n", modo, motivo.c_str());
}

bool abreModo(const char *modo, const std::string &falha, Configuracao *c, time_t *agora) {
  if (!falha.empty()) {
    modoImpossivel(modo, falha);
    return false;
  }
  configuracaoDoPrograma(c);
  char texto[TS_SIZE];
  getRelOlimex(texto);
  *agora = horaDe(texto);
  const std::string recusa = recusaDaConfiguracao(*c);
  if (recusa.empty()) return true;
  modoImpossivel(modo, "configuracao: " + recusa);
  return false;
}
