// Text helpers shared by the program and the status tool.
#include "cycle/text.h"

#include <cstdarg>
#include <cstdio>

// Text longer than 511 characters is cut there: vsnprintf never writes past the buffer and always
// terminates it.
std::string texto(const char *f, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, f);
  std::vsnprintf(buf, sizeof buf, f, ap);
  va_end(ap);
  return buf;
}

std::string textoSeguro(std::string_view s) {
  std::string t;
  t.reserve(s.size());
  for (const char ch : s) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == '\\') {
      t += "\\\\";
    } else if (c < ' ' || c > '~' || c == '|' || c == '"' || c == '\'' || c == '/') {
      // Four characters of \xHH plus the terminator; a tab (0x09) becomes \x09.
      char b[5];
      std::snprintf(b, sizeof b, "\\x%02x", c);
      t += b;
    } else {
      t += ch;
    }
  }
  return t;
}
