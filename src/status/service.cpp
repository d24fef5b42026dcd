// Reading: whether the program runs. Under systemd its unit says so: the unit hides the
// program's process from other users (ProtectProc=invisible), so /proc proves
// nothing there. Without systemd, or with the program not installed as a unit,
// a process of the program installed beside this tool.
#include "status/service.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char *const UNIDADE = "viduzevazVKR.service";
const char *const PROGRAMA = "viduzevazVKR";

// The output of a command run without a shell, or false when it could not run.
bool saidaDe(const char *const argv[], std::string *saida) {
  int p[2];
  if (pipe(p) != 0) return false;
  const pid_t pid = fork();
  if (pid < 0) {
    close(p[0]);
    close(p[1]);
    return false;
  }
  if (pid == 0) {
    dup2(p[1], 1);
    const int nulo = open("/dev/null", O_RDWR);
    if (nulo >= 0) {
      dup2(nulo, 0);
      dup2(nulo, 2);
    }
    close(p[0]);
    close(p[1]);
    execvp(argv[0], const_cast<char *const *>(argv));
    _exit(127);
  }
  close(p[1]);
  char buf[512];
  ssize_t n;
  while ((n = read(p[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
    if (n > 0) saida->append(buf, static_cast<size_t>(n));
  close(p[0]);
  int st;
  while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(st) && WEXITSTATUS(st) != 127;
}

std::string propriedade(const std::string &texto, const char *nome) {
  const std::string chave = std::string(nome) + "=";
  size_t p = texto.compare(0, chave.size(), chave) == 0 ? 0 : texto.find("\n" + chave);
  if (p == std::string::npos) return "";
  if (p) ++p;
  p += chave.size();
  return texto.substr(p, texto.find('\n', p) - p);
}

// The program this tool belongs to: the one beside it.
std::string programaVizinho() {
  char eu[4096];
  const ssize_t n = readlink("/proc/self/exe", eu, sizeof eu - 1);
  if (n <= 0) return "";
  eu[n] = '\0';
  std::string s = eu;
  const size_t barra = s.rfind('/');
  return barra == std::string::npos ? "" : s.substr(0, barra + 1) + PROGRAMA;
}

// A process of the program: its name, and, where this user may see it, its
// executable (a replaced one reads "... (deleted)").
long processo() {
  const std::string vizinho = programaVizinho();
  DIR *d = opendir("/proc");
  if (!d) return 0;
  long achado = 0;
  while (struct dirent *e = readdir(d)) {
    char *fim;
    const long pid = std::strtol(e->d_name, &fim, 10);
    if (*fim || pid <= 0) continue;
    char caminho[64], nome[32] = "";
    std::snprintf(caminho, sizeof caminho, "/proc/%ld/comm", pid);
    if (FILE *c = std::fopen(caminho, "r")) {
      if (!std::fgets(nome, sizeof nome, c)) nome[0] = '\0';
      std::fclose(c);
    }
    nome[std::strcspn(nome, "\n")] = '\0';
    if (std::strcmp(nome, PROGRAMA) != 0) continue;
    std::snprintf(caminho, sizeof caminho, "/proc/%ld/exe", pid);
    char exe[4096];
    const ssize_t n = readlink(caminho, exe, sizeof exe - 1);
    if (n > 0 && !vizinho.empty()) {
      exe[n] = '\0';
      std::string x = exe;
      const std::string apagado = " (deleted)";
      if (x.size() > apagado.size() && x.compare(x.size() - apagado.size(), apagado.size(), apagado) == 0)
        x.resize(x.size() - apagado.size());
      if (x != vizinho) continue;
    }
    achado = pid;
    break;
  }
  closedir(d);
  return achado;
}

} // namespace

void leExecucao(Fatos &f) {
  if (access("/run/systemd/system", F_OK) == 0) {
    const char *const argv[] = {"systemctl",  "show",     "--property=LoadState",
                                "--property=ActiveState", "--property=SubState",
                                UNIDADE,      nullptr};
    std::string s;
    if (saidaDe(argv, &s)) {
      const std::string carga = propriedade(s, "LoadState");
      const std::string estado = propriedade(s, "ActiveState");
      if (carga == "loaded" && !estado.empty()) {
        f.programa = estado == "active" || estado == "reloading";
        f.programaComo = std::string("servico ") + UNIDADE + " " + estado + " (" +
                         propriedade(s, "SubState") + ")";
        return;
      }
    }
  }
  const long pid = processo();
  f.programa = pid > 0;
  f.programaComo = pid > 0 ? "processo " + std::to_string(pid)
                           : std::string("nenhum processo ") + PROGRAMA;
}
