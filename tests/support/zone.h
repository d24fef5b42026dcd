// A POSIX time-zone rule set for one test case, and the old zone put back,
// so that tests of local days need no time-zone data.
#pragma once

#include <cstdlib>
#include <ctime>
#include <string>

struct Zona {
  std::string antes;
  bool tinha;
  explicit Zona(const char *tz) {
    const char *a = std::getenv("TZ");
    tinha = a != nullptr;
    if (a) antes = a;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~Zona() {
    if (tinha) setenv("TZ", antes.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
};
