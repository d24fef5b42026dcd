// Shared: a file named on the command line, written whole or
// not at all, the way the program writes its records.
#include "status/whole_file.h"

#include "record/record.h"

#include <cstdio>
#include <cstring>

bool abreInteiro(ArquivoNovo &a, const std::string &path, std::string *erro) {
  const size_t barra = path.rfind('/');
  const std::string dir = barra == std::string::npos ? "./" : path.substr(0, barra + 1);
  const std::string nome = barra == std::string::npos ? path : path.substr(barra + 1);
  if (nome.empty()) {
    *erro = path + ": falta o nome do arquivo";
    return false;
  }
  // Two runs at once (a timer's and a technician's) each write their own.
  const bool nomeProprio = true;
  if (abreNovo(a, dir.c_str(), nome.c_str(), nomeProprio)) return true;
  *erro = std::string("falha ao ") + a.etapa + " um arquivo temporario em " + dir + ": " +
          std::strerror(a.erro);
  return false;
}

bool concluiInteiro(ArquivoNovo &a, const std::string &conteudo, std::string *erro) {
  if (gravaNovo(a, conteudo.data(), conteudo.size()) && concluiNovo(a)) return true;
  *erro = std::string("falha ao ") + a.etapa + " " + a.temp + ": " + std::strerror(a.erro);
  return false;
}

bool gravaInteiro(const std::string &path, const std::string &conteudo, std::string *erro) {
  ArquivoNovo a;
  return abreInteiro(a, path, erro) && concluiInteiro(a, conteudo, erro);
}

bool leInteiro(const std::string &path, std::string *conteudo) {
  FILE *f = std::fopen(path.c_str(), "r");
  if (!f) return false;
  char buf[8192];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) conteudo->append(buf, n);
  const bool erro = std::ferror(f) != 0;
  std::fclose(f);
  return !erro;
}
