#include "program.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {
std::string slurp(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}
} // namespace

int countOf(const std::string &text, const std::string &needle) {
  int n = 0;
  for (size_t p = text.find(needle); p != std::string::npos; p = text.find(needle, p + 1)) ++n;
  return n;
}

Run runProgram(const std::string &start, int speed, double maxSeconds,
               const std::string &stopWhen) {
  const std::string base = std::string(VKR_TEST_TMP) + "/run-" + std::to_string(getpid());
  const std::string outPath = base + ".out", errPath = base + ".err";
  std::string spec = "@" + start + " x" + std::to_string(speed);
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(VKR_CONS_DIR) != 0) _exit(126);
    int o = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(o, 1);
    dup2(e, 2);
    setenv("TZ", "UTC", 1);
    execlp("faketime", "faketime", "-f", spec.c_str(), VKR_PROGRAM, (char *)nullptr);
    _exit(127);
  }
  Run r;
  struct timespec t0, now;
  clock_gettime(CLOCK_MONOTONIC, &t0);
  int st = 0;
  for (;;) {
    pid_t w = waitpid(pid, &st, WNOHANG);
    if (w == pid) break;
    clock_gettime(CLOCK_MONOTONIC, &now);
    double el = (now.tv_sec - t0.tv_sec) + (now.tv_nsec - t0.tv_nsec) / 1e9;
    bool seen = !stopWhen.empty() && slurp(outPath).find(stopWhen) != std::string::npos;
    if (seen || el > maxSeconds) {
      kill(pid, SIGKILL);
      waitpid(pid, &st, 0);
      break;
    }
    usleep(20000);
  }
  r.exited = WIFEXITED(st);
  r.status = r.exited ? WEXITSTATUS(st) : -1;
  r.out = slurp(outPath);
  r.err = slurp(errPath);
  std::remove(outPath.c_str());
  std::remove(errPath.c_str());
  return r;
}
