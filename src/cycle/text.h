// Text helpers shared by the program and the status tool.
#pragma once

#include <string>
#include <string_view>

// printf into a string, for problem texts; -Wformat checks every caller.
__attribute__((format(printf, 1, 2))) std::string texto(const char *f, ...);

// Database text made safe for a line others read (the console, a check's
// line, a report): each byte outside printable ASCII, each quote, "|" and "/"
// as \xHH, and a backslash as \\, so that it can neither end the line, nor
// forge a field, a label or a path.
std::string textoSeguro(std::string_view s);
