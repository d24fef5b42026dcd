// Text helper shared by the program and the status tool.
#pragma once

#include <string>

// printf into a string, for problem texts; -Wformat checks every caller.
__attribute__((format(printf, 1, 2))) std::string texto(const char *f, ...);
