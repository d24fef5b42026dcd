// Reading: the helpers of the tool's statements, and the index they name.
#include "status/query.h"

#include <cstdlib>
#include <strings.h>

long long numeroDaColuna(MYSQL_ROW row, int i) { return row[i] ? std::atoll(row[i]) : 0; }

std::string textoDaColuna(MYSQL_ROW row, int i) { return row[i] ? row[i] : ""; }

std::string indiceConsolDatahora() {
  std::string nome, primeira, achado;
  consulta("select index_name, seq_in_index, column_name from information_schema.statistics "
           "where table_schema = database() and table_name = 'passagens' and seq_in_index <= 2 "
           "order by index_name, seq_in_index",
           [&](MYSQL_ROW r) {
             const std::string indice = textoDaColuna(r, 0), coluna = textoDaColuna(r, 2);
             if (numeroDaColuna(r, 1) == 1) {
               nome = indice;
               primeira = coluna;
             } else if (achado.empty() && indice == nome &&
                        strcasecmp(primeira.c_str(), "consol") == 0 &&
                        strcasecmp(coluna.c_str(), "DATAHORA") == 0) {
               achado = indice;
             }
           });
  return achado;
}

std::string passagensComIndice(const std::string &indice) {
  if (indice.empty()) return "passagens";
  std::string nome;
  for (char c : indice) nome += c == '`' ? std::string("``") : std::string(1, c);
  return "passagens force index (`" + nome + "`)";
}
