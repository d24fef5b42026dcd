// Runs the built program under faketime, as the board's service would start it.
#pragma once

#include <ctime>
#include <string>
#include <vector>
#include <sys/types.h>

struct Run {
  std::string out;   // standard output
  std::string err;   // standard error
  bool exited = false;
  int status = -1;   // exit status when exited
};

// Starts the program at the fake local time start ("2025-03-14 10:00:00", UTC)
// with its clock and sleeps sped up speed times, in the consolidation directory.
// Stops it with SIGKILL once its output contains stopWhen (when not empty) or
// after maxSeconds of real time.
Run runProgram(const std::string &start, int speed, double maxSeconds,
               const std::string &stopWhen = "");

// The program running in the background, for tests that stop it at a moment of
// their choosing. libfaketime is preloaded into the program itself (no wrapper
// process), so the process id is the program's and a kill reaches it.
class Program {
public:
  // Starts it like runProgram. With unbuffered, standard output is unbuffered
  // (stdbuf -o0): every message reaches the test the moment it is printed. env
  // holds "NAME=value" entries set for it alone; a LD_PRELOAD there comes
  // before libfaketime. With journal, standard error shares standard output's
  // pipe and JOURNAL_STREAM names it, as systemd starts a service that logs to
  // the journal: out() is what the journal gets, err() stays empty.
  Program(const std::string &start, int speed, bool unbuffered = false,
          const std::vector<std::string> &env = {}, bool journal = false);
  ~Program(); // kills it when still running
  Program(const Program &) = delete;
  Program &operator=(const Program &) = delete;

  // Waits until the output holds needle at least times times; false when the
  // program ended or maxSeconds of real time passed first.
  bool waitFor(const std::string &needle, double maxSeconds, int times = 1);
  // Waits for the program to end by itself; false when still running after maxSeconds.
  bool waitExit(double maxSeconds);
  // Waits until the program has stopped itself (SIGSTOP); false when it ended
  // or maxSeconds of real time passed first.
  bool waitStopped(double maxSeconds);
  // SIGKILL now (when still running), then collects it.
  void kill();

  bool running() const { return !done_; }
  pid_t pid() const { return pid_; }
  const std::string &out(); // standard output so far
  const std::string &err(); // standard error so far
  bool exited() const { return done_ && exited_; }
  int status() const { return status_; } // exit status when exited, else -1
  int signal() const { return signal_; } // terminating signal, else 0
  // Real seconds from the start to now, or to the end once it has ended.
  double seconds() const;
  // The latest board time the program can have read: start + seconds() × speed.
  // The program's own clock starts a little later, so it never read a later time.
  time_t fakeNow() const;

private:
  void pump(int waitMs);
  void collect(int st);

  pid_t pid_ = -1;
  int outFd_ = -1, errFd_ = -1;
  std::string out_, err_;
  time_t start_;
  int speed_;
  struct timespec t0_, t1_;
  bool done_ = false, exited_ = false;
  int status_ = -1, signal_ = 0;
  bool journal_ = false;
};

// Runs the built status tool with args, its clock frozen at the fake local time
// at ("2025-03-14 10:20:00", UTC), and waits for it. env holds "NAME=value"
// entries set for it alone. With user (the tests running as root), it runs as
// that account, without supplementary groups.
Run runStatusTool(const std::string &at, const std::vector<std::string> &args,
                  const std::vector<std::string> &env = {}, const char *user = nullptr);

// The write shim library (support/write_shim.cpp), to preload into the program.
const char *writeShimLibrary();

// Seconds since the epoch of a UTC timestamp text "2025-03-14 10:00:00", and back.
time_t utcSeconds(const std::string &stamp);
std::string utcStamp(time_t t);

// Occurrences of needle in text.
int countOf(const std::string &text, const std::string &needle);
