#include "db/db.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

namespace {

// The fallback login: root with the password compiled in from the build
// (VKR_DB_PASSWORD), the one place that spells it.
const char *const DB_USER = "root";
const char *const DB_PASSWORD = VKR_DB_PASSWORD;

// The login the server accepted last, tried first by every later connection,
// so that a board living on the fallback adds no refused login per connection
// to the server's log.
DbLogin g_login = DbLogin::Socket;

void (*g_failureHook)(const char *, void *) = nullptr;
void *g_failureContext = nullptr;

// Whatever was printed must reach a pipe or the journal before the process ends.
[[noreturn]] void endOnFailure(const char *message, const char *label) {
  std::fflush(stdout);
  if (g_failureHook) g_failureHook(message, g_failureContext);
  if (label) die(label);
  std::exit(1);
}

[[noreturn]] void fatal(const char *message, const char *label) {
  std::fprintf(stderr, "%s\n", message);
  endOnFailure(message, label);
}

} // namespace

void die(const char *label) {
  std::fflush(stdout);
  std::perror(label);
  std::exit(1);
}

int atoiDb(const char *text) {
  if (!text) return 0;
  long long v = std::strtoll(text, nullptr, 10);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

void setDbFailureHook(void (*hook)(const char *message, void *context), void *context) {
  g_failureHook = hook;
  g_failureContext = context;
}

namespace {

// Default local transport: host, port and socket left to the client library.
// The socket login sends no user (the client library sends the process's
// account) and an empty password, never NULL, so that MYSQL_PWD is not read.
bool logIn(MYSQL *h, DbLogin login, const char *database) {
  if (login == DbLogin::Socket)
    return mysql_real_connect(h, nullptr, nullptr, "", database, 0, nullptr, 0) != nullptr;
  return mysql_real_connect(h, nullptr, DB_USER, DB_PASSWORD, database, 0, nullptr, 0) != nullptr;
}

// The server refused that login (no such account, a wrong password, a socket
// login of another account, no access to the database): the other may work.
bool refused(unsigned err) { return err == 1044 || err == 1045 || err == 1698; }

} // namespace

MYSQL *dbConnect(const char *database, unsigned *err, char *message, size_t size) {
  DbLogin login = g_login;
  for (int attempt = 0;; ++attempt) {
    MYSQL *h = mysql_init(nullptr);
    if (!h) {
      *err = 2008; // CR_OUT_OF_MEMORY
      std::snprintf(message, size, "%s", "mysql_init: out of memory");
      return nullptr;
    }
    if (logIn(h, login, database)) {
      g_login = login;
      return h;
    }
    // A double refusal says what root's refusal says, whichever login came
    // first: the text a board without the socket login has always printed.
    const bool keepRoots = attempt > 0 && login == DbLogin::Socket && refused(mysql_errno(h));
    if (!keepRoots) {
      *err = mysql_errno(h);
      std::snprintf(message, size, "%s", mysql_error(h));
    }
    // A refused login is retried once with the other, on a fresh handle;
    // anything else (no server, no socket) ends at the first.
    mysql_close(h);
    if (attempt > 0 || !refused(*err)) return nullptr;
    login = login == DbLogin::Socket ? DbLogin::Root : DbLogin::Socket;
  }
}

DbSession::DbSession(const DbOp &op, const char *database) : h_(nullptr), op_(op) {
  unsigned err = 0;
  char message[512];
  // Only the last try's message is printed.
  h_ = dbConnect(database, &err, message, sizeof message);
  if (!h_) fatal(message, op_.connectLabel);
}

DbSession::~DbSession() {
  if (h_) mysql_close(h_);
}

void DbSession::fail(const char *label) {
  // The message lives in the handle: keep it past the close.
  char message[512];
  std::snprintf(message, sizeof message, "%s", mysql_error(h_));
  std::fprintf(stderr, "%s\n", message);
  if (op_.closeOnFail) {
    mysql_close(h_);
    h_ = nullptr;
  }
  endOnFailure(message, label);
}

void DbSession::exec(const char *stmt) {
  if (mysql_query(h_, stmt) != 0) fail(op_.failLabel);
}

MYSQL_RES *DbSession::useResult() { return mysql_use_result(h_); }

void DbSession::checkRowsEnded() {
  if (mysql_errno(h_) != 0) fail(op_.failLabel);
}

long long DbSession::affectedRows() {
  my_ulonglong n = mysql_affected_rows(h_);
  return n == static_cast<my_ulonglong>(-1) ? 0 : static_cast<long long>(n);
}

int marcaConsolidadas(const char *filtro, bool printQuery) {
  static const DbOp MARCA = {nullptr, "sqlquery UPDATE Passagens", true};
  DbSession s(MARCA);
  char stmt[256];
  int n = std::snprintf(stmt, sizeof stmt, "update passagens set consol=1 where consol=0 and %s",
                        filtro);
  if (n < 0 || n >= static_cast<int>(sizeof stmt)) {
    // Never send a cut condition: it could mark passages outside the interval.
    std::fprintf(stderr, "%s\n", "update passagens: filter text too long");
    die("sqlquery UPDATE Passagens");
  }
  if (printQuery) std::printf("\nQuery = %s", stmt);
  s.exec(stmt);
  long long marked = s.affectedRows();
  return marked > INT_MAX ? INT_MAX : static_cast<int>(marked);
}
