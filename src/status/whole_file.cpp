// Shared: a file named on the command line, written whole or
// not at all, the way the program writes its records.
#include "status/whole_file.h"

#include "record/record.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

// path's directory, with its final "/", and its file name.
void divide(const std::string &path, std::string *dir, std::string *nome) {
  const size_t barra = path.rfind('/');
  *dir = barra == std::string::npos ? "./" : path.substr(0, barra + 1);
  *nome = barra == std::string::npos ? path : path.substr(barra + 1);
}

} // namespace

bool podeGravar(const std::string &path, std::string *erro) {
  std::string dir, nome;
  divide(path, &dir, &nome);
  if (nome.empty()) {
    *erro = path + ": falta o nome do arquivo";
    return false;
  }
  if (access(dir.c_str(), W_OK | X_OK) == 0) return true;
  *erro = "impossivel criar um arquivo em " + dir + ": " + std::strerror(errno);
  return false;
}

bool gravaInteiro(const std::string &path, const std::string &conteudo, std::string *erro) {
  std::string dir, nome;
  divide(path, &dir, &nome);
  if (nome.empty()) {
    *erro = path + ": falta o nome do arquivo";
    return false;
  }
  // Two runs at once (a timer's and a technician's) each write their own.
  const bool nomeProprio = true;
  ArquivoNovo a;
  if (!abreNovo(a, dir.c_str(), nome.c_str(), nomeProprio)) {
    *erro = std::string("falha ao ") + a.etapa + " um arquivo temporario em " + dir + ": " +
            std::strerror(a.erro);
    return false;
  }
  if (gravaNovo(a, conteudo.data(), conteudo.size()) && concluiNovo(a)) return true;
  *erro = std::string("falha ao ") + a.etapa + " " + a.temp + ": " + std::strerror(a.erro);
  return false;
}
