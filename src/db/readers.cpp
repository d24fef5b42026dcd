// Configuration readers: one fixed select each, values converted with atoi
// semantics. Rows beyond a table's capacity are ignored.
#include "cycle/state.h"
#include "db/db.h"

#include <climits>

namespace {

// Failure output of the readers: the server's message and status 1, with the
// labels that the identifier and the factors have always printed.
const DbOp LEITURA = {nullptr, nullptr, false};
const DbOp LEITURA_ID = {"sqlconecta", "sqlquery", false};
const DbOp LEITURA_FATORES = {nullptr, "sqlquery SELECT Configs", false};

// The first row's first column, or the default.
int firstValue(const DbOp &op, const char *stmt, int dflt) {
  int value = dflt;
  DbSession s(op);
  s.fetchOne(stmt, [&](MYSQL_ROW row) { value = atoiDb(row[0]); });
  return value;
}

int g_rows = 0; // rows the last table reader received

// Rows of a configuration table, at most maxRows of them stored; 1 when a row came.
template <class Store> int readTable(const DbOp &op, const char *stmt, int maxRows, Store store) {
  DbSession s(op);
  g_rows = s.fetchRows(stmt, maxRows, store);
  return g_rows > 0 ? 1 : 0;
}

} // namespace

int getNR_FAIXAS() { return firstValue(LEITURA, "select NR_PISTAS from configs limit 1", 4); }

int getID() { return firstValue(LEITURA_ID, "select IDVK from rede limit 1", 0); }

int getCamPress() {
  return firstValue(LEITURA, "select configs.campres from VKR.configs where ID=1", 0);
}

int getTime() {
  return readTable(LEITURA, "select TEMPO_AMOSTRA from tempos limit 1", 1,
                   [](int, MYSQL_ROW row) { TimeAmostra = atoiDb(row[0]); });
}

int getCAMpistas() {
  return readTable(LEITURA, "select ATIVA from IPcam;", MAX_PISTAS,
                   [](int i, MYSQL_ROW row) { ipcamativa[i] = row[0] ? atoiDb(row[0]) : 0; });
}

int getConfigFx() {
  return readTable(LEITURA, "select ATIVA, DISTANCIA, VIRTUAL_FX, SENTIDO from faixas", MAX_PISTAS,
                   [](int i, MYSQL_ROW row) {
                     faixas[i] = {atoiDb(row[0]), atoiDb(row[1]), atoiDb(row[2]), atoiDb(row[3])};
                   });
}

int getConfigCat() {
  // p_eixos comes with every category row: the last row read sets it.
  return readTable(LEITURA,
                   "select categorias.COMPR_MIN, categorias.COMPR_MAX, categorias.EIXOS, "
                   "configs.piezo from VKR.categorias, VKR.configs",
                   INT_MAX, [](int i, MYSQL_ROW row) {
                     // The select lists the minimum first; the record keeps the maximum first.
                     if (i < MAX_CATEGORIAS)
                       categoria[i] = {atoiDb(row[1]), atoiDb(row[0]), atoiDb(row[2])};
                     p_eixos = atoiDb(row[3]);
                   });
}

int getFactors() {
  return readTable(LEITURA_FATORES,
                   "select fator_me40, fator_40_60, fator_60_80, fator_80_100, fator_100_120, "
                   "fator_120_140, fator_ma140 from VKR.configs where ID=1;",
                   1, [](int, MYSQL_ROW row) {
                     fator_me40 = atoiDb(row[0]);
                     fator_40_60 = atoiDb(row[1]);
                     fator_60_80 = atoiDb(row[2]);
                     fator_80_100 = atoiDb(row[3]);
                     fator_100_120 = atoiDb(row[4]);
                     fator_120_140 = atoiDb(row[5]);
                     fator_ma140 = atoiDb(row[6]);
                   });
}

int lastReadRows() { return g_rows; }
