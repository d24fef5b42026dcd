/*
 * Starts the program under test and the status tool as child processes with libfaketime preloaded,
 * so they run on a board clock the test chooses. Program keeps a child running while the test
 * reads its output. The constructor forks with stdout and stderr piped, pump drains both pipes
 * without blocking and reaps the child, and collect records how it ended. waitFor, waitExit,
 * waitStopped, kill, out and err all go through pump or collect. runStatusTool instead runs the
 * tool to its end with output sent to files, and both paths report a sanitizer message or an
 * unexpected signal as a test failure.
 */
#include "program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <glob.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// libfaketime itself: the faketime command forks and waits for the program, so
// killing the command would leave the program running.
std::string fakeTimeLibrary() {
  // Searched once per test process and cached. The first path that any pattern matches wins, and
  // an empty string means none was found, which callers report but then carry on.
  static const std::string path = [] {
    const char *const patterns[] = {"/usr/lib/*/faketime/libfaketime.so.1",
                                    "/usr/lib/faketime/libfaketime.so.1",
                                    "/usr/local/lib/faketime/libfaketime.so.1"};
    for (const char *p : patterns) {
      glob_t g;
      if (glob(p, 0, nullptr, &g) == 0 && g.gl_pathc > 0) {
        std::string found = g.gl_pathv[0];
        globfree(&g);
        return found;
      }
      globfree(&g);
    }
    return std::string();
  }();
  return path;
}

// Negative nanosecond differences are absorbed by the whole-second part: from 1.9 s to 3.1 s gives
// 2 - 0.8 = 1.2.
double since(const struct timespec &a, const struct timespec &b) {
  return (b.tv_sec - a.tv_sec) + (b.tv_nsec - a.tv_nsec) / 1e9;
}

struct timespec monotonicNow() {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t;
}

// Keeps what the environment already holds, such as another preloaded library: "a" plus "b" with
// ":" gives "a:b", and an unset or empty variable becomes just the value.
void appendEnv(const char *name, const std::string &value, const char *sep) {
  const char *old = getenv(name);
  std::string v = old && *old ? std::string(old) + sep + value : value;
  setenv(name, v.c_str(), 1);
}

} // namespace

// timegm reads the stamp as UTC whatever TZ is; text that does not match the format gives -1.
time_t utcSeconds(const std::string &stamp) {
  struct tm t = {};
  if (!strptime(stamp.c_str(), "%Y-%m-%d %H:%M:%S", &t)) return -1;
  return timegm(&t);
}

std::string utcStamp(time_t t) {
  struct tm tm;
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

// Matches may overlap, since the search resumes one past each hit: "aa" occurs twice in "aaa".
int countOf(const std::string &text, const std::string &needle) {
  int n = 0;
  for (size_t p = text.find(needle); p != std::string::npos; p = text.find(needle, p + 1)) ++n;
  return n;
}

const char *writeShimLibrary() { return VKR_WRITE_SHIM; }

Program::Program(const std::string &start, int speed, bool unbuffered,
                 const std::vector<std::string> &env, bool journal)
    : start_(utcSeconds(start)), speed_(speed), journal_(journal) {
  const std::string lib = fakeTimeLibrary();
  if (lib.empty()) ADD_FAILURE() << "libfaketime not found";
  int outPipe[2], errPipe[2];
  // O_CLOEXEC keeps the pipe ends out of the exec'd program; dup2 onto 1 and 2 makes copies
  // without the flag, so only stdout and stderr reach it.
  if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    done_ = true;
    return;
  }
  // Room for a long backlog's progress while the test is busy elsewhere.
  fcntl(outPipe[1], F_SETPIPE_SZ, 1 << 20);
  // libfaketime's spec: the clock starts at the given time and then runs speed times as fast as
  // the real one.
  const std::string spec = "@" + start + " x" + std::to_string(speed);
  struct stat st;
  // In journal mode stderr shares the stdout pipe, and JOURNAL_STREAM names that pipe's device and
  // inode, which is how systemd tells a service that its output goes to the journal.
  const std::string stream = journal && fstat(outPipe[1], &st) == 0
                                 ? std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino)
                                 : "";
  // Taken before the fork, so seconds() and fakeNow() count from just before the child starts.
  t0_ = monotonicNow();
  pid_ = fork();
  if (pid_ == 0) {
    if (chdir(VKR_CONS_DIR) != 0) _exit(126);
    dup2(outPipe[1], 1);
    dup2(journal ? outPipe[1] : errPipe[1], 2);
    if (journal) setenv("JOURNAL_STREAM", stream.c_str(), 1);
    setenv("TZ", "UTC", 1);
    setenv("FAKETIME", spec.c_str(), 1);
    for (const std::string &e : env) {
      const size_t eq = e.find('=');
      setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
    }
    appendEnv("LD_PRELOAD", lib, ":");
    // A sanitized build must accept libfaketime ahead of its runtime.
    appendEnv("ASAN_OPTIONS", "verify_asan_link_order=0", ":");
    if (unbuffered)
      execlp("stdbuf", "stdbuf", "-o0", VKR_PROGRAM, (char *)nullptr);
    else
      execl(VKR_PROGRAM, VKR_PROGRAM, (char *)nullptr);
    _exit(127);
  }
  // Closing the write ends leaves the child as the only writer, so reads see end of file once it
  // is gone.
  close(outPipe[1]);
  close(errPipe[1]);
  outFd_ = outPipe[0];
  errFd_ = errPipe[0];
  // Non-blocking, so pump can read each pipe until it is empty without stalling the test.
  fcntl(outFd_, F_SETFL, O_NONBLOCK);
  fcntl(errFd_, F_SETFL, O_NONBLOCK);
  if (pid_ < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    done_ = true;
  }
}

Program::~Program() {
  kill();
  if (outFd_ >= 0) close(outFd_);
  if (errFd_ >= 0) close(errFd_);
}

// Waits at most waitMs for output, reads each pipe dry, then reaps without blocking. Once done_ is
// set, waitpid is not called again.
void Program::pump(int waitMs) {
  struct pollfd fds[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
  if (poll(fds, 2, waitMs) > 0) {
    char buf[65536];
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0) continue;
      ssize_t n;
      while ((n = read(fds[i].fd, buf, sizeof buf)) > 0) (i ? err_ : out_).append(buf, n);
    }
  }
  if (!done_) {
    int st;
    if (waitpid(pid_, &st, WNOHANG) == pid_) collect(st);
  }
}

void Program::collect(int st) {
  t1_ = monotonicNow();
  done_ = true;
  exited_ = WIFEXITED(st);
  status_ = exited_ ? WEXITSTATUS(st) : -1;
  signal_ = WIFSIGNALED(st) ? WTERMSIG(st) : 0;
  // What is left in the pipes, now that no one writes to them any more.
  char buf[65536];
  ssize_t n;
  while ((n = read(outFd_, buf, sizeof buf)) > 0) out_.append(buf, n);
  while ((n = read(errFd_, buf, sizeof buf)) > 0) err_.append(buf, n);
  // The report is searched for wherever stderr went, which is the shared pipe in journal mode.
  // SIGKILL is exempt because kill() sends it itself.
  const std::string &err = journal_ ? out_ : err_;
  if (err.find("Sanitizer") != std::string::npos || err.find("runtime error:") != std::string::npos)
    ADD_FAILURE() << "the program's sanitizer report:\n" << err;
  if (signal_ && signal_ != SIGKILL)
    ADD_FAILURE() << "the program ended on signal " << signal_ << "\n" << err;
}

// Counts hits over all stdout gathered so far, earlier output included, and returns true at the
// times-th hit. It gives up on timeout, or once the child has ended and its last output was
// searched.
bool Program::waitFor(const std::string &needle, double maxSeconds, int times) {
  const struct timespec t0 = monotonicNow();
  size_t from = 0;
  int seen = 0;
  for (;;) {
    // Only the new output is searched; a needle may straddle two reads.
    for (size_t p = out_.find(needle, from); p != std::string::npos;
         p = out_.find(needle, p + 1)) {
      ++seen;
      from = p + 1;
      if (seen >= times) return true;
    }
    // Avoids recounting old text but starts far enough back to catch a needle split across reads:
    // with a 2-byte needle and 10 bytes read, it resumes at index 9.
    if (out_.size() >= needle.size()) from = std::max(from, out_.size() - needle.size() + 1);
    if (done_ || since(t0, monotonicNow()) > maxSeconds) return false;
    pump(5);
  }
}

bool Program::waitExit(double maxSeconds) {
  const struct timespec t0 = monotonicNow();
  while (!done_) {
    if (since(t0, monotonicNow()) > maxSeconds) return false;
    pump(10);
  }
  return true;
}

// WUNTRACED lets a stop, such as from SIGSTOP, be seen. If the child ended instead, it is
// collected and the result is false.
bool Program::waitStopped(double maxSeconds) {
  const struct timespec t0 = monotonicNow();
  while (!done_) {
    int st;
    if (waitpid(pid_, &st, WNOHANG | WUNTRACED) == pid_) {
      if (WIFSTOPPED(st)) return true;
      collect(st);
      return false;
    }
    if (since(t0, monotonicNow()) > maxSeconds) return false;
    pump(10);
  }
  return false;
}

// Does nothing once the child is collected. The wait repeats on EINTR so collect always gets the
// final status.
void Program::kill() {
  if (done_) return;
  ::kill(pid_, SIGKILL);
  int st;
  while (waitpid(pid_, &st, 0) < 0 && errno == EINTR) {
  }
  collect(st);
}

const std::string &Program::out() {
  if (!done_) pump(0);
  return out_;
}

const std::string &Program::err() {
  if (!done_) pump(0);
  return err_;
}

double Program::seconds() const { return since(t0_, done_ ? t1_ : monotonicNow()); }

// Board time from real time elapsed times the speed: started at 12:00:00 at speed 60, 2.5 s later
// gives 12:02:31.
time_t Program::fakeNow() const {
  return start_ + static_cast<time_t>(seconds() * speed_) + 1;
}

// With an empty stopWhen, this waits for the program to exit. Either way it is killed afterwards,
// which does nothing if it already ended.
Run runProgram(const std::string &start, int speed, double maxSeconds,
               const std::string &stopWhen) {
  Program p(start, speed);
  if (stopWhen.empty())
    p.waitExit(maxSeconds);
  else
    p.waitFor(stopWhen, maxSeconds);
  p.kill();
  Run r;
  r.out = p.out();
  r.err = p.err();
  r.exited = p.exited();
  r.status = p.status();
  return r;
}

Run runStatusTool(const std::string &at, const std::vector<std::string> &args,
                  const std::vector<std::string> &env, const char *user) {
  Run r;
  const std::string lib = fakeTimeLibrary();
  if (lib.empty()) ADD_FAILURE() << "libfaketime not found";
  // Files, not pipes: the report may outgrow a pipe while the test waits.
  const std::string base = std::string(VKR_TEST_TMP) + "/status-" + std::to_string(getpid());
  const std::string outPath = base + ".out", errPath = base + ".err";
  pid_t pid = fork();
  if (pid == 0) {
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0) _exit(126);
    dup2(out, 1);
    dup2(err, 2);
    setenv("TZ", "UTC", 1);
    setenv("FAKETIME", at.c_str(), 1);
    // File times as written: the tests set them in board time themselves.
    setenv("NO_FAKE_STAT", "1", 1);
    appendEnv("LD_PRELOAD", lib, ":");
    appendEnv("ASAN_OPTIONS", "verify_asan_link_order=0", ":");
    // putenv keeps the pointer it is given, so each string is copied to memory that lasts until
    // exec.
    for (const std::string &e : env) putenv(strdup(e.c_str()));
    if (user) {
      const struct passwd *pw = getpwnam(user);
      // Groups and gid are dropped before uid, since after setuid the child could no longer change
      // them; any failure ends the child with 126.
      if (!pw || setgroups(0, nullptr) != 0 || setgid(pw->pw_gid) != 0 || setuid(pw->pw_uid) != 0)
        _exit(126);
    }
    std::vector<char *> argv{const_cast<char *>(VKR_STATUS_PROGRAM)};
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execv(VKR_STATUS_PROGRAM, argv.data());
    _exit(127);
  }
  int st = 0;
  while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
  }
  r.exited = WIFEXITED(st);
  r.status = r.exited ? WEXITSTATUS(st) : -1;
  auto slurp = [](const std::string &path) {
    std::string s;
    if (FILE *f = std::fopen(path.c_str(), "rb")) {
      char buf[65536];
      size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
      std::fclose(f);
    }
    std::remove(path.c_str());
    return s;
  };
  r.out = slurp(outPath);
  r.err = slurp(errPath);
  if (r.err.find("Sanitizer") != std::string::npos || r.err.find("runtime error:") != std::string::npos)
    ADD_FAILURE() << "the status tool's sanitizer report:\n" << r.err;
  // Unlike Program, any signal counts as a failure, since nothing here kills the tool.
  if (!r.exited) ADD_FAILURE() << "the status tool ended on a signal\n" << r.err;
  return r;
}
