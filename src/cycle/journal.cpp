#include "cycle/journal.h"
#include "cycle/journal_internal.h"

#include <cerrno>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

enum Modo { INICIO, CONTEM };

// The kinds of line that every pass prints again: the configuration, and the
// problems that last as long as it does.
enum Chave {
  SEM_CHAVE = -1,
  CH_RECUSA,
  CH_PERIODO,
  CH_FAIXAS,
  CH_CATEGORIAS,
  CH_TEMPO,
  CH_FATORES,
  CH_FATORES_TITULO,
  CH_FATOR_1, // one per speed band, seven in all
  N_CHAVES = CH_FATOR_1 + 7,
};
static_assert(N_CHAVES <= JOURNAL_CHAVES, "room for every repeated kind of line");

struct Regra {
  const char *texto;
  Modo modo;
  int prioridade;
  int chave;
};

// First match wins; a line no rule matches is detail.
const Regra REGRAS[] = {
    // A picture left out of the list: its name, safe as it is, could still
    // hold any word below.
    {"Imagem fora da lista", INICIO, PRIO_WARNING, SEM_CHAVE},
    // Detail whose variable part (a picture's name, a statement) could hold
    // any word below.
    {"[", INICIO, PRIO_DEBUG, SEM_CHAVE},
    {"#", INICIO, PRIO_DEBUG, SEM_CHAVE},
    {"Query", INICIO, PRIO_DEBUG, SEM_CHAVE},
    // A refused configuration: every pass says it again until a restart.
    {"realizar consolidacoes", CONTEM, PRIO_ERR, CH_RECUSA},
    {"Impossivel ler configuracao dos fatores", INICIO, PRIO_WARNING, CH_FATORES},
    {"Erro", CONTEM, PRIO_ERR, SEM_CHAVE},
    {"ja existe!!!", CONTEM, PRIO_WARNING, SEM_CHAVE},
    {"ja registrada", CONTEM, PRIO_WARNING, SEM_CHAVE},
    {"Impossivel", INICIO, PRIO_ERR, SEM_CHAVE},
    {"Resultado nulo", INICIO, PRIO_ERR, SEM_CHAVE},
    {"Falha na consolidacao", INICIO, PRIO_ERR, SEM_CHAVE},
    {"Atencao!", INICIO, PRIO_WARNING, SEM_CHAVE},
    // Passages that leave the queue uncounted, like the late ones.
    {"Intervalo sem passagens validas", INICIO, PRIO_WARNING, SEM_CHAVE},
    {"NR Faixas/Pistas invalido", INICIO, PRIO_ERR, SEM_CHAVE},
    {"NR Faixas/Pistas acima", INICIO, PRIO_WARNING, SEM_CHAVE},
    // A record published: its file and the outcome.
    {"Preparando para gravar arquivo", INICIO, PRIO_INFO, SEM_CHAVE},
    {"Viduzevazcao OK", INICIO, PRIO_INFO, SEM_CHAVE},
    // A pass's configuration.
    {"Periodo das amostras", INICIO, PRIO_INFO, CH_PERIODO},
    {"Configuracao das faixas", INICIO, PRIO_INFO, CH_FAIXAS},
    {"Configuracao das categorias", INICIO, PRIO_INFO, CH_CATEGORIAS},
    {"Tempo da amostra =", INICIO, PRIO_INFO, CH_TEMPO},
    {"Configuracao dos fatores", INICIO, PRIO_INFO, CH_FATORES},
    {"Fatores (km/h)", INICIO, PRIO_INFO, CH_FATORES_TITULO},
    {"\t<40 ", INICIO, PRIO_INFO, CH_FATOR_1},
    {"\t>=40 ", INICIO, PRIO_INFO, CH_FATOR_1 + 1},
    {"\t>=60 ", INICIO, PRIO_INFO, CH_FATOR_1 + 2},
    {"\t>=80 ", INICIO, PRIO_INFO, CH_FATOR_1 + 3},
    {"\t>=100 ", INICIO, PRIO_INFO, CH_FATOR_1 + 4},
    {"\t>=120 ", INICIO, PRIO_INFO, CH_FATOR_1 + 5},
    {"\t>=140 ", INICIO, PRIO_INFO, CH_FATOR_1 + 6},
    // Start-up: the banner, and what the program starts with.
    {"*", INICIO, PRIO_INFO, SEM_CHAVE},
    {"Le configs", INICIO, PRIO_INFO, SEM_CHAVE},
    {"IDVK", INICIO, PRIO_INFO, SEM_CHAVE},
    {"NR Faixas/Pistas", INICIO, PRIO_INFO, SEM_CHAVE},
    {"Verificando presenca de cameras", INICIO, PRIO_INFO, SEM_CHAVE},
    {"Limpando erros", INICIO, PRIO_INFO, SEM_CHAVE},
};

// A PRIO_DEBUG no rule gave: such a line may go on explaining the one before it.
constexpr int SEM_REGRA = PRIO_DEBUG + 1;

bool casa(const Regra &r, const char *linha, size_t n) {
  const size_t t = std::strlen(r.texto);
  if (r.modo == INICIO) return n >= t && std::memcmp(linha, r.texto, t) == 0;
  for (size_t i = 0; i + t <= n; ++i)
    if (std::memcmp(linha + i, r.texto, t) == 0) return true;
  return false;
}

int regra(const char *linha, size_t n, int *chave) {
  *chave = SEM_CHAVE;
  for (const Regra &r : REGRAS) {
    if (!casa(r, linha, n)) continue;
    *chave = r.chave;
    return r.prioridade;
  }
  return SEM_REGRA;
}

bool vazia(const char *linha, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (linha[i] != ' ' && linha[i] != '\t') return false;
  return true;
}

// The priority of a complete line, with what the lines before it said.
int prioridade(Journal &j, const char *linha, size_t n, bool deErro) {
  if (deErro) return PRIO_ERR;
  int chave;
  int p = regra(linha, n, &chave);
  if (chave != SEM_CHAVE) {
    // Repeated unchanged, it is detail: logged when it starts or changes.
    char *ultimo = j.ultimo[chave];
    const size_t m = n < JOURNAL_CHAVE_MAX - 1 ? n : JOURNAL_CHAVE_MAX - 1;
    if (std::strlen(ultimo) == m && std::memcmp(ultimo, linha, m) == 0) return PRIO_DEBUG;
    std::memcpy(ultimo, linha, m);
    ultimo[m] = '\0';
    return p;
  }
  // A line of its own kind-less text right after an error or a warning goes
  // on explaining it.
  if (p == SEM_REGRA) p = j.anterior >= 0 && j.anterior < PRIO_INFO ? j.anterior : PRIO_DEBUG;
  return p;
}

void escreveTudo(int fd, const char *p, size_t n) {
  while (n > 0) {
    const ssize_t w = write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return; // the journal gone: nothing else to tell it
    p += w;
    n -= static_cast<size_t>(w);
  }
}

// Sends the open line with its priority and empties it. A line cut for its
// length (cortada) lends its priority to the rest of it.
void envia(Journal &j, bool cortada) {
  const size_t n = j.n;
  const int corte = j.prioridadeCorte;
  j.n = 0;
  j.prioridadeCorte = -1;
  if (corte < 0 && vazia(j.linha, n)) {
    j.anterior = -1;
    return;
  }
  if (n == 0) return; // the end of a line already sent in parts
  const int p = corte >= 0 ? corte : prioridade(j, j.linha, n, j.linhaDeErro);
  if (cortada) j.prioridadeCorte = p;
  j.anterior = p;
  char saida[JOURNAL_LINHA_MAX + 8];
  const int k = std::snprintf(saida, sizeof saida, "<%d>", p);
  std::memcpy(saida + k, j.linha, n);
  saida[static_cast<size_t>(k) + n] = '\n';
  escreveTudo(j.fd[j.linhaDeErro ? 1 : 0], saida, static_cast<size_t>(k) + n + 1);
}

ssize_t escreveCanal(void *cookie, const char *dados, size_t n) {
  Canal *c = static_cast<Canal *>(cookie);
  journalEscreve(*c->journal, dados, n, c->deErro);
  return static_cast<ssize_t>(n);
}

// The process' one assembler, when a standard stream is the journal's.
Journal g_journal;
bool g_ativo = false;

void fimDaSaida() { descarregaSaida(); }

} // namespace

bool ehJournal(const char *journalStream, const struct stat &st) {
  if (!journalStream) return false;
  uintmax_t dev, ino;
  int fim = 0;
  if (std::sscanf(journalStream, "%" SCNuMAX ":%" SCNuMAX "%n", &dev, &ino, &fim) != 2 ||
      journalStream[fim] != '\0' || journalStream[0] < '0' || journalStream[0] > '9')
    return false;
  return dev == static_cast<uintmax_t>(st.st_dev) && ino == static_cast<uintmax_t>(st.st_ino);
}

int prioridadeTexto(const char *linha, size_t n, int *chave) {
  const int p = regra(linha, n, chave);
  return p == SEM_REGRA ? PRIO_DEBUG : p;
}

void iniciaJournal(Journal &j, int fdSaida, int fdErro) {
  std::memset(&j, 0, sizeof j);
  j.fd[0] = fdSaida;
  j.fd[1] = fdErro;
  j.canal[0] = {&j, false};
  j.canal[1] = {&j, true};
  j.prioridadeCorte = -1;
  j.anterior = -1;
}

void journalEscreve(Journal &j, const char *dados, size_t n, bool deErro) {
  // Both streams reach the journal as one: a line of one is ended before the
  // other writes.
  if (j.n > 0 && j.linhaDeErro != deErro) journalFechaLinha(j);
  j.linhaDeErro = deErro;
  for (size_t i = 0; i < n; ++i) {
    if (dados[i] == '\n') {
      envia(j, false);
      continue;
    }
    if (j.n == sizeof j.linha) envia(j, true);
    j.linha[j.n++] = dados[i];
  }
}

void journalFechaLinha(Journal &j) {
  if (j.n > 0 || j.prioridadeCorte >= 0) envia(j, false);
}

FILE *abreCanal(Journal &j, bool deErro) {
  const cookie_io_functions_t funcoes = {nullptr, escreveCanal, nullptr, nullptr};
  FILE *f = fopencookie(&j.canal[deErro ? 1 : 0], "w", funcoes);
  // Unbuffered: the assembler holds the open line, and the order of the two
  // streams is the order of the calls.
  if (f) std::setvbuf(f, nullptr, _IONBF, 0);
  return f;
}

void iniciaSaida() {
  const char *js = std::getenv("JOURNAL_STREAM");
  if (!js) return;
  struct stat st;
  const bool saida = fstat(STDOUT_FILENO, &st) == 0 && ehJournal(js, st);
  const bool erro = fstat(STDERR_FILENO, &st) == 0 && ehJournal(js, st);
  if (!saida && !erro) return;
  iniciaJournal(g_journal, STDOUT_FILENO, STDERR_FILENO);
  if (saida) {
    std::fflush(stdout);
    if (FILE *f = abreCanal(g_journal, false)) stdout = f;
  }
  if (erro) {
    if (FILE *f = abreCanal(g_journal, true)) stderr = f;
  }
  g_ativo = true;
  // exit() from anywhere (a database failure, an empty table) ends the last line.
  std::atexit(fimDaSaida);
}

void descarregaSaida() {
  std::fflush(stdout);
  if (g_ativo) journalFechaLinha(g_journal);
}
