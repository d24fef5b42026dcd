// Text helper shared by the program and the status tool.
#include "cycle/text.h"

#include <cstdarg>
#include <cstdio>

std::string texto(const char *f, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, f);
  std::vsnprintf(buf, sizeof buf, f, ap);
  va_end(ap);
  return buf;
}
