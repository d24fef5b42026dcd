#include "cycle/state.h"
#include "db/db.h"

#include <climits>

// The lane bound in the statement is the counter's lane capacity.
static_assert(MAX_PISTAS == 8, "the purge statement spells the lane capacity");

int zera_invalid_pass() {
  static const DbOp PURGA = {nullptr, "sqlquery DELETE Passagens", false};
  DbSession s(PURGA);
  s.exec("delete from VKR.passagens where consol=0 and " PASSAGEM_INVALIDA ";");
  long long removed = s.affectedRows();
  return removed > INT_MAX ? INT_MAX : static_cast<int>(removed);
}
