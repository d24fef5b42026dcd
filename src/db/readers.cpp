// Configuration readers: one fixed select each, values converted with atoi
// semantics. Rows beyond a table's capacity are ignored.
#include "cycle/state.h"
#include "db/db.h"

#include <climits>
#include <cstdio>

namespace {

// Sends stmt and hands at most maxRows rows, in server order, to store(i, row);
// what is left of the result is discarded with it. 1 when a row came.
template <class Store>
int readRows(const char *stmt, int maxRows, Store store, const char *connectLabel = nullptr,
             const char *failLabel = nullptr) {
  int result = 0;
  DbSession s(connectLabel);
  s.exec(stmt, failLabel);
  DbResult res(s.useResult());
  MYSQL_ROW row;
  for (int i = 0; i < maxRows && (row = res.next()); ++i) {
    store(i, row);
    result = 1;
  }
  // Rows cut off on their way are not the end of the table.
  s.checkRowsEnded(failLabel);
  return result;
}

// The first row's first column, or the default.
int firstValue(const char *stmt, int dflt, const char *connectLabel = nullptr,
               const char *failLabel = nullptr) {
  int value = dflt;
  readRows(stmt, 1, [&](int, MYSQL_ROW row) { value = atoiDb(row[0]); }, connectLabel, failLabel);
  return value;
}

} // namespace

int getNR_FAIXAS() { return firstValue("select NR_PISTAS from configs limit 1", 4); }

int getID() { return firstValue("select IDVK from rede limit 1", 0, "sqlconecta", "sqlquery"); }

int getCamPress() {
  return firstValue("select configs.campres from VKR.configs where ID=1", 0);
}

int getTime() {
  return readRows("select TEMPO_AMOSTRA from tempos limit 1", 1,
                  [](int, MYSQL_ROW row) { TimeAmostra = atoiDb(row[0]); });
}

int getCAMpistas() {
  return readRows("select ATIVA from IPcam;", INT_MAX, [](int i, MYSQL_ROW row) {
    if (i < MAX_PISTAS) ipcamativa[i] = row[0] ? atoiDb(row[0]) : 0;
  });
}

int getConfigFx() {
  return readRows("select ATIVA, DISTANCIA, VIRTUAL_FX, SENTIDO from faixas", INT_MAX,
                  [](int i, MYSQL_ROW row) {
                    if (i >= MAX_PISTAS) return;
                    faixas[i] = {atoiDb(row[0]), atoiDb(row[1]), atoiDb(row[2]), atoiDb(row[3])};
                  });
}

int getConfigCat() {
  return readRows("select categorias.COMPR_MIN, categorias.COMPR_MAX, categorias.EIXOS, "
                  "configs.piezo from VKR.categorias, VKR.configs",
                  INT_MAX, [](int i, MYSQL_ROW row) {
                    // The select lists the minimum first; the record keeps the maximum first.
                    if (i < MAX_CATEGORIAS)
                      categoria[i] = {atoiDb(row[1]), atoiDb(row[0]), atoiDb(row[2])};
                    p_eixos = atoiDb(row[3]);
                  });
}

int getFactors() {
  char stmt[256];
  std::snprintf(stmt, sizeof stmt, "%s%s%s", "select fator_me40, fator_40_60, fator_60_80,",
                " fator_80_100, fator_100_120, fator_120_140, fator_ma140",
                " from VKR.configs where ID=1;");
  return readRows(
      stmt, 1,
      [](int, MYSQL_ROW row) {
        fator_me40 = atoiDb(row[0]);
        fator_40_60 = atoiDb(row[1]);
        fator_60_80 = atoiDb(row[2]);
        fator_80_100 = atoiDb(row[3]);
        fator_100_120 = atoiDb(row[4]);
        fator_120_140 = atoiDb(row[5]);
        fator_ma140 = atoiDb(row[6]);
      },
      nullptr, "sqlquery SELECT Configs");
}
