// Configuration readers: one fixed select each, values converted with atoi
// semantics. Rows beyond a table's capacity are ignored.
#include "cycle/state.h"
#include "db/db.h"

#include <cstdio>

namespace {

// Single-value reader: the first row's first column, or the default.
int firstValue(const char *stmt, int dflt, const char *connectLabel = nullptr,
               const char *failLabel = nullptr) {
  int result = dflt;
  DbSession s(connectLabel);
  s.exec(stmt, failLabel);
  DbResult res(s.useResult());
  if (MYSQL_ROW row = res.next()) result = atoiDb(row[0]);
  return result;
}

} // namespace

int getNR_FAIXAS() { return firstValue("select NR_PISTAS from configs limit 1", 4); }

int getID() { return firstValue("select IDVK from rede limit 1", 0, "sqlconecta", "sqlquery"); }

int getCamPress() {
  return firstValue("select configs.campres from VKR.configs where ID=1", 0);
}

int getTime() {
  int result = 0;
  DbSession s;
  s.exec("select TEMPO_AMOSTRA from tempos limit 1");
  DbResult res(s.useResult());
  if (MYSQL_ROW row = res.next()) {
    TimeAmostra = atoiDb(row[0]);
    result = 1;
  }
  return result;
}

int getCAMpistas() {
  int result = 0;
  DbSession s;
  s.exec("select ATIVA from IPcam;");
  DbResult res(s.useResult());
  for (int i = 0; MYSQL_ROW row = res.next(); ++i) {
    if (i < MAX_PISTAS) ipcamativa[i] = row[0] ? atoiDb(row[0]) : 0;
    result = 1;
  }
  return result;
}

int getConfigFx() {
  int result = 0;
  DbSession s;
  s.exec("select ATIVA, DISTANCIA, VIRTUAL_FX, SENTIDO from faixas");
  DbResult res(s.useResult());
  for (int i = 0; MYSQL_ROW row = res.next(); ++i) {
    if (i < MAX_PISTAS) {
      faixas[i].ATIVA = atoiDb(row[0]);
      faixas[i].DISTANCIA = atoiDb(row[1]);
      faixas[i].VIRTUAL_FX = atoiDb(row[2]);
      faixas[i].SENTIDO = atoiDb(row[3]);
    }
    result = 1;
  }
  return result;
}

int getConfigCat() {
  int result = 0;
  DbSession s;
  s.exec("select categorias.COMPR_MIN, categorias.COMPR_MAX, categorias.EIXOS, configs.piezo "
         "from VKR.categorias, VKR.configs");
  DbResult res(s.useResult());
  for (int i = 0; MYSQL_ROW row = res.next(); ++i) {
    // The select lists the minimum first; the record keeps the maximum first.
    if (i < MAX_CATEGORIAS) {
      categoria[i].compr_min = atoiDb(row[0]);
      categoria[i].compr_max = atoiDb(row[1]);
      categoria[i].eixos = atoiDb(row[2]);
    }
    p_eixos = atoiDb(row[3]);
    result = 1;
  }
  return result;
}

int getFactors() {
  char stmt[256];
  std::snprintf(stmt, sizeof stmt, "%s%s%s", "select fator_me40, fator_40_60, fator_60_80,",
                " fator_80_100, fator_100_120, fator_120_140, fator_ma140",
                " from VKR.configs where ID=1;");
  int result = 0;
  DbSession s;
  s.exec(stmt, "sqlquery SELECT Configs");
  DbResult res(s.useResult());
  if (MYSQL_ROW row = res.next()) {
    fator_me40 = atoiDb(row[0]);
    fator_40_60 = atoiDb(row[1]);
    fator_60_80 = atoiDb(row[2]);
    fator_80_100 = atoiDb(row[3]);
    fator_100_120 = atoiDb(row[4]);
    fator_120_140 = atoiDb(row[5]);
    fator_ma140 = atoiDb(row[6]);
    result = 1;
  }
  return result;
}
