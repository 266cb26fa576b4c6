// PostgreSQL backend through libpq. ":name" parameters become "$n" and go
// to the server as text values of unspecified type, which the server types
// from their use.
#include <libpq-fe.h>

#include <cctype>
#include <mutex>
#include <optional>

#include "db_backends.h"
#include "lazylib.h"
#include "log.h"

namespace plat {

namespace {

// libpq (with its TLS, Kerberos and LDAP libraries) is opened with the
// first connection, not at start.
constinit LazyLibrary g_pq("libpq.so.5");
PLAT_LAZY_FUNCTION(g_pq, PQcancel);
PLAT_LAZY_FUNCTION(g_pq, PQclear);
PLAT_LAZY_FUNCTION(g_pq, PQconnectdb);
PLAT_LAZY_FUNCTION(g_pq, PQerrorMessage);
PLAT_LAZY_FUNCTION(g_pq, PQexec);
PLAT_LAZY_FUNCTION(g_pq, PQexecParams);
PLAT_LAZY_FUNCTION(g_pq, PQfinish);
PLAT_LAZY_FUNCTION(g_pq, PQfname);
PLAT_LAZY_FUNCTION(g_pq, PQfreeCancel);
PLAT_LAZY_FUNCTION(g_pq, PQftype);
PLAT_LAZY_FUNCTION(g_pq, PQgetCancel);
PLAT_LAZY_FUNCTION(g_pq, PQgetisnull);
PLAT_LAZY_FUNCTION(g_pq, PQgetlength);
PLAT_LAZY_FUNCTION(g_pq, PQgetvalue);
PLAT_LAZY_FUNCTION(g_pq, PQnfields);
PLAT_LAZY_FUNCTION(g_pq, PQntuples);
PLAT_LAZY_FUNCTION(g_pq, PQreset);
PLAT_LAZY_FUNCTION(g_pq, PQresultErrorMessage);
PLAT_LAZY_FUNCTION(g_pq, PQresultStatus);
PLAT_LAZY_FUNCTION(g_pq, PQsetClientEncoding);
PLAT_LAZY_FUNCTION(g_pq, PQsetNoticeProcessor);
PLAT_LAZY_FUNCTION(g_pq, PQstatus);
PLAT_LAZY_FUNCTION(g_pq, PQtransactionStatus);
PLAT_LAZY_FUNCTION(g_pq, PQuser);

// Type numbers of the server's built-in types.
constexpr Oid kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26,
              kFloat4 = 700, kFloat8 = 701, kNumeric = 1700, kDate = 1082,
              kTimestamp = 1114, kTimestampTz = 1184;

std::string TrimmedError(const char* text) {
  std::string e = text ? text : "";
  while (!e.empty() && (e.back() == '\n' || e.back() == ' ')) e.pop_back();
  return e;
}

// The first Step sends the statement and fetches the whole result into res_; later Steps only move
// row_. The connection is borrowed and must outlive the statement.
class TPgStatement final : public DbStatement {
 public:
  // values_ takes its size from names_, so names_ must stay declared before it.
  TPgStatement(PGconn* conn, DbSqlScan scan, const std::atomic<bool>* cancel)
      : conn_(conn), sql_(std::move(scan.sql)), names_(std::move(scan.names)),
        values_(names_.size()), cancel_(cancel) {}
  ~TPgStatement() override {
    if (res_) PQclear(res_);
  }

  const std::vector<std::string>& ParamNames() const override { return names_; }

  // Copies the value; binding again before the first Step replaces it, after that the statement
  // has already run.
  bool Bind(std::string_view name, std::string_view value) override {
    for (std::size_t i = 0; i < names_.size(); ++i) {
      if (names_[i] == name) {
        values_[i] = std::string(value);
        return true;
      }
    }
    return false;
  }

  DbStep Step() override {
    if (!res_) {
      // A failed statement has no res_ either; without this check another Step would send it
      // again.
      if (failed_) return DbStep::Error;
      if (cancel_ && cancel_->load()) {
        error_ = "statement cancelled";
        failed_ = true;
        return DbStep::Error;
      }
      // The pointers reach into values_; a null one sends SQL NULL, which keeps an unbound
      // parameter apart from one bound to empty text.
      std::vector<const char*> params(values_.size());
      for (std::size_t i = 0; i < values_.size(); ++i)
        params[i] = values_[i] ? values_[i]->c_str() : nullptr;
      // No types are given, so the server infers them; the final 0 asks for results as text, which
      // ColumnText relies on.
      res_ = PQexecParams(conn_, sql_.c_str(), static_cast<int>(params.size()), nullptr,
                          params.data(), nullptr, nullptr, 0);
      // libpq returns null when it has no memory or cannot send; the message then sits on the
      // connection instead of the result.
      const ExecStatusType st = res_ ? PQresultStatus(res_) : PGRES_FATAL_ERROR;
      if (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK) {
        // The text belongs to the result, so it is copied before PQclear. A cancelled statement
        // comes back as an ordinary server error, hence the look at the flag.
        error_ = cancel_ && cancel_->load() ? std::string("statement cancelled")
                                            : TrimmedError(res_ ? PQresultErrorMessage(res_) : PQerrorMessage(conn_));
        if (res_) PQclear(res_);
        res_ = nullptr;
        failed_ = true;
        return DbStep::Error;
      }
      row_ = -1;
    }
    if (row_ + 1 < PQntuples(res_)) {
      ++row_;
      return DbStep::Row;
    }
    // Leaves row_ past the end so that OnRow fails and further Steps give Done again: with two
    // rows it goes 0, 1, 2.
    row_ = PQntuples(res_);
    return DbStep::Done;
  }

  int ColumnCount() const override { return res_ ? PQnfields(res_) : 0; }

  Utf8String ColumnName(int i) const override {
    const char* n = res_ ? PQfname(res_, i) : nullptr;
    return n ? n : "";
  }

  // NULL goes by the row, the rest by the column's server type; types not listed, such as uuid or
  // json, come out as Text.
  DbType ColumnType(int i) const override {
    if (!OnRow() || PQgetisnull(res_, row_, i)) return DbType::Null;
    switch (PQftype(res_, i)) {
      case kBool: return DbType::Boolean;
      case kInt2: case kInt4: case kInt8: case kOid: return DbType::Integer;
      case kFloat4: case kFloat8: case kNumeric: return DbType::Real;
      case kDate: case kTimestamp: case kTimestampTz: return DbType::DateTime;
      case kBytea: return DbType::Blob;
      default: return DbType::Text;
    }
  }

  Utf8String ColumnText(int i) const override {
    if (!OnRow() || PQgetisnull(res_, row_, i)) return {};
    // raw points into the result, so each branch returns a copy. Numbers keep the server's own
    // spelling: a numeric 1.10 stays "1.10".
    const std::string_view raw(PQgetvalue(res_, row_, i),
                               static_cast<std::size_t>(PQgetlength(res_, row_, i)));
    switch (ColumnType(i)) {
      case DbType::Boolean: return DbNormalizeBool(raw);
      case DbType::DateTime: return DbNormalizeDateTime(raw);
      case DbType::Blob:
        // The server's hex output "\x0a1b..." without its prefix.
        if (raw.size() >= 2 && raw[0] == '\\' && raw[1] == 'x') {
          // Upper case matches DbHex, so both backends write blobs alike: "\x0a1b" gives "0A1B".
          Utf8String out(raw.substr(2));
          for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
          return out;
        }
        return Utf8String(raw);
      default: return Utf8String(raw);
    }
  }

  const std::string& Error() const override { return error_; }

 private:
  bool OnRow() const { return res_ && row_ >= 0 && row_ < PQntuples(res_); }

  PGconn* conn_;
  std::string sql_;
  std::vector<std::string> names_;
  std::vector<std::optional<std::string>> values_;
  PGresult* res_ = nullptr;
  int row_ = -1;
  bool failed_ = false;
  std::string error_;
  const std::atomic<bool>* cancel_;
};

class TPgConnection final : public DbConnection {
 public:
  explicit TPgConnection(PGconn* conn) : conn_(conn) { NewCancel(); }
  ~TPgConnection() override {
    if (cancel_) PQfreeCancel(cancel_);
    PQfinish(conn_);
  }

  DbBackend Backend() const override { return DbBackend::PostgreSQL; }

  bool SetGuard(const DbGuard& guard) override {
    guard_ = guard;
    if (guard.untrusted) {
      // What client SQL may do is the role's business; a superuser may
      // read and write the server's files and run programs on it.
      PGresult* r = PQexec(conn_, "select rolsuper from pg_roles where rolname = current_user");
      // A boolean arrives as "t" or "f"; the row count is checked before the value is read. The
      // finding is logged only and does not make SetGuard fail.
      if (r && PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1 && PQgetvalue(r, 0, 0)[0] == 't')
        LogLine("database: connected as the superuser role " + std::string(PQuser(conn_)) +
                "; statements from clients can reach the server's files and programs");
      if (r) PQclear(r);
    }
    return ApplyTimeout();
  }

  // Anything but idle counts, including a failed transaction block and a broken connection, so
  // ResetSession tries a rollback there too.
  bool InTransaction() const override { return PQtransactionStatus(conn_) != PQTRANS_IDLE; }

  bool ResetSession(std::string& error) override {
    // "set statement_timeout = 0" from one request would otherwise lift the
    // limit for every later one on this connection. DISCARD ALL may not run
    // inside a transaction, so the rollback comes first, on its own.
    if (!DbConnection::ResetSession(error)) return false;
    PGresult* r = PQexec(conn_, "discard all");
    const bool ok = r && PQresultStatus(r) == PGRES_COMMAND_OK;
    if (!ok) error = TrimmedError(PQerrorMessage(conn_));
    if (r) PQclear(r);
    if (!ok) return false;
    // DISCARD ALL has also reset statement_timeout, so the guard's limit must be set again.
    if (!ApplyTimeout()) {
      error = "the statement time limit could not be set";
      return false;
    }
    return true;
  }

  // PQcancel uses its own connection to the server and needs only cancel_, so it can run while
  // another thread waits in Step. The lock keeps NewCancel from freeing cancel_ meanwhile.
  void Interrupt() override {
    std::lock_guard lock(cancel_mu_);
    char err[256];
    if (cancel_) (void)PQcancel(cancel_, err, sizeof err);
  }

  std::unique_ptr<DbStatement> Prepare(std::string_view sql, std::string& error) override {
    if (PQstatus(conn_) != CONNECTION_OK) {
      // A dropped connection is tried again once per statement.
      PQreset(conn_);
      if (PQstatus(conn_) != CONNECTION_OK) {
        error = PQerrorMessage(conn_);
        return nullptr;
      }
      // Session settings went with the old connection.
      NewCancel();
      if (!ApplyTimeout()) {
        error = "the statement time limit could not be set";
        return nullptr;
      }
    }
    // Nothing is sent yet: a syntax error shows up at the first Step, not here. The flag is handed
    // over now, so a later SetGuard does not change which flag this statement checks.
    return std::make_unique<TPgStatement>(conn_, DbScanParams(sql, true), guard_.cancel);
  }

 private:
  // A cancel handle names one server session, so it is made anew after each PQreset.
  void NewCancel() {
    std::lock_guard lock(cancel_mu_);
    if (cancel_) PQfreeCancel(cancel_);
    cancel_ = PQgetCancel(conn_);
  }

  // The server ends statements that run past the limit itself.
  bool ApplyTimeout() {
    // The server reads a bare number as milliseconds and 0 as no limit, the same meaning
    // timeout_ms has.
    const std::string sql = "set statement_timeout = " + std::to_string(guard_.timeout_ms);
    PGresult* r = PQexec(conn_, sql.c_str());
    const bool ok = r && PQresultStatus(r) == PGRES_COMMAND_OK;
    if (!ok) LogLine("database: statement time limit not set: " + TrimmedError(PQerrorMessage(conn_)));
    if (r) PQclear(r);
    return ok;
  }

  PGconn* conn_;
  DbGuard guard_;
  std::mutex cancel_mu_;  // Interrupt comes from other threads
  PGcancel* cancel_ = nullptr;
};

}  // namespace

std::unique_ptr<DbConnection> OpenPostgres(std::string_view conninfo, std::string& error) {
  if (!g_pq.Open()) {
    error = "the PostgreSQL client library is not installed";
    return nullptr;
  }
  // A string_view need not end in a null, which libpq needs.
  const std::string info(conninfo);
  PGconn* conn = PQconnectdb(info.c_str());
  if (!conn) {
    error = "out of memory";
    return nullptr;
  }
  if (PQstatus(conn) != CONNECTION_OK) {
    // libpq's message names host and user, never the password.
    error = PQerrorMessage(conn);
    while (!error.empty() && (error.back() == '\n' || error.back() == ' ')) error.pop_back();
    // A failed connection is still an object to be freed, and its message had to be copied first.
    PQfinish(conn);
    return nullptr;
  }
  PQsetClientEncoding(conn, "UTF8");
  // Server notices ("table does not exist, skipping") are not errors.
  PQsetNoticeProcessor(conn, [](void*, const char*) {}, nullptr);
  // The new object takes over conn and closes it; the guard's time limit is not set until
  // SetGuard.
  return std::make_unique<TPgConnection>(conn);
}

}  // namespace plat
