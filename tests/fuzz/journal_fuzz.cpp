// The journal's line assembler on any writes to either stream, a message's
// end at any point: every line it sends is "<N>text\n" with a priority the
// journal knows, standard error's at err, and no text but blank lines is lost.
#include "cycle/journal_internal.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

[[noreturn]] void falha(const char *porque, const std::string &detalhe) {
  std::fprintf(stderr, "%s\n%s\n", porque, detalhe.c_str());
  std::abort();
}

// The two pipes the assembler writes into; their read ends do not block.
struct Saida {
  int fd[2];
  std::string lido;
};
Saida g_saida[2];

bool abre() {
  for (Saida &s : g_saida) {
    if (pipe2(s.fd, O_CLOEXEC) != 0) return false;
    fcntl(s.fd[0], F_SETFL, O_NONBLOCK);
    // Room to spare for what one step sends before it is drained.
    fcntl(s.fd[1], F_SETPIPE_SZ, 1 << 20);
  }
  return true;
}

void drena() {
  char b[65536];
  for (Saida &s : g_saida) {
    ssize_t n;
    while ((n = read(s.fd[0], b, sizeof b)) > 0) s.lido.append(b, static_cast<size_t>(n));
  }
}

// The bytes that no blank line can hold.
std::string visiveis(const std::string &t) {
  std::string v;
  for (char c : t)
    if (c != ' ' && c != '\t' && c != '\n') v += c;
  return v;
}

// Checks one stream's lines; returns the text they carry.
std::string confere(const std::string &enviado, bool deErro) {
  std::string texto;
  size_t p = 0;
  while (p < enviado.size()) {
    const size_t fim = enviado.find('\n', p);
    if (fim == std::string::npos) falha("linha sem fim", enviado.substr(p));
    const std::string linha = enviado.substr(p, fim - p);
    p = fim + 1;
    if (linha.size() < 4 || linha[0] != '<' || linha[2] != '>' ||
        !std::strchr("3467", linha[1]) || linha[1] == '\0')
      falha("linha sem prioridade", linha);
    if (deErro && linha[1] != '3') falha("erro padrao fora de err", linha);
    if (linha.size() - 3 > JOURNAL_LINHA_MAX) falha("linha maior que o maximo", linha);
    texto += linha.substr(3);
  }
  return texto;
}

} // namespace

// Inputs run and checked: the corpus replay counts them.
extern "C" {
long entradasAceitas = 0;
}

// The input is a script of steps. A step's first byte c: c % 4 == 0 ends the
// message; 1 and 2 write the next c / 4 bytes (63: all the rest) to standard
// output and standard error; 3 writes a run of one byte (the next) as long as
// the two after it say, up to 8191, to reach the line's maximum.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t n) {
  // A step then sends less than a pipe holds, even where it cannot be enlarged.
  if (n > 1 << 14) return 0;
  ++entradasAceitas;
  static const bool aberto = abre();
  if (!aberto) falha("pipe", std::strerror(errno));
  static Journal j;
  iniciaJournal(j, g_saida[0].fd[1], g_saida[1].fd[1]);
  for (Saida &s : g_saida) s.lido.clear();
  std::string escrito[2];
  size_t i = 0;
  while (i < n) {
    const uint8_t c = dados[i++];
    std::string bloco;
    bool deErro = false;
    switch (c % 4) {
    case 0:
      journalFechaLinha(j);
      break;
    case 1:
    case 2: {
      const size_t k = c / 4 == 63 ? n - i : std::min<size_t>(c / 4, n - i);
      bloco.assign(reinterpret_cast<const char *>(dados + i), k);
      i += k;
      deErro = c % 4 == 2;
      break;
    }
    default:
      if (n - i < 3) {
        i = n;
        break;
      }
      bloco.assign((static_cast<size_t>(dados[i + 1]) << 8 | dados[i + 2]) & 0x1fff,
                   static_cast<char>(dados[i]));
      i += 3;
    }
    if (!bloco.empty()) {
      journalEscreve(j, bloco.data(), bloco.size(), deErro);
      escrito[deErro] += bloco;
    }
    drena();
    // More only repeats what a few long lines already showed, slower.
    if (escrito[0].size() + escrito[1].size() > 3 * JOURNAL_LINHA_MAX) break;
  }
  journalFechaLinha(j);
  drena();
  for (int e = 0; e < 2; ++e) {
    const std::string texto = confere(g_saida[e].lido, e == 1);
    if (visiveis(texto) != visiveis(escrito[e]))
      falha(e ? "texto do erro padrao perdido ou mudado" : "texto da saida perdido ou mudado",
            escrito[e]);
  }
  return 0;
}
