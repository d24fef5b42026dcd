#include "cycle/state.h"
#include "db/db.h"

#include <climits>
#include <cstdio>

int zera_invalid_pass() {
  char stmt[256];
  std::snprintf(stmt, sizeof stmt, "%s%s%d%s%s%s", "delete from VKR.passagens where consol=0",
                " and (NR_PISTA > ", MAX_PISTAS, " or NR_PISTA <= 0", " or TVEL <= 1",
                " or TOCUP <= 1);");
  DbSession s;
  s.exec(stmt, "sqlquery DELETE Passagens");
  long long removed = s.affectedRows();
  return removed > INT_MAX ? INT_MAX : static_cast<int>(removed);
}
