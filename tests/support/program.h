// Runs the built program under faketime, as the board's service would start it.
#pragma once

#include <string>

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

// Occurrences of needle in text.
int countOf(const std::string &text, const std::string &needle);
