// SQL databases behind one small interface: open a connection string,
// prepare a statement, bind named parameters as values, step through the
// rows, read column names, types and values as text.
//
// Connection strings pick the backend:
//   "postgresql://..." or "postgres://..."  PostgreSQL (libpq URI)
//   "pg:<libpq conninfo>"                   PostgreSQL ("host=... dbname=...")
//   "sqlite:<file>" or a bare file name     SQLite (the embedded default)
//
// Parameters are written ":name" in the SQL text on every backend and are
// always bound as values: their text never becomes part of the statement.
// A connection and its statements are used from one thread at a time.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "types.h"

namespace plat {

enum class DbBackend { SQLite, PostgreSQL };

// Type of a column value, as far as the result text needs it.
enum class DbType { Null, Integer, Real, Text, Blob, Boolean, DateTime };

enum class DbStep { Row, Done, Error };

class DbStatement {
 public:
  virtual ~DbStatement() = default;

  // Names of the statement's parameters (without the colon), each once, in
  // order of first appearance.
  virtual const std::vector<std::string>& ParamNames() const = 0;
  // Binds the value as text; false when the statement has no such parameter.
  // Parameters left unbound are NULL.
  [[nodiscard]] virtual bool Bind(std::string_view name, std::string_view value) = 0;

  // Runs the statement on the first call and moves to the next row.
  [[nodiscard]] virtual DbStep Step() = 0;

  // Columns of the result (valid after the first Step; 0 without rows).
  virtual int ColumnCount() const = 0;
  virtual Utf8String ColumnName(int i) const = 0;
  // Of the current row.
  virtual DbType ColumnType(int i) const = 0;
  // The current row's value in its ordinary text form: Booleans "1" or "0",
  // date-times "yyyy-mm-dd hh:mm:ss", NULL empty, blobs as hexadecimal.
  virtual Utf8String ColumnText(int i) const = 0;

  // The backend's message after DbStep::Error.
  virtual const std::string& Error() const = 0;
};


// Bounds of the statements of a connection whose SQL comes from outside (the
// clients of a server).
struct DbGuard {
  // A statement fails once it has run this long; 0: no limit.
  std::uint32_t timeout_ms = 0;
  // While set, statements fail as soon as they notice (Interrupt makes a
  // running one notice at once).
  const std::atomic<bool>* cancel = nullptr;
  // The SQL is untrusted. SQLite then refuses what reaches beyond the
  // database file: ATTACH (but the temporary database of a plain VACUUM),
  // DETACH, VACUUM INTO, extensions, and pragmas with an argument except
  // the table introspection ones and a few harmless switches; its defensive
  // mode keeps ordinary SQL from corrupting the file. On PostgreSQL the
  // connection's role decides what SQL may reach: it must be an ordinary
  // role (not a superuser, not a member of pg_read_server_files,
  // pg_write_server_files or pg_execute_server_program), holding rights on
  // the application's tables only; a superuser role is logged at open.
  bool untrusted = false;
};

class DbConnection {
 public:
  virtual ~DbConnection() = default;
  virtual DbBackend Backend() const = 0;
  // Applies to the statements prepared from here on. False when the
  // backend could not apply it (the reason goes to the log).
  [[nodiscard]] virtual bool SetGuard(const DbGuard& guard) = 0;
  // Makes a running statement notice the guard's cancel flag now. Safe
  // from any thread; does nothing when no statement runs.
  virtual void Interrupt() = 0;
  // True while a transaction begun by a statement is open.
  virtual bool InTransaction() const = 0;
  // Leaves the session as the guard set it up, for the next user of a
  // shared connection: an open transaction is rolled back; on PostgreSQL
  // whatever statements left in the session goes as well (settings, the
  // time limit among them, temporary tables, session locks, prepared
  // statements) and the guard's time limit is set again. False, with the
  // reason in error, when the session may not be clean (drop the connection).
  [[nodiscard]] virtual bool ResetSession(std::string& error);
  // nullptr on failure, with the backend's message in error.
  virtual std::unique_ptr<DbStatement> Prepare(std::string_view sql, std::string& error) = 0;
  // Runs a statement without parameters (schema, transactions).
  [[nodiscard]] bool Exec(std::string_view sql, std::string& error);

  // Opens the database the connection string names; nullptr on failure,
  // with the reason in error (never the password of the string).
  static std::unique_ptr<DbConnection> Open(std::string_view conn, std::string& error);
};

// Which backend a connection string names.
DbBackend DbBackendOf(std::string_view conn);

// The ":name" parameters of an SQL text, outside quoted strings, quoted
// names, comments and "::" casts. With positional set, the text comes back
// with each parameter replaced by "$n" (n counts distinct names from 1).
struct DbSqlScan {
  std::string sql;                  // the rewritten text (positional only)
  std::vector<std::string> names;   // distinct names, in order of first use
};
DbSqlScan DbScanParams(std::string_view sql, bool positional);

// Shared value formatting of the backends.
Utf8String DbFormatReal(double v);
// Date-time text of a backend ("2024-01-02T03:04:05.123+08", "2024-01-02")
// cut to "yyyy-mm-dd hh:mm:ss"; other text comes back unchanged.
Utf8String DbNormalizeDateTime(std::string_view s);
// Boolean text of a backend ("t", "true", "1", "yes" ...) as "1" or "0".
Utf8String DbNormalizeBool(std::string_view s);
Utf8String DbHex(const void* data, std::size_t len);

}  // namespace plat
