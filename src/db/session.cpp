#include "db/db.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace {

const char *const DB_USER = "root";
const char *const DB_PASSWORD = "58rtkwzq";
const char *const DB_NAME = "VKR";

// Whatever was printed must reach a pipe or the journal before the process ends.
[[noreturn]] void fatal(const char *label) {
  std::fflush(stdout);
  if (label) die(label);
  std::exit(1);
}

} // namespace

void die(const char *label) {
  std::fflush(stdout);
  std::perror(label);
  std::exit(1);
}

int atoiDb(const char *text) {
  if (!text) return 0;
  errno = 0;
  long long v = std::strtoll(text, nullptr, 10);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

DbSession::DbSession(const char *connectLabel) : h_(mysql_init(nullptr)) {
  if (!h_) {
    std::fprintf(stderr, "%s\n", "mysql_init: out of memory");
    fatal(connectLabel);
  }
  // Default local transport: host, port and socket left to the client library.
  if (!mysql_real_connect(h_, nullptr, DB_USER, DB_PASSWORD, DB_NAME, 0, nullptr, 0)) {
    std::fprintf(stderr, "%s\n", mysql_error(h_));
    fatal(connectLabel);
  }
}

DbSession::~DbSession() {
  if (h_) mysql_close(h_);
}

void DbSession::exec(const char *stmt, const char *failLabel, bool closeOnFail) {
  if (mysql_query(h_, stmt) == 0) return;
  std::fprintf(stderr, "%s\n", mysql_error(h_));
  if (closeOnFail) {
    mysql_close(h_);
    h_ = nullptr;
  }
  fatal(failLabel);
}

MYSQL_RES *DbSession::useResult() { return mysql_use_result(h_); }

void DbSession::checkRowsEnded(const char *failLabel) {
  if (mysql_errno(h_) == 0) return;
  std::fprintf(stderr, "%s\n", mysql_error(h_));
  fatal(failLabel);
}

long long DbSession::affectedRows() {
  my_ulonglong n = mysql_affected_rows(h_);
  return n == static_cast<my_ulonglong>(-1) ? 0 : static_cast<long long>(n);
}

int marcaConsolidadas(DbSession &s, const char *filtro, bool printQuery) {
  char stmt[256];
  int n = std::snprintf(stmt, sizeof stmt, "update passagens set consol=1 where consol=0 and %s",
                        filtro);
  if (n < 0 || n >= static_cast<int>(sizeof stmt)) {
    // Never send a cut condition: it could mark passages outside the interval.
    std::fprintf(stderr, "%s\n", "update passagens: filter text too long");
    die("sqlquery UPDATE Passagens");
  }
  if (printQuery) std::printf("\nQuery = %s", stmt);
  s.exec(stmt, "sqlquery UPDATE Passagens", true);
  long long marked = s.affectedRows();
  return marked > INT_MAX ? INT_MAX : static_cast<int>(marked);
}
