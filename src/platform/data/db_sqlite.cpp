// SQLite backend: a file database opened read-write (created when missing).
#include <sqlite3.h>

#include <array>
#include <cctype>
#include <chrono>
#include <ctime>
#include <string_view>
#include <thread>

#include "db_backends.h"
#include "lazylib.h"

namespace plat {

namespace {

// SQLite is opened with the first database, not at start.
constinit LazyLibrary g_sqlite("libsqlite3.so.0");
PLAT_LAZY_FUNCTION(g_sqlite, sqlite3_bind_parameter_count);
PLAT_LAZY_FUNCTION(g_sqlite, sqlite3_bind_parameter_index);
PLAT_LAZY_FUNCTION(g_sqlite, sqlite3_bind_parameter_name);
PLAT_LAZY_FUNCTION(g_sqlite, sqlite3_bind_text64);
PLAT_LAZY_FUNCTION(g_sqlite, sqlite3_busy_handler);
PLAT_LAZY_FUNCTION(g_sqlite, sqlite3_close_v2);
PLAT_LAZY_FUNCTION(g_sqlite, sqlite3_column_blob);
PLAT_LAZY_FUNCTION(g_sqlite, sqlite3_column_bytes);
PLAT_LAZY_FUNCTION(g_sqlite, sqlite3_column_count);
PLAT_LAZY_FUNCTION(g_sqlite, sqlite3_column_decltype);
PLAT_LAZY_FUNCTION(g_sqlite, sqlite3_column_double);
PLAT_LAZY_FUNCTION(g_sqlite, sqlite3_column_int64);
PLAT_LAZY_FUNCTION(g_sqlite, sqlite3_column_name);
PLAT_LAZY_FUNCTION(g_sqlite, sqlite3_column_text);
PLAT_LAZY_FUNCTION(g_sqlite, sqlite3_column_type);
PLAT_LAZY_FUNCTION(g_sqlite, sqlite3_db_config);
PLAT_LAZY_FUNCTION(g_sqlite, sqlite3_errmsg);
PLAT_LAZY_FUNCTION(g_sqlite, sqlite3_errstr);
PLAT_LAZY_FUNCTION(g_sqlite, sqlite3_extended_result_codes);
PLAT_LAZY_FUNCTION(g_sqlite, sqlite3_finalize);
PLAT_LAZY_FUNCTION(g_sqlite, sqlite3_get_autocommit);
PLAT_LAZY_FUNCTION(g_sqlite, sqlite3_interrupt);
PLAT_LAZY_FUNCTION(g_sqlite, sqlite3_open_v2);
PLAT_LAZY_FUNCTION(g_sqlite, sqlite3_prepare_v2);
PLAT_LAZY_FUNCTION(g_sqlite, sqlite3_progress_handler);
PLAT_LAZY_FUNCTION(g_sqlite, sqlite3_set_authorizer);
PLAT_LAZY_FUNCTION(g_sqlite, sqlite3_step);

// word must be in upper case. A null decl, as for an expression column, contains nothing.
bool DeclContains(const char* decl, std::string_view word) {
  if (!decl) return false;
  std::string up;
  for (const char* p = decl; *p; ++p) up += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  return up.find(word) != std::string::npos;
}

using Clock = std::chrono::steady_clock;

// What the statements of one connection run under; shared by the
// connection and the handlers SQLite calls back.
struct TSqliteGuard {
  DbGuard guard;
  Clock::time_point deadline = Clock::time_point::max();
  bool Cancelled() const { return guard.cancel && guard.cancel->load(std::memory_order_relaxed); }
  bool Expired() const { return Clock::now() >= deadline; }
};

// Pragmas that may be given an argument by untrusted SQL: table
// introspection and switches that stay inside the connection.
constexpr std::array<std::string_view, 14> kPragmasWithArgument = {
    "table_info",  "table_xinfo",      "index_info",         "index_xinfo",         "index_list",
    "foreign_key_list", "foreign_key_check", "integrity_check", "quick_check", "foreign_keys",
    "defer_foreign_keys", "recursive_triggers", "case_sensitive_like", "optimize"};

// b must be in lower case. Both must end together, so a longer name with the same start does not
// match.
bool EqualsNoCase(const char* a, std::string_view b) {
  std::size_t i = 0;
  for (; a[i] && i < b.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
  return a[i] == 0 && i == b.size();
}

int Authorize(void*, int action, const char* a1, const char* a2, const char*, const char*) {
  switch (action) {
    case SQLITE_ATTACH:
      // A plain VACUUM attaches its temporary database, named "".
      return a1 && a1[0] == 0 ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_DETACH:
      return SQLITE_DENY;
    case SQLITE_FUNCTION:
      return a2 && EqualsNoCase(a2, "load_extension") ? SQLITE_DENY : SQLITE_OK;
    case SQLITE_PRAGMA:
      if (!a2) return SQLITE_OK;  // reading a setting
      for (std::string_view p : kPragmasWithArgument)
        if (a1 && EqualsNoCase(a1, p)) return SQLITE_OK;
      return SQLITE_DENY;
    default:
      return SQLITE_OK;
  }
}

// A nonzero return makes the running sqlite3_step end with SQLITE_INTERRUPT.
int Progress(void* p) {
  const auto* g = static_cast<const TSqliteGuard*>(p);
  return g->Cancelled() || g->Expired() ? 1 : 0;
}

// Waits for a lock held by another connection for up to five seconds, in
// short naps, giving up early when the statement is cancelled or out of
// time.
int Busy(void* p, int count) {
  constexpr int kNapMs = 10, kBusyMs = 5000;
  const auto* g = static_cast<const TSqliteGuard*>(p);
  // count is how often this lock has already been waited for, so 500 naps of 10 ms reach the
  // limit. Returning 0 makes SQLite give up with a busy error.
  if (count * kNapMs >= kBusyMs || g->Cancelled() || g->Expired()) return 0;
  std::this_thread::sleep_for(std::chrono::milliseconds(kNapMs));
  return 1;
}

// Owns st_ but borrows the handle and the guard from its connection, which must outlive it. Rows
// are computed one Step at a time, so column values are only good until the next Step.
class TSqliteStatement final : public DbStatement {
 public:
  TSqliteStatement(sqlite3* db, sqlite3_stmt* st, TSqliteGuard* guard) : db_(db), st_(st), guard_(guard) {
    // Parameters count from 1, and a name used twice has one index, so names_ holds it once. A
    // nameless "?" gives a null name.
    const int n = sqlite3_bind_parameter_count(st_);
    for (int i = 1; i <= n; ++i) {
      const char* name = sqlite3_bind_parameter_name(st_, i);
      // Only ":name" parameters; "?" and the other prefixes stay unbound.
      if (name && name[0] == ':') names_.emplace_back(name + 1);
    }
  }
  ~TSqliteStatement() override { sqlite3_finalize(st_); }

  const std::vector<std::string>& ParamNames() const override { return names_; }

  bool Bind(std::string_view name, std::string_view value) override {
    std::string key = ":";
    key.append(name);
    // SQLite keeps the names with their colon. Index 0 means no such parameter.
    const int index = sqlite3_bind_parameter_index(st_, key.c_str());
    if (index <= 0) return false;
    // SQLITE_TRANSIENT has SQLite copy the text, so value may go away after the call. The bind is
    // also refused while the statement is partway through its rows.
    return sqlite3_bind_text64(st_, index, value.data(), value.size(), SQLITE_TRANSIENT,
                               SQLITE_UTF8) == SQLITE_OK;
  }

  DbStep Step() override {
    // SQLite would start a finished statement over on the next sqlite3_step, running it twice.
    if (done_) return DbStep::Done;
    const int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW) return DbStep::Row;
    done_ = true;
    if (rc == SQLITE_DONE) return DbStep::Done;
    // The cause is looked up in the guard, as SQLite reports both a cancel and a timeout as an
    // interrupt. The mask takes the primary code from the extended ones OpenSqlite turns on.
    if (guard_->Cancelled())
      error_ = "statement cancelled";
    else if ((rc & 0xFF) == SQLITE_INTERRUPT && guard_->Expired())
      error_ = "statement ran past its time limit of " + std::to_string(guard_->guard.timeout_ms) + " ms";
    else
      error_ = sqlite3_errmsg(db_);
    return DbStep::Error;
  }

  int ColumnCount() const override { return sqlite3_column_count(st_); }

  Utf8String ColumnName(int i) const override {
    const char* n = sqlite3_column_name(st_, i);
    return n ? n : "";
  }

  // SQLite types values, not columns, and has no boolean or date storage, so the declared type
  // decides those first: "DATETIME" and "TIMESTAMP" give DateTime. An expression has no declared
  // type and goes by its storage.
  DbType ColumnType(int i) const override {
    const int t = sqlite3_column_type(st_, i);
    if (t == SQLITE_NULL) return DbType::Null;
    const char* decl = sqlite3_column_decltype(st_, i);
    if (DeclContains(decl, "BOOL")) return DbType::Boolean;
    if (DeclContains(decl, "DATE") || DeclContains(decl, "TIME")) return DbType::DateTime;
    switch (t) {
      case SQLITE_INTEGER: return DbType::Integer;
      case SQLITE_FLOAT: return DbType::Real;
      case SQLITE_BLOB: return DbType::Blob;
      default: return DbType::Text;
    }
  }

  Utf8String ColumnText(int i) const override {
    switch (ColumnType(i)) {
      case DbType::Null: return {};
      case DbType::Integer: return std::to_string(sqlite3_column_int64(st_, i));
      case DbType::Real: return DbFormatReal(sqlite3_column_double(st_, i));
      case DbType::Blob: {
        // The pointer is fetched before the length, the order SQLite asks for; an empty blob gives
        // null, which DbHex does not read at length 0.
        const void* p = sqlite3_column_blob(st_, i);
        return DbHex(p, static_cast<std::size_t>(sqlite3_column_bytes(st_, i)));
      }
      case DbType::Boolean:
        if (sqlite3_column_type(st_, i) == SQLITE_INTEGER)
          return sqlite3_column_int64(st_, i) != 0 ? "1" : "0";
        return DbNormalizeBool(Raw(i));
      case DbType::DateTime:
        // 0 gives "1970-01-01 00:00:00", in UTC. Text and real values go through
        // DbNormalizeDateTime, which leaves a plain number as it is.
        if (sqlite3_column_type(st_, i) == SQLITE_INTEGER) {
          // Seconds since 1970, the other form SQLite's date functions take.
          const std::time_t t = static_cast<std::time_t>(sqlite3_column_int64(st_, i));
          std::tm tm{};
          char buf[32];
          if (gmtime_r(&t, &tm) && std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm))
            return buf;
          // Reached when the year is out of gmtime_r's range; the plain number is shown.
          return std::to_string(sqlite3_column_int64(st_, i));
        }
        return DbNormalizeDateTime(Raw(i));
      case DbType::Text: return Raw(i);
    }
    return {};
  }

  const std::string& Error() const override { return error_; }

 private:
  Utf8String Raw(int i) const {
    // sqlite3_column_text may convert the value to UTF-8, so the byte count is asked for
    // afterwards and fits the converted text.
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, i));
    return p ? Utf8String(p, static_cast<std::size_t>(sqlite3_column_bytes(st_, i))) : "";
  }

  sqlite3* db_;
  sqlite3_stmt* st_;
  TSqliteGuard* guard_;
  std::vector<std::string> names_;
  std::string error_;
  bool done_ = false;
};

class TSqliteConnection final : public DbConnection {
 public:
  // SQLite keeps the address of guard_ for its callbacks, so the object must stay where it is.
  // Without a guard Busy waits its full five seconds.
  explicit TSqliteConnection(sqlite3* db) : db_(db) {
    sqlite3_busy_handler(db_, &Busy, &guard_);
  }
  ~TSqliteConnection() override { sqlite3_close_v2(db_); }

  DbBackend Backend() const override { return DbBackend::SQLite; }

  bool SetGuard(const DbGuard& guard) override {
    guard_.guard = guard;
    // The progress handler runs every thousand virtual machine steps: the
    // clock is read rarely enough to cost nothing measurable.
    const bool watch = guard.timeout_ms != 0 || guard.cancel != nullptr;
    sqlite3_progress_handler(db_, watch ? 1000 : 0, watch ? &Progress : nullptr, &guard_);
    if (!guard.untrusted) {
      sqlite3_set_authorizer(db_, nullptr, nullptr);
      return true;
    }
    // on receives the setting in force after the call, so defensive mode counts only when it reads
    // back as 1. Any step that fails makes SetGuard return false.
    int on = 0;
    return sqlite3_set_authorizer(db_, &Authorize, nullptr) == SQLITE_OK &&
           sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, &on) == SQLITE_OK && on == 1 &&
           sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, &on) == SQLITE_OK &&
           sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, &on) == SQLITE_OK;
  }

  void Interrupt() override { sqlite3_interrupt(db_); }
  bool InTransaction() const override { return sqlite3_get_autocommit(db_) == 0; }

  std::unique_ptr<DbStatement> Prepare(std::string_view sql, std::string& error) override {
    // The time limit runs from here to the statement's last step.
    const std::uint32_t ms = guard_.guard.timeout_ms;
    guard_.deadline = ms ? Clock::now() + std::chrono::milliseconds(ms) : Clock::time_point::max();
    sqlite3_stmt* st = nullptr;
    const char* tail = nullptr;
    // The size is passed because sql need not end in a null; tail is left at the first byte after
    // the first statement.
    if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &st, &tail) !=
        SQLITE_OK) {
      error = sqlite3_errmsg(db_);
      return nullptr;
    }
    // Text with nothing but blanks or comments compiles without error to no statement.
    if (!st) {
      error = "empty statement";
      return nullptr;
    }
    // One statement per request: trailing statements are refused rather
    // than silently dropped.
    const char* end = sql.data() + sql.size();
    // "select 1; ;" passes, "select 1; select 2" leaves " select 2" and is refused.
    for (const char* p = tail; p && p < end; ++p) {
      if (!std::isspace(static_cast<unsigned char>(*p)) && *p != ';') {
        sqlite3_finalize(st);
        error = "only one statement per request";
        return nullptr;
      }
    }
    return std::make_unique<TSqliteStatement>(db_, st, &guard_);
  }

 private:
  sqlite3* db_;
  TSqliteGuard guard_;
};

}  // namespace

std::unique_ptr<DbConnection> OpenSqlite(std::string_view file, std::string& error) {
  if (file.empty()) {
    error = "no database file";
    return nullptr;
  }
  if (!g_sqlite.Open()) {
    error = "the SQLite library is not installed";
    return nullptr;
  }
  sqlite3* db = nullptr;
  const std::string name(file);
  // NOMUTEX drops SQLite's own locking, which fits the rule of one thread at a time per
  // connection.
  const int rc = sqlite3_open_v2(name.c_str(), &db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
  if (rc != SQLITE_OK) {
    // SQLite hands out a handle even when opening fails, except when out of memory; it carries the
    // message and must be closed, and closing null does nothing.
    error = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close_v2(db);
    return nullptr;
  }
  sqlite3_extended_result_codes(db, 1);
  return std::make_unique<TSqliteConnection>(db);
}

}  // namespace plat
