// The database module against a real SQLite file and a real PostgreSQL
// server started for this test program.
#include "db.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "../support/pg_test_server.h"
#include "log.h"

namespace {

using plat::DbConnection;
using plat::DbStep;
using plat::DbType;

// Checks which colons count as parameters, and that the text around them passes through unchanged.
TEST(DbScan, ParametersOutsideQuotesCommentsAndCasts) {
  struct Case {
    const char* sql;
    std::vector<std::string> names;
    const char* positional;
  };
  // A repeated name keeps its first number: (:x, :y, :x) gives the names x, y and the text ($1,
  // $2, $1). A doubled quote does not end a string, nor does a backslashed one after E. A double
  // colon is a cast, block comments nest, and an unterminated quote runs to the end of the text.
  const Case cases[] = {
      {"select * from t where a=:a and b=:b", {"a", "b"}, "select * from t where a=$1 and b=$2"},
      {"insert into t values (:x, :y, :x)", {"x", "y"}, "insert into t values ($1, $2, $1)"},
      {"select ':no', \"a:b\" from t where c=:c", {"c"}, "select ':no', \"a:b\" from t where c=$1"},
      {"select 'it''s :no' , :p", {"p"}, "select 'it''s :no' , $1"},
      {"select E'\\' :no', :p", {"p"}, "select E'\\' :no', $1"},
      {"select x::int, :p::text", {"p"}, "select x::int, $1::text"},
      {"-- :no\nselect /* :no /* :no */ */ :p", {"p"}, "-- :no\nselect /* :no /* :no */ */ $1"},
      {"select $q$ :no $q$, :p", {"p"}, "select $q$ :no $q$, $1"},
      {"select :_a1, :b_2", {"_a1", "b_2"}, "select $1, $2"},
      {"select 1", {}, "select 1"},
      {"select ':unterminated", {}, "select ':unterminated"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    const auto scan = plat::DbScanParams(c.sql, true);
    EXPECT_EQ(scan.names, c.names);
    EXPECT_EQ(scan.sql, c.positional);
  }
}

TEST(DbScan, BackendFromConnectionString) {
  // The scheme is matched without regard to case, and both URLs and the pg: form lead to
  // PostgreSQL. A bare path without a scheme means SQLite.
  EXPECT_EQ(plat::DbBackendOf("postgresql://u@h/db"), plat::DbBackend::PostgreSQL);
  EXPECT_EQ(plat::DbBackendOf("Postgres://h/db"), plat::DbBackend::PostgreSQL);
  EXPECT_EQ(plat::DbBackendOf("pg:host=h dbname=d"), plat::DbBackend::PostgreSQL);
  EXPECT_EQ(plat::DbBackendOf("sqlite:/tmp/a.db"), plat::DbBackend::SQLite);
  EXPECT_EQ(plat::DbBackendOf("/tmp/a.db"), plat::DbBackend::SQLite);
}

TEST(DbScan, ValueNormalisation) {
  // The fraction and the zone are cut off, not converted: 03:04:05.123+08 stays 03:04:05. Missing
  // parts are filled with zeros, and text that is no date comes back as it was.
  EXPECT_EQ(plat::DbNormalizeDateTime("2024-01-02T03:04:05.123+08"), "2024-01-02 03:04:05");
  EXPECT_EQ(plat::DbNormalizeDateTime("2024-01-02 03:04"), "2024-01-02 03:04:00");
  EXPECT_EQ(plat::DbNormalizeDateTime("2024-01-02"), "2024-01-02 00:00:00");
  EXPECT_EQ(plat::DbNormalizeDateTime("soon"), "soon");
  // Too short for a date: kept as it is, nothing read past its end.
  for (const char* cut : {"2228", "2024-", "2024-01", "2024-01-0"})
    EXPECT_EQ(plat::DbNormalizeDateTime(std::string(cut)), cut);
  // Words and numbers both end up as 1 or 0; a number other than zero, such as 2, counts as true.
  EXPECT_EQ(plat::DbNormalizeBool("t"), "1");
  EXPECT_EQ(plat::DbNormalizeBool("false"), "0");
  EXPECT_EQ(plat::DbNormalizeBool("0"), "0");
  EXPECT_EQ(plat::DbNormalizeBool("2"), "1");
  EXPECT_EQ(plat::DbFormatReal(2.5), "2.5");
  EXPECT_EQ(plat::DbFormatReal(0.1), "0.1");
}

// Rows of a query as texts, names first.
std::vector<std::vector<std::string>> Rows(DbConnection& db, const std::string& sql,
                                           std::vector<std::pair<std::string, std::string>> params = {}) {
  // The names row is added when the first data row arrives, so a query without rows gives an empty
  // result and not a lone header. Callers therefore find the first data row at index 1. A
  // statement that cannot be prepared fails the test and also returns empty.
  std::string err;
  auto st = db.Prepare(sql, err);
  EXPECT_TRUE(st) << err;
  if (!st) return {};
  for (auto& [n, v] : params) EXPECT_TRUE(st->Bind(n, v)) << n;
  std::vector<std::vector<std::string>> out;
  DbStep s;
  bool first = true;
  // The loop ends on Done and on Error alike, so the last step is kept and checked afterwards.
  // Otherwise a query that broke off halfway would pass for a short result.
  while ((s = st->Step()) == DbStep::Row) {
    if (first) {
      out.emplace_back();
      for (int i = 0; i < st->ColumnCount(); ++i) out.back().push_back(st->ColumnName(i));
      first = false;
    }
    out.emplace_back();
    for (int i = 0; i < st->ColumnCount(); ++i) out.back().push_back(st->ColumnText(i));
  }
  EXPECT_EQ(s, DbStep::Done) << st->Error();
  return out;
}

// The same work on either backend.
void Scenario(DbConnection& db) {
  // Starts by dropping the table, so leftovers do not matter, and ends with two rows, ids 7 and 8.
  // The SQLite test counts on those two rows when it opens the file a second time.
  std::string err;
  ASSERT_TRUE(db.Exec("drop table if exists person", err)) << err;
  ASSERT_TRUE(db.Exec("create table person (id integer primary key, name varchar(40), "
                      "ok boolean, born timestamp, score real)",
                      err))
      << err;

  // Values go in as values: quotes and statement text inside stay data.
  const std::string evil = "x'); drop table person; --";
  {
    auto st = db.Prepare("insert into person (id, name, ok, born, score) "
                         "values (:id, :name, :ok, :born, :score)",
                         err);
    ASSERT_TRUE(st) << err;
    // Names come back without the colon, in the order of their first use in the statement.
    EXPECT_EQ(st->ParamNames(), (std::vector<std::string>{"id", "name", "ok", "born", "score"}));
    // Values are bound as text whatever the column's type, and must come back in their normal text
    // form below: 1 for the boolean, 2.5 for the real.
    EXPECT_TRUE(st->Bind("id", "7"));
    EXPECT_TRUE(st->Bind("name", evil));
    EXPECT_TRUE(st->Bind("ok", "1"));
    EXPECT_TRUE(st->Bind("born", "2024-02-29 13:14:15"));
    EXPECT_TRUE(st->Bind("score", "2.5"));
    // Binding a name the statement does not have is reported by the return value and does not
    // spoil the statement, which still runs in the next line.
    EXPECT_FALSE(st->Bind("nope", "1"));
    EXPECT_EQ(st->Step(), DbStep::Done) << st->Error();
  }
  {
    // The columns left out here become nulls, which the query below reads back. The name is
    // outside ASCII to check that the text survives the round trip.
    auto st = db.Prepare("insert into person (id, name) values (:id, :name)", err);
    ASSERT_TRUE(st) << err;
    EXPECT_TRUE(st->Bind("id", "8"));
    EXPECT_TRUE(st->Bind("name", "王小明"));
    EXPECT_EQ(st->Step(), DbStep::Done) << st->Error();
  }

  const auto rows = Rows(db, "select id, name, ok, born, score from person where id >= :min order by id",
                         {{"min", "7"}});
  // Three entries for two records: the column names come first.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"id", "name", "ok", "born", "score"}));
  // The text with the drop statement comes back whole, and the table is still there to be queried,
  // so it was stored as data.
  EXPECT_EQ(rows[1], (std::vector<std::string>{"7", evil, "1", "2024-02-29 13:14:15", "2.5"}));
  // A null reads as empty text, so by its text alone it cannot be told from an empty string.
  EXPECT_EQ(rows[2], (std::vector<std::string>{"8", "王小明", "", "", ""}));

  // Types of the current row.
  {
    auto st = db.Prepare("select id, name, ok, born, score from person where id = :id", err);
    ASSERT_TRUE(st);
    ASSERT_TRUE(st->Bind("id", "7"));
    ASSERT_EQ(st->Step(), DbStep::Row);
    EXPECT_EQ(st->ColumnType(0), DbType::Integer);
    EXPECT_EQ(st->ColumnType(1), DbType::Text);
    // SQLite has no storage class for booleans or timestamps, so for these two columns the answer
    // has to come from the declared column type, not from the stored value.
    EXPECT_EQ(st->ColumnType(2), DbType::Boolean);
    EXPECT_EQ(st->ColumnType(3), DbType::DateTime);
    EXPECT_EQ(st->ColumnType(4), DbType::Real);
    EXPECT_EQ(st->Step(), DbStep::Done);
  }

  // No rows: Done at once; errors carry the backend's message.
  EXPECT_TRUE(Rows(db, "select id from person where id = :id", {{"id", "99"}}).empty());
  // Backends may notice an unknown column while preparing or not until the first step. Either is
  // accepted, as long as a message comes with it.
  auto bad = db.Prepare("select nosuchcolumn from person", err);
  if (bad) {
    EXPECT_EQ(bad->Step(), DbStep::Error);
    EXPECT_FALSE(bad->Error().empty());
  } else {
    EXPECT_FALSE(err.empty());
  }
  EXPECT_FALSE(db.Exec("insert into person (id) values (7)", err));  // duplicate key
  EXPECT_FALSE(err.empty());
}

class DbSqlite : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs that run side by side out of each other's folder. Tests
    // within one program reuse the same name, which works because TearDown removes the folder with
    // all it holds.
    dir_ = std::filesystem::temp_directory_path() / ("dunso-db-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(DbSqlite, Scenario) {
  std::string err;
  // Opened with the sqlite: prefix here and by bare path below; both must lead to the same file.
  auto db = DbConnection::Open("sqlite:" + (dir_ / "a.db").string(), err);
  ASSERT_TRUE(db) << err;
  EXPECT_EQ(db->Backend(), plat::DbBackend::SQLite);
  Scenario(*db);
  // The data is in the file: a second connection sees it.
  auto db2 = DbConnection::Open((dir_ / "a.db").string(), err);
  ASSERT_TRUE(db2) << err;
  // Index 1 skips the names row. The 2 is what Scenario leaves behind, since its last insert fails
  // on the duplicate key.
  EXPECT_EQ(Rows(*db2, "select count(*) as n from person").at(1).at(0), "2");
}

TEST_F(DbSqlite, OneStatementPerPrepareAndBadFiles) {
  std::string err;
  auto db = DbConnection::Open((dir_ / "b.db").string(), err);
  ASSERT_TRUE(db) << err;
  // Text after the first statement is refused instead of being silently dropped. A closing
  // semicolon followed by blanks is no second statement and is accepted.
  EXPECT_FALSE(db->Prepare("select 1; select 2", err));
  EXPECT_FALSE(err.empty());
  EXPECT_TRUE(db->Prepare("select 1;  ", err)) << err;
  // SQLite creates a missing file but not missing folders, so this open has to fail and give a
  // message.
  EXPECT_FALSE(DbConnection::Open("sqlite:" + (dir_ / "no/such/dir/x.db").string(), err));
  EXPECT_FALSE(err.empty());
  EXPECT_FALSE(DbConnection::Open("", err));
}

TEST(DbPostgres, ScenarioOnARealServer) {
  TPgTestServer server;
  // A machine without PostgreSQL skips the test and shows the server's reason, so the rest of the
  // program can still pass there.
  if (!server.Available()) GTEST_SKIP() << "PostgreSQL not available: " << server.Reason();
  std::string err;
  auto db = DbConnection::Open(server.ConnString(), err);
  ASSERT_TRUE(db) << err;
  EXPECT_EQ(db->Backend(), plat::DbBackend::PostgreSQL);
  Scenario(*db);
  // A refused connection reports why, without hanging.
  EXPECT_FALSE(DbConnection::Open("pg:host=127.0.0.1 port=" + std::to_string(server.Port()) +
                                      " dbname=nosuchdb user=postgres",
                                  err));
  EXPECT_NE(err.find("nosuchdb"), std::string::npos) << err;
}

// Runs sql on db while another thread cancels it after ms: the statement
// must fail as cancelled, and soon.
void ExpectCancelled(DbConnection& db, std::atomic<bool>& cancel, const char* sql, int ms) {
  // Exec blocks the calling thread, so the cancel has to come from another one. The flag goes up
  // before Interrupt is called, so a statement ended by the interrupt can find it set.
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    cancel = true;
    db.Interrupt();
  });
  std::string err;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(db.Exec(sql, err));
  // Joined before the flag is cleared. Otherwise a statement that failed early would let the
  // stopper raise the flag, or interrupt the connection, after this function had returned.
  stopper.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  // The exact text matters: it tells a cancel from a time limit or from an ordinary SQL error,
  // which would also make Exec return false.
  EXPECT_EQ(err, "statement cancelled");
  // The guard of the connection points at this flag, so leaving it set would cancel the statements
  // that follow.
  cancel = false;
}

// Untrusted SQL on SQLite: what reaches beyond the database file is refused,
// the rest runs; the file outside is never created or read.
TEST_F(DbSqlite, UntrustedStatementsStayInsideTheDatabase) {
  std::string err;
  {
    // The outside file is made through its own connection, which closes at the end of the block,
    // so no lock is left on it when the guarded connection tries to reach it.
    auto other = DbConnection::Open((dir_ / "other.db").string(), err);
    ASSERT_TRUE(other && other->Exec("create table secret (x)", err) &&
                other->Exec("insert into secret values ('hidden')", err))
        << err;
  }
  auto db = DbConnection::Open((dir_ / "g.db").string(), err);
  ASSERT_TRUE(db) << err;
  // Created before the guard is set; the table_info, insert and count cases below use it.
  ASSERT_TRUE(db->Exec("create table t (a)", err)) << err;
  plat::DbGuard guard;
  guard.untrusted = true;
  ASSERT_TRUE(db->SetGuard(guard));
  const std::string other = (dir_ / "other.db").string(), copy = (dir_ / "copy.db").string();
  struct Case {
    std::string sql;
    bool runs;
  };
  // The pairs show where the line runs. Asking for journal_mode passes but setting it is refused;
  // a plain vacuum passes but one into another file is refused. Setting foreign_keys, which
  // affects just this connection, passes. The recursive query shows that ordinary computing is
  // left alone.
  const Case cases[] = {
      {"attach database '" + other + "' as o", false},
      {"attach database ':memory:' as m", false},
      {"attach database 'file:" + other + "?mode=ro' as o", false},
      {"detach database main", false},
      {"vacuum main into '" + copy + "'", false},
      {"vacuum into '" + copy + "'", false},
      {"select load_extension('/nonexistent/lib.so')", false},
      {"pragma journal_mode = wal", false},
      {"pragma main.journal_mode = delete", false},
      {"pragma temp_store_directory = '" + dir_.string() + "'", false},
      {"pragma writable_schema = 1", false},
      {"pragma mmap_size = 1000000", false},
      {"pragma locking_mode = exclusive", false},
      {"pragma busy_timeout = 100000000", false},
      {"pragma schema_version = 12", false},
      {"vacuum", true},
      {"pragma journal_mode", true},
      {"pragma table_info(t)", true},
      {"pragma foreign_keys = 1", true},
      {"pragma integrity_check", true},
      {"insert into t values (1)", true},
      {"select count(*) from t", true},
      {"with recursive c(x) as (select 1 union all select x + 1 from c where x < 10) select sum(x) from c", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(db->Exec(c.sql, err), c.runs) << err;
  }
  // Both vacuum statements named this file, so its absence shows they were stopped before writing
  // and did not merely report an error.
  EXPECT_FALSE(std::filesystem::exists(copy));
  // The mode is still SQLite's default for a file, so the refused change to wal had no effect.
  EXPECT_EQ(Rows(*db, "pragma journal_mode").at(1).at(0), "delete");
  // A trusted connection may do all of it again.
  ASSERT_TRUE(db->SetGuard({}));
  // The same attach failed above under the guard. Its success here shows that the guard was the
  // cause and not the path or the file, and that the guard can be taken off an open connection.
  EXPECT_TRUE(db->Exec("attach database '" + other + "' as o", err)) << err;
}

// A statement under a time limit fails when the limit passes, and one that
// waits for another connection's lock gives up when cancelled.
TEST_F(DbSqlite, TimeLimitCancelAndTransactions) {
  std::string err;
  auto db = DbConnection::Open((dir_ / "t.db").string(), err);
  ASSERT_TRUE(db) << err;
  std::atomic<bool> cancel{false};
  plat::DbGuard guard;
  guard.timeout_ms = 200;
  guard.cancel = &cancel;
  ASSERT_TRUE(db->SetGuard(guard));
  // The recursion has no end condition, so the count cannot finish by itself. A return from Exec
  // means that something stopped it.
  const char* forever = "with recursive c(x) as (select 1 union all select x + 1 from c) select count(*) from c";
  EXPECT_FALSE(db->Exec(forever, err));
  EXPECT_NE(err.find("time limit of 200 ms"), std::string::npos) << err;
  // The connection works on afterwards.
  EXPECT_TRUE(db->Exec("create table t (a)", err)) << err;

  // Zero means no limit. With the 200 ms limit still on, a slow machine could report the time
  // limit where the cancel is expected.
  guard.timeout_ms = 0;
  ASSERT_TRUE(db->SetGuard(guard));
  ExpectCancelled(*db, cancel, forever, 100);

  // Waiting for a lock another connection holds: cancelled, it stops
  // waiting long before the five seconds a lock is waited for.
  auto other = DbConnection::Open((dir_ / "t.db").string(), err);
  // An immediate transaction takes the write lock at once, before writing anything, so the insert
  // on the first connection has to wait.
  ASSERT_TRUE(other && other->Exec("begin immediate", err)) << err;
  EXPECT_TRUE(other->InTransaction());
  // Unlike ExpectCancelled, this thread sets the flag without calling Interrupt, so the wait for
  // the lock has to look at the flag itself.
  std::thread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    cancel = true;
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(db->Exec("insert into t values (1)", err));
  canceller.join();
  // The bound of four seconds lies below the five of the lock wait, so a wait that ran its full
  // time would fail here even though Exec returned false.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
  cancel = false;
  // Releases the lock; the insert that was cancelled then succeeds on the same connection, which
  // shows that the lock was all that stood in its way.
  ASSERT_TRUE(other->Exec("rollback", err));
  EXPECT_FALSE(other->InTransaction());
  EXPECT_TRUE(db->Exec("insert into t values (1)", err)) << err;
}

// On PostgreSQL the role decides what untrusted SQL reaches: an ordinary
// role cannot run programs or read the server's files; a superuser role is
// logged. Time limits and cancels end statements on the server.
TEST(DbPostgres, OrdinaryRoleTimeLimitAndCancel) {
  TPgTestServer server;
  if (!server.Available()) GTEST_SKIP() << "PostgreSQL not available: " << server.Reason();
  std::string err;
  auto admin = DbConnection::Open(server.ConnString(), err);
  ASSERT_TRUE(admin) << err;
  const std::string conn = server.OrdinaryRole("app");
  ASSERT_FALSE(conn.empty());

  std::vector<std::string> logged;
  // The sink lambda captures nothing, so it reaches the list through this static pointer, which
  // must be set before the sink is installed.
  static std::vector<std::string>* sink_lines;
  sink_lines = &logged;
  plat::SetLogSink([](void*, std::string_view l) { sink_lines->emplace_back(l); }, nullptr);
  plat::DbGuard guard;
  guard.untrusted = true;
  ASSERT_TRUE(admin->SetGuard(guard));
  auto db = DbConnection::Open(conn, err);
  ASSERT_TRUE(db) << err;
  ASSERT_TRUE(db->SetGuard(guard));
  // The sink is removed before logged goes out of scope; a later log line would otherwise be added
  // to a vector that no longer exists. Both guards are set while it is in place, so exactly one
  // line means the superuser was reported and the ordinary role was not.
  plat::SetLogSink(nullptr, nullptr);
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find("superuser role postgres"), std::string::npos) << logged[0];

  const std::string marker = "/tmp/dunso-pg-program-" + std::to_string(::getpid());
  // These try to run a program, write a server file, read one, list a folder, and load a file into
  // a table. PostgreSQL ties all of them to special rights that an ordinary role lacks.
  const std::string cases[] = {
      "copy (select 1) to program 'touch " + marker + "'",
      "copy (select 1) to '" + marker + "'",
      "select pg_read_file('/etc/hostname')",
      "select pg_ls_dir('/')",
      "copy t from '/etc/hostname'",
  };
  // The table has to exist before the loop: without it the copy into t would fail for a missing
  // table and show nothing about rights.
  ASSERT_TRUE(db->Exec("create table t (a text)", err)) << err;
  for (const std::string& sql : cases) {
    SCOPED_TRACE(sql);
    EXPECT_FALSE(db->Exec(sql, err));
  }
  // Both the program and the plain copy would have created this file, so its absence covers the
  // first two cases.
  EXPECT_FALSE(std::filesystem::exists(marker));
  EXPECT_TRUE(db->Exec("insert into t values ('ok')", err)) << err;

  std::atomic<bool> cancel{false};
  // The limit of 300 ms is far below the 30 seconds of sleep, so the limit must end the statement.
  // The message is the server's own and differs from the SQLite one.
  guard.timeout_ms = 300;
  guard.cancel = &cancel;
  ASSERT_TRUE(db->SetGuard(guard));
  EXPECT_FALSE(db->Exec("select pg_sleep(30)", err));
  EXPECT_NE(err.find("statement timeout"), std::string::npos) << err;
  guard.timeout_ms = 0;
  ASSERT_TRUE(db->SetGuard(guard));
  ExpectCancelled(*db, cancel, "select pg_sleep(30)", 200);
  // The transaction is opened and closed with plain SQL through Exec, and InTransaction has to
  // follow it.
  EXPECT_TRUE(db->Exec("begin", err));
  EXPECT_TRUE(db->InTransaction());
  EXPECT_TRUE(db->Exec("rollback", err));
  EXPECT_FALSE(db->InTransaction());
}

}  // namespace
