// A file named on the command line, written whole or not at all.
#include "status/status_internal.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool gravaInteiro(const std::string &path, const std::string &conteudo, std::string *erro) {
  // Beside the file, so that the rename stays on one file system.
  std::string tmp = path + ".XXXXXX";
  const int fd = mkstemp(&tmp[0]);
  if (fd < 0) {
    *erro = "nao foi possivel criar " + tmp + ": " + std::strerror(errno);
    return false;
  }
  const char *etapa = nullptr;
  int causa = 0;
  auto falhou = [&](const char *e) {
    etapa = e;
    causa = errno;
  };
  // mkstemp gives 0600; the picture is for sharing: the usual mode under the umask.
  const mode_t mascara = umask(0);
  umask(mascara);
  if (fchmod(fd, 0666 & ~mascara) != 0) falhou("fchmod");
  size_t feito = 0;
  while (!etapa && feito < conteudo.size()) {
    const ssize_t n = write(fd, conteudo.data() + feito, conteudo.size() - feito);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) falhou("gravacao");
    else feito += static_cast<size_t>(n);
  }
  if (!etapa && fsync(fd) != 0) falhou("fsync");
  if (close(fd) != 0 && !etapa) falhou("close");
  if (!etapa && std::rename(tmp.c_str(), path.c_str()) != 0) falhou("rename");
  if (etapa) {
    *erro = std::string(etapa) + " de " + tmp + ": " + std::strerror(causa);
    unlink(tmp.c_str());
    return false;
  }
  return true;
}
