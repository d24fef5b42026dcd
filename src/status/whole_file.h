// Shared: a file named on the command line (a picture, the metrics) or a day
// of the book, written whole or not at all.
#pragma once

#include <string>

// Writes a file: a temporary file beside it, synced, then renamed over it.
// False, with the step and the reason in *erro, when it failed (nothing is left
// behind).
bool gravaInteiro(const std::string &path, const std::string &conteudo, std::string *erro);
// Whether this user may write a file at path, for a writer that checks before
// it reads anything: nothing is created. False with the reason in *erro.
bool podeGravar(const std::string &path, std::string *erro);
