// Reading: the helpers of the tool's statements, and the index they name.
#include "status/query.h"

#include <cstdlib>
#include <strings.h>

long long numeroDaColuna(MYSQL_ROW row, int i) { return row[i] ? std::atoll(row[i]) : 0; }

std::string textoDaColuna(MYSQL_ROW row, int i) { return row[i] ? row[i] : ""; }

// An index matches when its rows 1 to n name the wanted columns in order, compared without case;
// the first such index in name order wins.
std::string indiceDasColunas(const char *tabela, const std::vector<const char *> &colunas) {
  // Each index's first columns in order; the first index whose leading columns
  // are those asked for, compared without case.
  std::string nome, achado;
  bool igual = false;
  // Only the first n columns of each index are fetched, in index then column order, so each
  // index's rows arrive together.
  consulta((std::string("select index_name, seq_in_index, column_name from "
                        "information_schema.statistics where table_schema = database() and "
                        "table_name = '") +
            tabela + "' and seq_in_index <= " + std::to_string(colunas.size()) +
            " order by index_name, seq_in_index")
               .c_str(),
           [&](MYSQL_ROW r) {
             const std::string indice = textoDaColuna(r, 0), coluna = textoDaColuna(r, 2);
             const long long seq = numeroDaColuna(r, 1);
             // Column 1 opens a new candidate index and assumes a match until a column differs.
             if (seq == 1) {
               nome = indice;
               igual = true;
             }
             // A row outside the current candidate or out of range ends its match, and the rest of
             // its rows are skipped.
             if (indice != nome || seq < 1 || seq > static_cast<long long>(colunas.size())) {
               igual = false;
               return;
             }
             igual = igual && strcasecmp(coluna.c_str(), colunas[seq - 1]) == 0;
             // A match needs every column up to the last; achado.empty() keeps the first index
             // found, e.g. idx with (1, consol), (2, datahora) gives "idx".
             if (igual && seq == static_cast<long long>(colunas.size()) && achado.empty())
               achado = indice;
           });
  return achado;
}

std::string indiceConsolDatahora() { return indiceDasColunas("passagens", {"consol", "DATAHORA"}); }

// Inside a backquoted name a backquote is written twice: a`b becomes `a``b`.
std::string passagensComIndice(const std::string &indice) {
  if (indice.empty()) return "passagens";
  std::string nome;
  for (char c : indice) nome += c == '`' ? std::string("``") : std::string(1, c);
  return "passagens force index (`" + nome + "`)";
}
