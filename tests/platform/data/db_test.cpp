// The database module against a real SQLite file and a real PostgreSQL
// server started for this test program.
#include "db.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "../support/pg_test_server.h"

namespace {

using plat::DbConnection;
using plat::DbStep;
using plat::DbType;

TEST(DbScan, ParametersOutsideQuotesCommentsAndCasts) {
  struct Case {
    const char* sql;
    std::vector<std::string> names;
    const char* positional;
  };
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
  EXPECT_EQ(plat::DbBackendOf("postgresql://u@h/db"), plat::DbBackend::PostgreSQL);
  EXPECT_EQ(plat::DbBackendOf("Postgres://h/db"), plat::DbBackend::PostgreSQL);
  EXPECT_EQ(plat::DbBackendOf("pg:host=h dbname=d"), plat::DbBackend::PostgreSQL);
  EXPECT_EQ(plat::DbBackendOf("sqlite:/tmp/a.db"), plat::DbBackend::SQLite);
  EXPECT_EQ(plat::DbBackendOf("/tmp/a.db"), plat::DbBackend::SQLite);
}

TEST(DbScan, ValueNormalisation) {
  EXPECT_EQ(plat::DbNormalizeDateTime("2024-01-02T03:04:05.123+08"), "2024-01-02 03:04:05");
  EXPECT_EQ(plat::DbNormalizeDateTime("2024-01-02 03:04"), "2024-01-02 03:04:00");
  EXPECT_EQ(plat::DbNormalizeDateTime("2024-01-02"), "2024-01-02 00:00:00");
  EXPECT_EQ(plat::DbNormalizeDateTime("soon"), "soon");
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
  std::string err;
  auto st = db.Prepare(sql, err);
  EXPECT_TRUE(st) << err;
  if (!st) return {};
  for (auto& [n, v] : params) EXPECT_TRUE(st->Bind(n, v)) << n;
  std::vector<std::vector<std::string>> out;
  DbStep s;
  bool first = true;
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
    EXPECT_EQ(st->ParamNames(), (std::vector<std::string>{"id", "name", "ok", "born", "score"}));
    EXPECT_TRUE(st->Bind("id", "7"));
    EXPECT_TRUE(st->Bind("name", evil));
    EXPECT_TRUE(st->Bind("ok", "1"));
    EXPECT_TRUE(st->Bind("born", "2024-02-29 13:14:15"));
    EXPECT_TRUE(st->Bind("score", "2.5"));
    EXPECT_FALSE(st->Bind("nope", "1"));
    EXPECT_EQ(st->Step(), DbStep::Done) << st->Error();
  }
  {
    auto st = db.Prepare("insert into person (id, name) values (:id, :name)", err);
    ASSERT_TRUE(st) << err;
    EXPECT_TRUE(st->Bind("id", "8"));
    EXPECT_TRUE(st->Bind("name", "王小明"));
    EXPECT_EQ(st->Step(), DbStep::Done) << st->Error();
  }

  const auto rows = Rows(db, "select id, name, ok, born, score from person where id >= :min order by id",
                         {{"min", "7"}});
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"id", "name", "ok", "born", "score"}));
  EXPECT_EQ(rows[1], (std::vector<std::string>{"7", evil, "1", "2024-02-29 13:14:15", "2.5"}));
  EXPECT_EQ(rows[2], (std::vector<std::string>{"8", "王小明", "", "", ""}));

  // Types of the current row.
  {
    auto st = db.Prepare("select id, name, ok, born, score from person where id = :id", err);
    ASSERT_TRUE(st);
    ASSERT_TRUE(st->Bind("id", "7"));
    ASSERT_EQ(st->Step(), DbStep::Row);
    EXPECT_EQ(st->ColumnType(0), DbType::Integer);
    EXPECT_EQ(st->ColumnType(1), DbType::Text);
    EXPECT_EQ(st->ColumnType(2), DbType::Boolean);
    EXPECT_EQ(st->ColumnType(3), DbType::DateTime);
    EXPECT_EQ(st->ColumnType(4), DbType::Real);
    EXPECT_EQ(st->Step(), DbStep::Done);
  }

  // No rows: Done at once; errors carry the backend's message.
  EXPECT_TRUE(Rows(db, "select id from person where id = :id", {{"id", "99"}}).empty());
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
    dir_ = std::filesystem::temp_directory_path() / ("dunso-db-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(DbSqlite, Scenario) {
  std::string err;
  auto db = DbConnection::Open("sqlite:" + (dir_ / "a.db").string(), err);
  ASSERT_TRUE(db) << err;
  EXPECT_EQ(db->Backend(), plat::DbBackend::SQLite);
  Scenario(*db);
  // The data is in the file: a second connection sees it.
  auto db2 = DbConnection::Open((dir_ / "a.db").string(), err);
  ASSERT_TRUE(db2) << err;
  EXPECT_EQ(Rows(*db2, "select count(*) as n from person").at(1).at(0), "2");
}

TEST_F(DbSqlite, OneStatementPerPrepareAndBadFiles) {
  std::string err;
  auto db = DbConnection::Open((dir_ / "b.db").string(), err);
  ASSERT_TRUE(db) << err;
  EXPECT_FALSE(db->Prepare("select 1; select 2", err));
  EXPECT_FALSE(err.empty());
  EXPECT_TRUE(db->Prepare("select 1;  ", err)) << err;
  EXPECT_FALSE(DbConnection::Open("sqlite:" + (dir_ / "no/such/dir/x.db").string(), err));
  EXPECT_FALSE(err.empty());
  EXPECT_FALSE(DbConnection::Open("", err));
}

TEST(DbPostgres, ScenarioOnARealServer) {
  TPgTestServer server;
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

}  // namespace
