// Presentation: the one-line check for a monitoring server (Nagios, Icinga,
// Naemon, Zabbix), its performance data included.
#include "status/check.h"

#include "cycle/text.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

std::string n(long long v) { return std::to_string(v); }

// The perfdata of the board checks, and of the lanes' day health, each item with a leading blank.
std::string perfPlaca(const Fatos &f) {
  std::string perf = texto(" 'passagens_futuras'=%lld;;;0", f.placa.futuras);
  if (f.placa.relogioSincronizado >= 0)
    perf += texto(" 'relogio_sincronizado'=%d", f.placa.relogioSincronizado);
  return perf;
}

std::string perfPistas(const Fatos &f, int pistas, const Limites &lim) {
  std::string perf;
  for (int p = 1; p <= pistas; ++p)
    perf += texto(" 'pista%d_invalidas'=%.1f%%;%s;;0;100", p, invalidasPct(f.saude.resumo, p),
                  textoLimiar(lim.invalidasPct).c_str());
  return perf;
}

// Not a problem: the rules short of days give no verdict until the book has them.
std::string perfLivro(const Fatos &f) {
  return " 'livro_dias_faltando'=" + n(f.livroFaltando) + ";;;0;" + n(f.livroPrecisa);
}

// Everything but the day health's perfdata, in seconds: the ranges in force, converted from minutes.
std::string perfPendencias(const Fatos &f, const Configuracao &c, const Limites &lim) {
  const std::string aviso = textoLimiar(escalaLimiar(limiarAtrasoAviso(lim, c.T), 60));
  const std::string critico = textoLimiar(escalaLimiar(limiarAtrasoCritico(lim, c.T), 60));
  std::string perf = "'atraso'=" + n(f.atrasoS) + "s;" + aviso + ";" + critico + ";0" +
                     " 'pendentes'=" + n(f.pendentes) + ";;;0" +
                     " 'intervalos_encerrados'=" + n(f.intervalosVencidos < 0 ? 0 : f.intervalosVencidos) + ";;;0" +
                     " 'registros_nao_enviados'=" + n(f.naoEnviados) + ";;;0" +
                     " 'listas_na_fila'=" + n(f.listasFila) + ";;;0";
  for (int p = 1; p <= c.pistas; ++p)
    perf += " 'pista" + n(p) + "_1h'=" + n(f.pista1h[p - 1]) + ";;;0";
  if (f.discoLido) {
    // Free space warns when it falls: "10:".
    char d[64];
    std::snprintf(d, sizeof d, " 'disco_livre'=%.1f%%;", f.discoLivrePct);
    perf += d + textoLimiar(lim.discoAviso) + ";;0;100";
  }
  perf += " 'espera_registro'=" + n(f.naoEnviados ? f.registroIdadeS : 0) + "s;" +
          textoLimiar(escalaLimiar(lim.registroAviso, 60)) + ";;0" +
          " 'espera_lista'=" + n(f.listasFila ? f.listaIdadeS : 0) + "s;" +
          textoLimiar(escalaLimiar(lim.listaAviso, 60)) + ";;0";
  return perf;
}

} // namespace

int imprimeVerificacao(const Fatos &f, const Configuracao &c, const Limites &lim, Escopo escopo) {
  std::vector<Problema> v;
  for (const Problema &p : problemas(f, c, lim))
    if (escopo == ESCOPO_TUDO || (p.secao == S_SAUDE) == (escopo == ESCOPO_SO_SAUDE))
      v.push_back(p);
  const int estado = v.empty() ? 0 : v.front().gravidade;
  static const char *const NOMES[] = {"OK", "WARNING", "CRITICAL"};
  std::string resumo;
  if (estado == NOTA) {
    resumo = escopo == ESCOPO_SO_SAUDE
                 ? "saude dos detectores em " + f.saude.resumo.dia + ": nenhuma falha nas " +
                       n(c.pistas) + " pistas"
                 : "consolidacao em dia: " + n(f.pendentes) + " passagens pendentes, " +
                       n(f.naoEnviados) + " registros e " + n(f.listasFila) + " listas por enviar";
    // The notes, worth a look though nothing is to mend.
    for (const Problema &p : v) resumo += "; nota: " + p.texto;
  } else {
    // The worst first; the report has the rest.
    const size_t mostrados = std::min<size_t>(v.size(), 3);
    for (size_t i = 0; i < mostrados; ++i) resumo += (i ? "; " : "") + v[i].texto;
    if (v.size() > mostrados) resumo += "; e mais " + n(static_cast<long long>(v.size() - mostrados));
  }
  std::string perf;
  if (escopo == ESCOPO_SO_SAUDE)
    perf = (perfPistas(f, c.pistas, lim) + perfLivro(f)).substr(1);
  else
    perf = perfPendencias(f, c, lim) + perfPlaca(f) +
           (escopo == ESCOPO_TUDO ? perfPistas(f, c.pistas, lim) : "") + perfLivro(f);
  std::printf("VKR %s - %s | %s\n", NOMES[estado], resumo.c_str(), perf.c_str());
  return estado;
}
