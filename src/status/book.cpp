// The day book's files: "AAAA-MM-DD.txt" in its place, one fact a line under
// a versioned header and the key, written whole.
#include "status/book.h"

#include "clock/clock.h"
#include "status/dates.h"
#include "status/modes.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <unistd.h>

namespace {

const char *const CABECALHO = "viduzevazVKR-status livro do dia, versao 2";

std::string g_lugar = VKR_BOOK_DIR;

std::string caminho(const std::string &dia) {
  return g_lugar + (g_lugar.back() == '/' ? "" : "/") + dia + ".txt";
}

template <size_t N> void serie(std::string &t, int pista, const char *nome, const long long (&v)[N],
                               size_t n = N) {
  t += "pista " + std::to_string(pista) + " " + nome;
  for (size_t i = 0; i < n; ++i) t += " " + std::to_string(v[i]);
  t += "\n";
}

// Reads "pista P nome v1 v2 ..." with exactly n values into v.
template <size_t N> bool leSerie(std::istringstream &in, int pista, const char *nome,
                                 long long (&v)[N], size_t n = N) {
  std::string linha;
  if (!std::getline(in, linha)) return false;
  std::istringstream l(linha);
  std::string p, nomeLido;
  int pistaLida;
  if (!(l >> p >> pistaLida >> nomeLido) || p != "pista" || pistaLida != pista || nomeLido != nome)
    return false;
  for (size_t i = 0; i < n; ++i)
    if (!(l >> v[i]) || v[i] < 0) return false;
  std::string sobra;
  return !(l >> sobra);
}

bool leValor(std::istringstream &in, const std::string &prefixo, std::string *valor) {
  std::string linha;
  if (!std::getline(in, linha) || linha.compare(0, prefixo.size(), prefixo) != 0) return false;
  *valor = linha.substr(prefixo.size());
  return true;
}

bool leNumero(std::istringstream &in, const std::string &prefixo, long long *n) {
  std::string v;
  if (!leValor(in, prefixo, &v) || v.empty()) return false;
  char *fim;
  *n = std::strtoll(v.c_str(), &fim, 10);
  return *fim == '\0' && *n >= 0;
}

} // namespace

void usaLivro(const std::string &dir) { g_lugar = dir; }

std::string chaveDoLivro(const Limites &lim) {
  std::string k = texto("pistas %d periodo %d eixos %d fatores %d %d %d %d %d %d %d distancias",
                        nr_pistas, TimeAmostra, p_eixos, fator_me40, fator_40_60, fator_60_80,
                        fator_80_100, fator_100_120, fator_120_140, fator_ma140);
  for (int p = 0; p < nr_pistas && p < MAX_PISTAS; ++p)
    k += " " + std::to_string(faixas[p].DISTANCIA);
  k += " categorias";
  for (int c = 0; c < MAX_CATEGORIAS; ++c)
    k += texto(" %d:%d:%d", categoria[c].compr_min, categoria[c].compr_max, categoria[c].eixos);
  return k + texto(" limites %d km/h %d cm", lim.velocidadeMax, lim.comprimentoMax);
}

bool gravaNoLivro(const ResumoDia &r, const std::string &chave) {
  // Nothing to try where this user may not write: no message, no temporary file.
  if (access(g_lugar.c_str(), W_OK) != 0) return false;
  std::string t = std::string(CABECALHO) + "\nchave " + chave + "\ndia " + r.dia + "\nlinhas " +
                  std::to_string(r.linhas) + "\n";
  const int nIntervalos = periodoSuportado(r.T) ? 24 * 60 / r.T : 0;
  for (int p = 1; p <= nr_pistas && p <= MAX_PISTAS; ++p) {
    const ResumoPista &l = r.pista[p - 1];
    const std::string pista = "pista " + std::to_string(p) + " ";
    t += pista + "passagens " + std::to_string(l.passagens) + "\n";
    t += pista + "contadas " + std::to_string(l.contadas) + "\n";
    t += pista + "implausiveis " + std::to_string(l.implausiveis) + "\n";
    t += pista + "sequencia " + std::to_string(l.maiorSequencia);
    if (l.maiorSequencia > 0) t += " " + l.seqTvel + " " + l.seqTocup + " " + l.seqInicio;
    t += "\n";
    serie(t, p, "horas", l.hora);
    serie(t, p, "intervalos", l.intervalo, static_cast<size_t>(nIntervalos));
    serie(t, p, "categorias", l.cat);
    serie(t, p, "classes", l.classe);
    serie(t, p, "velocidades", l.barraVel);
    serie(t, p, "carros", l.comprCarro);
  }
  t += "fim\n";
  std::string erro;
  // Root may write where access() said no; a failure is still no reason to stop.
  return gravaInteiro(caminho(r.dia), t, &erro);
}

bool leDoLivro(const std::string &dia, const std::string &chave, ResumoDia *r) {
  FILE *f = std::fopen(caminho(dia).c_str(), "r");
  if (!f) return false;
  std::string conteudo;
  char buf[8192];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) conteudo.append(buf, n);
  const bool erro = std::ferror(f) != 0;
  std::fclose(f);
  if (erro) return false;

  std::istringstream in(conteudo);
  std::string linha, valor;
  ResumoDia s{};
  s.dia = dia;
  s.T = TimeAmostra;
  if (!std::getline(in, linha) || linha != CABECALHO) return false;
  if (!leValor(in, "chave ", &valor) || valor != chave) return false;
  if (!leValor(in, "dia ", &valor) || valor != dia) return false;
  if (!leNumero(in, "linhas ", &s.linhas)) return false;
  const size_t nIntervalos = periodoSuportado(s.T) ? static_cast<size_t>(24 * 60 / s.T) : 0;
  for (int p = 1; p <= nr_pistas && p <= MAX_PISTAS; ++p) {
    ResumoPista &l = s.pista[p - 1];
    const std::string pista = "pista " + std::to_string(p) + " ";
    if (!leNumero(in, pista + "passagens ", &l.passagens) ||
        !leNumero(in, pista + "contadas ", &l.contadas) ||
        !leNumero(in, pista + "implausiveis ", &l.implausiveis) ||
        !leValor(in, pista + "sequencia ", &valor))
      return false;
    std::istringstream seq(valor);
    if (!(seq >> l.maiorSequencia) || l.maiorSequencia < 0) return false;
    if (l.maiorSequencia > 0) {
      if (!(seq >> l.seqTvel >> l.seqTocup) || !std::getline(seq >> std::ws, l.seqInicio))
        return false;
    }
    if (!leSerie(in, p, "horas", l.hora) || !leSerie(in, p, "intervalos", l.intervalo, nIntervalos) ||
        !leSerie(in, p, "categorias", l.cat) || !leSerie(in, p, "classes", l.classe) ||
        !leSerie(in, p, "velocidades", l.barraVel) || !leSerie(in, p, "carros", l.comprCarro))
      return false;
  }
  if (!std::getline(in, linha) || linha != "fim" || std::getline(in, linha)) return false;
  *r = s;
  return true;
}
