// Shared: a file named on the command line (a picture, the metrics) or a day
// of the book, written whole or not at all; and a file read whole.
#pragma once

#include <string>

struct ArquivoNovo;

// Writes a file: a temporary file beside it, synced, then renamed over it.
// False, with the step and the reason in *erro, when it failed (nothing is left
// behind).
bool gravaInteiro(const std::string &path, const std::string &conteudo, std::string *erro);
// The same in two steps, for a writer that checks first that it can write:
// creates the temporary file, then writes it and puts it in place.
bool abreInteiro(ArquivoNovo &a, const std::string &path, std::string *erro);
bool concluiInteiro(ArquivoNovo &a, const std::string &conteudo, std::string *erro);

// Appends the whole of a file to *conteudo. False when it cannot be opened or read.
bool leInteiro(const std::string &path, std::string *conteudo);
