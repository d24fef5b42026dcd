// Database access: the one connection convention with its failure output,
// the configuration readers and the start-up purge.
#pragma once

#include <mysql.h>

// Prints the label through perror and ends the process with status 1.
[[noreturn]] void die(const char *label);

// A column value as an int with atoi semantics; SQL NULL and non-numbers give 0,
// values beyond the int range are clamped.
int atoiDb(const char *text);

// One database operation's connection: local server, user root, database VKR,
// nothing else set. A failed connection prints the server's message ("%s\n" on
// stderr) and ends the process with status 1, through die(connectLabel) when given.
// The destructor closes the connection.
class DbSession {
public:
  explicit DbSession(const char *connectLabel = nullptr);
  ~DbSession();
  DbSession(const DbSession &) = delete;
  DbSession &operator=(const DbSession &) = delete;

  // Sends one statement. When the server rejects it: its message on stderr, the
  // connection closed when closeOnFail, then die(failLabel) or exit status 1.
  void exec(const char *stmt, const char *failLabel = nullptr, bool closeOnFail = false);
  // The result of the last statement in unbuffered mode, or nullptr.
  MYSQL_RES *useResult();
  // Once an unbuffered result gives no more rows: when they stopped on an error
  // (the connection cut, the statement killed) rather than at their end, fails
  // as a rejected statement does.
  void checkRowsEnded(const char *failLabel = nullptr);
  // Rows changed by the last statement.
  long long affectedRows();

private:
  MYSQL *h_;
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

// Marks the unconsolidated passages that the filter text selects (a DATAHORA
// condition ending in ";"), printing "\nQuery = %s" first when printQuery.
// Returns the number of rows marked. A rejected statement ends the process with
// the "sqlquery UPDATE Passagens" label.
int marcaConsolidadas(DbSession &s, const char *filtro, bool printQuery);

// Configuration readers. Each opens its own connection.
int getNR_FAIXAS();  // configs.NR_PISTAS, 4 when no row
int getID();         // rede.IDVK, 0 when no row
int getCamPress();   // configs.campres of ID 1, 0 when no row
int getCAMpistas();  // fills ipcamativa; 0 when no row
int getTime();       // fills TimeAmostra; 0 when no row
int getConfigFx();   // fills faixas; 0 when no row
int getConfigCat();  // fills categoria and p_eixos; 0 when no row
int getFactors();    // fills the seven factors; 0 when no row

// Removes unconsolidated passages with an impossible lane or time; returns their number.
int zera_invalid_pass();
