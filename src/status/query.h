// Reading: the tool's statements, each on a connection of its own with the
// program's connection convention, and the few helpers every reader shares.
#pragma once

#include "db/db.h"

#include <climits>
#include <string>
#include <vector>

// Sends stmt and hands every row to each(row). Returns the number of rows. A
// database failure ends the process through the failure hook.
template <class F> long long consulta(const char *stmt, F each) {
  static const DbOp LEITURA = {nullptr, nullptr, false};
  DbSession s(LEITURA);
  return s.fetchRows(stmt, INT_MAX, [&](int, MYSQL_ROW row) { each(row); });
}

// Column i of a row as a number (SQL NULL: 0) and as text (NULL: empty).
long long numeroDaColuna(MYSQL_ROW row, int i);
std::string textoDaColuna(MYSQL_ROW row, int i);

// The name of an index of table (in the connection's database) whose first
// columns are colunas, in order and without case; empty when it has none.
std::string indiceDasColunas(const char *tabela, const std::vector<const char *> &colunas);
// The name of the index of passagens whose first two columns are consol and
// DATAHORA; empty when it has none.
std::string indiceConsolDatahora();
// "passagens force index (`indice`)" for statements that read a few days of a
// long history, "passagens" without an index.
std::string passagensComIndice(const std::string &indice);
