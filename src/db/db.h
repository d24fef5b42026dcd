// Database access: the one connection convention with its failure output,
// the configuration readers and the start-up purge.
#pragma once

#include <mysql.h>

#include <climits>
#include <cstddef>

// Prints the label through perror and ends the process with status 1.
[[noreturn]] void die(const char *label);

// A column value as an int with atoi semantics; SQL NULL and non-numbers give 0,
// values beyond the int range are clamped.
int atoiDb(const char *text);

// The failure output of one database operation. Every failure prints the
// server's message ("%s\n" on stderr), then perror(label) when the label is set,
// and ends the process with status 1.
struct DbOp {
  const char *connectLabel; // after a failed connection
  const char *failLabel;    // after a rejected statement or rows cut off on their way
  bool closeOnFail;         // the connection is closed before the process ends
};

// Called with the server's message and context just before a database failure
// ends the process. A program with its own exit convention (the status tool)
// may end there itself; when the hook returns, the failure ends as its DbOp says.
void setDbFailureHook(void (*hook)(const char *message, void *context), void *context);

// The two logins, each through the client library's default socket: the
// process's own account with no password, and the server's root with the
// compiled password.
enum class DbLogin { Socket, Root };

// Connects to the local server, database database (nullptr: none), with the
// login the server accepted last (the socket login at first). Only when the
// server refuses it (errors 1044, 1045, 1698) is the other tried, once, and
// remembered when accepted; no connection is kept. Returns the handle, or
// nullptr with the last try's error number and message.
MYSQL *dbConnect(const char *database, unsigned *err, char *message, size_t size);

// One database operation's connection: dbConnect to database VKR, nothing else
// set. Fails as its DbOp says, with the last try's message. The destructor
// closes the connection.
class DbSession {
public:
  explicit DbSession(const DbOp &op, const char *database = "VKR");
  ~DbSession();
  DbSession(const DbSession &) = delete;
  DbSession &operator=(const DbSession &) = delete;

  // Sends one statement; a rejected one fails the operation.
  void exec(const char *stmt);
  // The result of the last statement in unbuffered mode, or nullptr.
  MYSQL_RES *useResult();
  // Once an unbuffered result gives no more rows: when they stopped on an error
  // (the connection cut, the statement killed) rather than at their end, fails
  // the operation.
  void checkRowsEnded();
  // Rows changed by the last statement.
  long long affectedRows();

  // Sends stmt and hands at most maxRows rows, in server order, to
  // store(i, row); the rest of the result is read and discarded. Always checks
  // that the rows ended rather than stopped on an error. Returns the number of
  // rows the statement gave, those beyond maxRows included.
  template <class Store> int fetchRows(const char *stmt, int maxRows, Store store);
  // fetchRows for the first row only: 1 when a row came.
  template <class Store> int fetchOne(const char *stmt, Store store) {
    return fetchRows(stmt, 1, [&](int, MYSQL_ROW row) { store(row); }) > 0 ? 1 : 0;
  }

private:
  [[noreturn]] void fail(const char *label);

  MYSQL *h_;
  DbOp op_;
};

// An unbuffered result, released on destruction.
class DbResult {
public:
  explicit DbResult(MYSQL_RES *res) : res_(res) {}
  ~DbResult() { release(); }
  DbResult(const DbResult &) = delete;
  DbResult &operator=(const DbResult &) = delete;
  explicit operator bool() const { return res_ != nullptr; }
  MYSQL_ROW next() { return res_ ? mysql_fetch_row(res_) : nullptr; }
  unsigned long *lengths() { return res_ ? mysql_fetch_lengths(res_) : nullptr; }
  // Reads what is left of the result and frees it (the connection is then free again).
  void release() {
    if (res_) mysql_free_result(res_);
    res_ = nullptr;
  }

private:
  MYSQL_RES *res_;
};

template <class Store> int DbSession::fetchRows(const char *stmt, int maxRows, Store store) {
  exec(stmt);
  DbResult res(useResult());
  int rows = 0;
  while (MYSQL_ROW row = res.next()) {
    if (rows < maxRows) store(rows, row);
    if (rows < INT_MAX) ++rows;
  }
  // Rows cut off on their way are not the end of the table.
  checkRowsEnded();
  return rows;
}

// Marks the unconsolidated passages that the filter text selects (a DATAHORA
// condition ending in ";") on a connection of its own, printing "\nQuery = %s"
// first when printQuery. Returns the number of rows marked. A rejected
// statement ends the process with the "sqlquery UPDATE Passagens" label.
int marcaConsolidadas(const char *filtro, bool printQuery);

// Configuration readers. Each opens its own connection.
int getNR_FAIXAS();  // configs.NR_PISTAS, 4 when no row
int getID();         // rede.IDVK, 0 when no row
int getCamPress();   // configs.campres of ID 1, 0 when no row
// The table readers below fill the process-wide configuration and return 1
// when a row came, 0 (state untouched) when none did.
int getCAMpistas();  // fills ipcamativa
int getTime();       // fills TimeAmostra
int getConfigFx();   // fills faixas
int getConfigCat();  // fills categoria and p_eixos
int getFactors();    // fills the seven factors
// Rows the last of those table readers received, those beyond the fixed tables
// (which are ignored) included.
int lastReadRows();

// What the start-up purge deletes (and the status tool counts) among unconsolidated
// passages: a lane outside the counter's capacity of 8, or a speed or occupation
// time of 1 ms or less. The counting itself refuses only times below 1 ms, so a
// passage of 1 ms stored after the start is counted. SQL, for "where consol=0 and ".
#define PASSAGEM_INVALIDA "(NR_PISTA > 8 or NR_PISTA <= 0 or TVEL <= 1 or TOCUP <= 1)"

// Removes unconsolidated passages with an impossible lane or time; returns their number.
int zera_invalid_pass();
