// Reading: the day book's files, a folder per key under the book's place, holding the
// key in "chave" and one "AAAA-MM-DD.txt" a day, one fact a line under a
// versioned header and the key, written whole.
#include "status/book.h"

#include "clock/clock.h"
#include "cycle/text.h"
#include "status/dates.h"
#include "status/whole_file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const char *const CABECALHO = "viduzevazVKR-status livro do dia, versao 2";

const char *const ARQUIVO_CHAVE = "chave";

std::string caminho(const Livro &l, const std::string &dia) { return l.pasta + dia + ".txt"; }

// FNV-1a: a folder name that stays the same for the same key on every board.
std::string hashDe(const std::string &s) {
  uint64_t h = 14695981039346656037ULL;
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ULL;
  char b[20];
  std::snprintf(b, sizeof b, "%016llx", static_cast<unsigned long long>(h));
  return b;
}

// The book's place, opened without following a link: -1 when it is missing,
// is not a directory or is a link.
int abreLugar(const Livro &l) {
  std::string lugar = l.lugar;
  // A final "/" would make the open follow a link.
  while (lugar.size() > 1 && lugar.back() == '/') lugar.pop_back();
  return open(lugar.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// A key folder inside the place, never through a link: -1 otherwise.
int abrePasta(int lugar, const char *nome) {
  return openat(lugar, nome, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// The name of l's key folder in its place, without the final "/".
std::string nomeDaPasta(const Livro &l) {
  return l.pasta.substr(l.lugar.size(), l.pasta.size() - l.lugar.size() - 1);
}

// l's key folder, when it is one: -1 otherwise.
int abrePastaDe(const Livro &l) {
  const int lugar = abreLugar(l);
  if (lugar < 0) return -1;
  const int pasta = abrePasta(lugar, nomeDaPasta(l).c_str());
  close(lugar);
  return pasta;
}

// The modification time of a regular file nome in dir; -1 for anything else.
time_t mtimeEm(int dir, const char *nome) {
  struct stat st;
  if (fstatat(dir, nome, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) return -1;
  return st.st_mtime;
}

// A day's file is some tens of kB; the account that keeps the book cannot make
// another run read more than this.
constexpr size_t MAX_ARQUIVO_LIVRO = 1 << 20;

// A regular file nome in dir, read whole; a link, a FIFO, a device or a file
// beyond MAX_ARQUIVO_LIVRO is not read.
bool leArquivoEm(int dir, const char *nome, std::string *conteudo) {
  const int fd = openat(dir, nome, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  char buf[8192];
  while (ok) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    conteudo->append(buf, static_cast<size_t>(n));
    ok = conteudo->size() <= MAX_ARQUIVO_LIVRO;
  }
  close(fd);
  return ok;
}

// A day file's name, "AAAA-MM-DD.txt", or a temporary file a cut write left.
bool arquivoDoLivro(const char *n) {
  const size_t k = std::strlen(n);
  if (k > 4 && n[0] == '.' && std::strcmp(n + k - 4, ".tmp") == 0) return true;
  if (k != 14 || std::strcmp(n + 10, ".txt") != 0) return false;
  for (int i = 0; i < 10; ++i)
    if (i == 4 || i == 7 ? n[i] != '-' : (n[i] < '0' || n[i] > '9')) return false;
  return true;
}

// Removes the key folder nome of the place (its descriptor lugar): its day
// files and its key, then the folder when nothing else is in it. Only names
// are removed, so a link among them goes, never what it points to.
void removePasta(int lugar, const char *nome) {
  const int pasta = abrePasta(lugar, nome);
  if (pasta < 0) return;
  if (DIR *d = fdopendir(pasta)) {
    while (struct dirent *e = readdir(d))
      if (arquivoDoLivro(e->d_name) || std::strcmp(e->d_name, ARQUIVO_CHAVE) == 0)
        unlinkat(dirfd(d), e->d_name, 0);
    closedir(d);
  } else {
    close(pasta);
  }
  unlinkat(lugar, nome, AT_REMOVEDIR);
}

template <size_t N> void serie(std::string &t, int pista, const char *nome, const long long (&v)[N],
                               size_t n = N) {
  t += "pista " + std::to_string(pista) + " " + nome;
  for (size_t i = 0; i < n; ++i) t += " " + std::to_string(v[i]);
  t += "\n";
}

// The next line of t from *pos, without its '\n'. A last line without one is
// a file cut short.
bool proximaLinha(const std::string &t, size_t *pos, std::string_view *linha) {
  const size_t fim = t.find('\n', *pos);
  if (fim == std::string::npos) return false;
  *linha = std::string_view(t).substr(*pos, fim - *pos);
  *pos = fim + 1;
  return true;
}

// Takes prefixo off the front of *v.
bool tira(std::string_view *v, std::string_view prefixo) {
  if (v->substr(0, prefixo.size()) != prefixo) return false;
  v->remove_prefix(prefixo.size());
  return true;
}

// A count as the writer spells it: "0", or digits without a leading zero, no
// sign, within long long. Any other spelling would not come back the same.
bool numero(std::string_view v, long long *n) {
  if (v.empty() || (v.size() > 1 && v[0] == '0')) return false;
  long long x = 0;
  for (char c : v) {
    if (c < '0' || c > '9') return false;
    const int d = c - '0';
    if (x > (LLONG_MAX - d) / 10) return false;
    x = x * 10 + d;
  }
  *n = x;
  return true;
}

bool linhaNumero(const std::string &t, size_t *pos, const std::string &prefixo, long long *n) {
  std::string_view l;
  return proximaLinha(t, pos, &l) && tira(&l, prefixo) && numero(l, n);
}

// "pista P nome v1 v2 ..." with exactly n values into v.
template <size_t N> bool leSerie(const std::string &t, size_t *pos, int pista, const char *nome,
                                 long long (&v)[N], size_t n = N) {
  std::string_view l;
  if (!proximaLinha(t, pos, &l) || !tira(&l, "pista " + std::to_string(pista) + " " + nome))
    return false;
  for (size_t i = 0; i < n; ++i) {
    if (!tira(&l, " ")) return false;
    const size_t fim = std::min(l.find(' '), l.size());
    if (!numero(l.substr(0, fim), &v[i])) return false;
    l.remove_prefix(fim);
  }
  return l.empty();
}

// Text of a run's reading: printable, no space where the space separates it.
bool textoLimpo(std::string_view v, bool comEspaco) {
  if (v.empty() || v[0] == ' ') return false;
  for (char c : v)
    if (c < (comEspaco ? ' ' : '!') || c > '~') return false;
  return true;
}

// The text of *v before its first space; *v keeps what follows that space.
std::string_view corta(std::string_view *v) {
  const size_t e = std::min(v->find(' '), v->size());
  const std::string_view antes = v->substr(0, e);
  v->remove_prefix(std::min(e + 1, v->size()));
  return antes;
}

// "N", or "N TVEL TOCUP INICIO" when N > 0, as the writer puts a lane's longest run.
bool leSequencia(std::string_view v, ResumoPista *l) {
  const bool so = v.find(' ') == std::string_view::npos;
  if (!numero(corta(&v), &l->maiorSequencia)) return false;
  if (l->maiorSequencia == 0) return so;
  const std::string_view tvel = corta(&v), tocup = corta(&v);
  if (!textoLimpo(tvel, false) || !textoLimpo(tocup, false) || !textoLimpo(v, true)) return false;
  l->seqTvel = tvel;
  l->seqTocup = tocup;
  l->seqInicio = v;
  return true;
}

// The sum of v[0..n), when it stays within limite; counts are not negative.
bool somaAte(const long long *v, size_t n, long long limite, long long *soma) {
  long long s = 0;
  for (size_t i = 0; i < n; ++i) {
    if (v[i] > limite - s) return false;
    s += v[i];
  }
  *soma = s;
  return true;
}

bool somaIgual(const long long *v, size_t n, long long total) {
  long long s;
  return somaAte(v, n, total, &s) && s == total;
}

// The facts of one lane agree as the day reader makes them: each counted
// passage is in one hour, one interval (when the period tiles the day), one
// category and one speed bar, and in a run of at least one.
bool pistaCoerente(const ResumoPista &l, size_t nIntervalos) {
  long long s;
  return l.contadas <= l.passagens && l.implausiveis <= l.contadas &&
         l.maiorSequencia <= l.contadas && (l.maiorSequencia > 0) == (l.contadas > 0) &&
         somaIgual(l.hora, 24, l.contadas) &&
         (nIntervalos == 0 || somaIgual(l.intervalo, nIntervalos, l.contadas)) &&
         somaIgual(l.cat, MAX_CATEGORIAS, l.contadas) &&
         somaIgual(l.barraVel, N_BARRAS_VEL, l.contadas) &&
         somaAte(l.classe, N_CLASSES, l.contadas, &s) &&
         somaAte(l.comprCarro, N_COMPR_CARRO, l.contadas, &s);
}

} // namespace

Livro livroDe(const std::string &lugar, const Configuracao &c, const Limites &lim) {
  Livro l;
  l.lugar = lugar + (!lugar.empty() && lugar.back() == '/' ? "" : "/");
  l.chave = chaveDoLivro(c, lim);
  l.pasta = l.lugar + "chave-" + hashDe(l.chave) + "/";
  l.pistas = c.pistas;
  l.T = c.T;
  return l;
}

std::string chaveDoLivro(const Configuracao &c, const Limites &lim) {
  // The same value the day reader classifies with.
  const ParametrosContagem n = contagemDe(c);
  const int *f = n.fatores;
  std::string k = texto("pistas %d periodo %d eixos %d fatores %d %d %d %d %d %d %d distancias",
                        n.pistas, n.T, n.eixos, f[0], f[1], f[2], f[3], f[4], f[5], f[6]);
  for (int p = 0; p < n.pistas && p < MAX_PISTAS; ++p) k += " " + std::to_string(n.distancia[p]);
  k += " categorias";
  for (const Categoria &x : n.categorias)
    k += texto(" %d:%d:%d", x.compr_min, x.compr_max, x.eixos);
  return k + texto(" limites %d km/h %d cm", lim.velocidadeMax, lim.comprimentoMax);
}

std::string textoDoLivro(const ResumoDia &r, const std::string &chave, int pistas) {
  std::string t = std::string(CABECALHO) + "\nchave " + chave + "\ndia " + r.dia + "\nlinhas " +
                  std::to_string(r.linhas) + "\n";
  const int nIntervalos = periodoSuportado(r.T) ? 24 * 60 / r.T : 0;
  for (int p = 1; p <= pistas && p <= MAX_PISTAS; ++p) {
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
  return t + "fim\n";
}

bool analisaLivro(const std::string &texto, const std::string &dia, const std::string &chave,
                  int pistas, int T, ResumoDia *r) {
  size_t pos = 0;
  std::string_view linha;
  ResumoDia s{};
  s.dia = dia;
  s.T = T;
  if (!proximaLinha(texto, &pos, &linha) || linha != CABECALHO) return false;
  if (!proximaLinha(texto, &pos, &linha) || !tira(&linha, "chave ") || linha != chave) return false;
  if (!proximaLinha(texto, &pos, &linha) || !tira(&linha, "dia ") || linha != dia) return false;
  if (!linhaNumero(texto, &pos, "linhas ", &s.linhas)) return false;
  const size_t nIntervalos = periodoSuportado(T) ? static_cast<size_t>(24 * 60 / T) : 0;
  long long passagens = 0; // the lanes' so far: each is one of the day's rows
  for (int p = 1; p <= pistas && p <= MAX_PISTAS; ++p) {
    ResumoPista &l = s.pista[p - 1];
    const std::string pista = "pista " + std::to_string(p) + " ";
    if (!linhaNumero(texto, &pos, pista + "passagens ", &l.passagens) ||
        !linhaNumero(texto, &pos, pista + "contadas ", &l.contadas) ||
        !linhaNumero(texto, &pos, pista + "implausiveis ", &l.implausiveis) ||
        !proximaLinha(texto, &pos, &linha) || !tira(&linha, pista + "sequencia ") ||
        !leSequencia(linha, &l) || !leSerie(texto, &pos, p, "horas", l.hora) ||
        !leSerie(texto, &pos, p, "intervalos", l.intervalo, nIntervalos) ||
        !leSerie(texto, &pos, p, "categorias", l.cat) ||
        !leSerie(texto, &pos, p, "classes", l.classe) ||
        !leSerie(texto, &pos, p, "velocidades", l.barraVel) ||
        !leSerie(texto, &pos, p, "carros", l.comprCarro))
      return false;
    if (!pistaCoerente(l, nIntervalos) || l.passagens > s.linhas - passagens) return false;
    passagens += l.passagens;
  }
  if (!proximaLinha(texto, &pos, &linha) || linha != "fim" || pos != texto.size()) return false;
  *r = s;
  return true;
}

bool leDoLivro(const Livro &l, const std::string &dia, ResumoDia *r) {
  const int pasta = abrePastaDe(l);
  if (pasta < 0) return false;
  std::string conteudo;
  const bool lido = leArquivoEm(pasta, (dia + ".txt").c_str(), &conteudo);
  close(pasta);
  return lido && analisaLivro(conteudo, dia, l.chave, l.pistas, l.T, r);
}

bool livroGravavel(const Livro &l) {
  const int lugar = abreLugar(l);
  if (lugar < 0) return false;
  struct stat st;
  const bool ok = fstat(lugar, &st) == 0 && faccessat(lugar, ".", W_OK, AT_EACCESS) == 0;
  close(lugar);
  if (!ok) return false;
  // Another account that can write the place could put a link or a file of
  // its choosing where this run writes: its days are read, never written.
  const bool aberto = st.st_mode & (S_IWGRP | S_IWOTH);
  if (st.st_uid == geteuid() && !aberto) return true;
  // The compiled place, another account's alone, is the metrics service's
  // book, which that account keeps: a root run there has nothing to mend.
  // Anywhere else the refusal is said, once a run.
  auto semBarra = [](std::string x) {
    while (x.size() > 1 && x.back() == '/') x.pop_back();
    return x;
  };
  const bool doServico = !aberto && semBarra(l.lugar) == semBarra(VKR_BOOK_DIR);
  static std::string avisado;
  if (!doServico && avisado != l.lugar) {
    std::fprintf(stderr,
                 "viduzevazVKR-status: livro dos dias %s nao gravado: outra conta pode gravar "
                 "nele; os dias que faltam nele vem do banco de dados\n",
                 l.lugar.c_str());
    avisado = l.lugar;
  }
  return false;
}

bool guardaNoLivro(const Livro &l, const ResumoDia &r) {
  // Nothing to try where this user may not write: no message, no temporary file.
  if (!livroGravavel(l)) return false;
  const int lugar = abreLugar(l);
  if (lugar < 0) return false;
  const std::string nome = nomeDaPasta(l);
  if (mkdirat(lugar, nome.c_str(), 0755) != 0 && errno != EEXIST) {
    close(lugar);
    return false;
  }
  // An existing folder or key of that name that is a link is not the book's.
  const int pasta = abrePasta(lugar, nome.c_str());
  close(lugar);
  if (pasta < 0) return false;
  struct stat st;
  const bool temChave = fstatat(pasta, ARQUIVO_CHAVE, &st, AT_SYMLINK_NOFOLLOW) == 0;
  close(pasta);
  if (temChave && !S_ISREG(st.st_mode)) return false;
  // Written by its path: no other account can change the place, so the folder
  // is still the one just looked at.
  std::string erro;
  // The key in full beside its days, for a person looking at the place.
  if (!temChave && !gravaInteiro(l.pasta + ARQUIVO_CHAVE, l.chave + "\n", &erro)) return false;
  return gravaInteiro(caminho(l, r.dia), textoDoLivro(r, l.chave, l.pistas), &erro);
}

void cuidaDoLivro(const Livro &l, time_t agora) {
  const int lugar = abreLugar(l);
  if (lugar < 0) return;
  const int pasta = abrePasta(lugar, nomeDaPasta(l).c_str());
  const time_t uso = pasta < 0 ? -1 : mtimeEm(pasta, ARQUIVO_CHAVE);
  const struct timespec t[2] = {{agora, 0}, {agora, 0}};
  // Once a day is enough: the limit is counted in days.
  const bool cuida = uso >= 0 && !(uso <= agora && agora - uso < 86400) && livroGravavel(l) &&
                     utimensat(pasta, ARQUIVO_CHAVE, t, AT_SYMLINK_NOFOLLOW) == 0;
  if (pasta >= 0) close(pasta);
  DIR *d = cuida ? fdopendir(lugar) : nullptr;
  if (!d) {
    close(lugar);
    return;
  }
  const time_t limite = agora - static_cast<time_t>(DIAS_SEM_USO_LIVRO) * 86400;
  const std::string propria = nomeDaPasta(l);
  std::vector<std::string> velhas, soltos;
  while (struct dirent *e = readdir(d)) {
    const std::string nome = e->d_name;
    if (nome.compare(0, 6, "chave-") == 0 && nome != propria) {
      // A key folder that is a link is neither pruned nor followed.
      const int k = abrePasta(dirfd(d), e->d_name);
      if (k < 0) continue;
      const time_t m = mtimeEm(k, ARQUIVO_CHAVE);
      close(k);
      if (m >= 0 && m < limite) velhas.push_back(nome);
    } else if (arquivoDoLivro(e->d_name)) {
      // The days an earlier version kept in the place itself, never read again:
      // those unused as long as an unused key.
      const time_t m = mtimeEm(dirfd(d), e->d_name);
      if (m >= 0 && m < limite) soltos.push_back(nome);
    }
  }
  for (const std::string &n : velhas) removePasta(dirfd(d), n.c_str());
  for (const std::string &n : soltos) unlinkat(dirfd(d), n.c_str(), 0);
  closedir(d);
}
