// write() as a full disk or a kill would leave it, for files under one
// directory. Linked into a test executable it is armed with vkrShimFull();
// preloaded into the program (LD_PRELOAD) it is armed by its environment:
//   VKR_SHIM_DIR        the directory (with its final "/") whose files it acts on;
//   VKR_SHIM_FULL_WHILE the disk is full while this path exists;
//   VKR_SHIM_STOP       set: the first write there writes half, then the
//                       process stops itself (SIGSTOP) for the test to kill.
// Every other write goes straight to the system.
#include "write_shim.h"

#include <dlfcn.h>
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {

struct Shim {
  bool read;
  const char *dir;
  long freeBytes; // bytes the full disk still takes; -1: not full
  const char *fullWhile;
  bool stop;
} g = {false, nullptr, -1, nullptr, false};

void fromEnvironment() {
  if (g.read) return;
  g.read = true;
  g.dir = getenv("VKR_SHIM_DIR");
  g.fullWhile = getenv("VKR_SHIM_FULL_WHILE");
  g.stop = getenv("VKR_SHIM_STOP") != nullptr;
}

bool under(int fd) {
  if (fd <= 2 || !g.dir || !*g.dir) return false;
  char link[64], path[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, path, sizeof path - 1);
  if (n <= 0) return false;
  path[n] = 0;
  return strncmp(path, g.dir, strlen(g.dir)) == 0;
}

} // namespace

extern "C" void vkrShimFull(const char *dir, long freeBytes) {
  g.read = true;
  g.dir = dir;
  g.freeBytes = freeBytes;
}

extern "C" void vkrShimOff() { g.dir = nullptr; }

extern "C" ssize_t write(int fd, const void *buf, size_t count) {
  using Write = ssize_t (*)(int, const void *, size_t);
  static Write real = reinterpret_cast<Write>(dlsym(RTLD_NEXT, "write"));
  fromEnvironment();
  if (count == 0 || !under(fd)) return real(fd, buf, count);
  if (g.stop) {
    g.stop = false;
    const ssize_t n = real(fd, buf, count > 1 ? count / 2 : count);
    raise(SIGSTOP);
    return n;
  }
  long left = g.freeBytes;
  if (g.fullWhile) left = access(g.fullWhile, F_OK) == 0 ? 0 : -1;
  if (left < 0) return real(fd, buf, count);
  if (left == 0) {
    errno = ENOSPC;
    return -1;
  }
  const ssize_t n = real(fd, buf, count < static_cast<size_t>(left) ? count : static_cast<size_t>(left));
  if (n > 0 && !g.fullWhile) g.freeBytes -= n;
  return n;
}
