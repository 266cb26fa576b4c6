// The SQL-over-UDP server on loopback against a real SQLite file and a
// real PostgreSQL server: requests from a buffer-command client, answers
// decoded here and, independently, by Python's zlib and ElementTree.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "../../support/pg_test_server.h"
#include "db.h"
#include "log.h"
#include "uXmlTable.h"
#include "uv4Zlib.h"
#include "uv4db_Server.h"

namespace {

constexpr Cardinal kUser = 1001;
constexpr const char* kPass = "s3cret-pass";
constexpr const char* kAgent = "agent-pass";

Cardinal Loopback() { return ::inet_addr("127.0.0.1"); }

// ----- Codecs -------------------------------------------------------------------------

TEST(SqlUdpWire, RequestLayoutAndChecks) {
  const auto req = dbudp::WriteRequest(1, 0x11223344, "ab", "xyz", "ZZZZ");
  ASSERT_EQ(req.size(), 87u);
  EXPECT_EQ(req[0], 1);
  EXPECT_EQ(req[1], 1);
  EXPECT_EQ(req[4], 0x44);
  EXPECT_EQ(req[7], 0x11);
  EXPECT_EQ(req[8], 2);
  EXPECT_EQ(req[9], 'a');
  EXPECT_EQ(req[41], 3);
  EXPECT_EQ(req[42], 'x');
  EXPECT_EQ(req[76], 4);
  EXPECT_EQ(req[80], 'Z');
  dbudp::TDbRequest r;
  ASSERT_EQ(dbudp::ReadRequest(req.data(), 87, r), dbudp::TDbRequestStatus::Ok);
  EXPECT_EQ(r.UserID, 0x11223344u);
  EXPECT_EQ(r.UserPass, "ab");
  EXPECT_EQ(r.AgentPass, "xyz");
  EXPECT_EQ(r.Xml, "ZZZZ");

  EXPECT_TRUE(dbudp::WriteRequest(1, 1, std::string(33, 'p'), "", "").empty());

  struct Case {
    const char* what;
    std::size_t at;
    Byte value;
    Integer len;
    dbudp::TDbRequestStatus want;
  };
  const Case cases[] = {
      {"every length below 83", 0, 1, 82, dbudp::TDbRequestStatus::TooShort},
      {"XmlSize negative", 79, 0x80, 87, dbudp::TDbRequestStatus::BadXmlSize},
      {"XmlSize one more", 76, 5, 87, dbudp::TDbRequestStatus::SizeMismatch},
      {"one byte missing", 0, 1, 86, dbudp::TDbRequestStatus::SizeMismatch},
      {"UserPass length 33", 8, 33, 87, dbudp::TDbRequestStatus::BadShortString},
      {"AgentPass length 255", 41, 255, 87, dbudp::TDbRequestStatus::BadShortString},
      {"not a request", 0, 2, 87, dbudp::TDbRequestStatus::NotRequest},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto bad = req;
    bad[c.at] = c.value;
    EXPECT_EQ(dbudp::ReadRequest(bad.data(), c.len, r), c.want);
  }
  for (Integer len = 0; len < 83; ++len)
    EXPECT_EQ(dbudp::ReadRequest(req.data(), len, r), dbudp::TDbRequestStatus::TooShort);
  // The largest XmlSize that still fits a request frame.
  EXPECT_EQ(dbudp::WriteRequest(1, 1, "", "", std::string(40860 - 83, 'x')).size(), 40860u);
  EXPECT_TRUE(dbudp::WriteRequest(1, 1, "", "", std::string(40860 - 82, 'x')).empty());
}

TEST(SqlUdpWire, ResponseLayout) {
  std::vector<Byte> buf(64);
  const Integer n = dbudp::WriteResponse(buf.data(), 1, "abc");
  ASSERT_EQ(n, 22);
  EXPECT_EQ(buf[0], 2);
  EXPECT_EQ(buf[8], 1);
  EXPECT_EQ(buf[12], 3);
  EXPECT_EQ(buf[19], 'a');
  dbudp::TDbResponse r;
  ASSERT_TRUE(dbudp::ReadResponse(buf.data(), n, r));
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Xml, "abc");
  EXPECT_FALSE(dbudp::ReadResponse(buf.data(), n - 1, r));
  EXPECT_FALSE(dbudp::ReadResponse(buf.data(), 18, r));
}

// ----- Documents ----------------------------------------------------------------------

TEST(SqlUdpDocs, RequestDocument) {
  TXmlRequst q;
  q.SetSQL("insert into t (a, b)\nvalues (:a, :b) -- :c is a comment");
  EXPECT_EQ(q.ParamCount(), 2);
  EXPECT_EQ(q.ParamNameByIndex(0), "a");
  EXPECT_EQ(q.ParamNameByIndex(1), "b");
  EXPECT_EQ(q.ParamNameByIndex(2), "");
  q.SetParamValue("a", "1 < 2 & \"q\"\nline");
  q.SetParamValueByIndex(1, "two");
  q.SetParamValueByIndex(5, "extra");  // past the end: a new "P"
  EXPECT_EQ(q.ParamCount(), 3);
  EXPECT_EQ(q.ParamNameByIndex(2), "P");
  q.SetParamValue("new", "n");
  EXPECT_EQ(q.ParamCount(), 4);

  TXmlRequst back;
  ASSERT_TRUE(back.LoadCompressed(q.SaveCompressed(), 1 << 20));
  EXPECT_EQ(back.SQL(), "insert into t (a, b)\nvalues (:a, :b) -- :c is a comment");
  EXPECT_EQ(back.ParamValue("a"), "1 < 2 & \"q\"\nline");
  EXPECT_EQ(back.ParamValueByIndex(1), "two");
  EXPECT_EQ(back.ParamValue("new"), "n");
  const std::string text = back.SaveToText();
  EXPECT_NE(text.find("<xmlTable>"), std::string::npos);
  EXPECT_NE(text.find("<SQL Value="), std::string::npos);

  // Refused input leaves an empty, usable document.
  EXPECT_FALSE(back.LoadFromText("<other/>"));
  EXPECT_EQ(back.ParamCount(), 0);
  EXPECT_FALSE(back.LoadCompressed("not zlib", 1 << 20));
  // A bomb: a megabyte of blanks in a few kilobytes is cut off at the cap.
  const std::string bomb(4 << 20, ' ');
  const auto z = quillet::ZlibCompress(reinterpret_cast<const std::uint8_t*>(bomb.data()), bomb.size());
  EXPECT_FALSE(back.LoadCompressed(std::string(z.begin(), z.end()), dbudp::kMaxRequestText));
}

TEST(SqlUdpDocs, ResultTableNavigation) {
  TXmlTable t;
  ASSERT_TRUE(t.LoadFromText(
      "<xmlTable><Field f0=\"ID\" f1=\"Name\"/><Data>"
      "<d0 v0=\"1\" v1=\"a\"/><d1 v0=\"x2\" v1=\"b\"/><d2 v0=\"-3\" v1=\"c\"/></Data></xmlTable>"));
  EXPECT_EQ(t.RowCount(), 3);
  EXPECT_EQ(t.RecNo(), 0);
  EXPECT_FALSE(t.Eof());
  EXPECT_EQ(t.ColumnIndex("name"), 1);
  EXPECT_EQ(t.ColumnIndex("nope"), -1);
  EXPECT_EQ(t.ValueByName("NAME"), "a");
  EXPECT_EQ(t.IntByName("id"), 1);
  t.Next();
  EXPECT_EQ(t.IntByName("id"), 0);  // "x2" is no number
  t.Next();
  EXPECT_EQ(t.IntByName("id"), -3);
  EXPECT_FALSE(t.Eof());
  t.Next();  // at the last row: stays, end flag set
  EXPECT_TRUE(t.Eof());
  EXPECT_EQ(t.RecNo(), 2);
  EXPECT_EQ(t.Value(1), "c");
  t.First();
  EXPECT_EQ(t.Value(1), "a");
  t.Last();
  EXPECT_EQ(t.RecNo(), 2);
  EXPECT_EQ(t.Value(7), "");

  TXmlTable empty;
  ASSERT_TRUE(empty.LoadFromText("<xmlTable><Field f0=\"a\"/><Data/></xmlTable>"));
  EXPECT_EQ(empty.RowCount(), 0);
  EXPECT_EQ(empty.RecNo(), -1);
  EXPECT_TRUE(empty.Eof());
  EXPECT_EQ(empty.Value(0), "");
}

// ----- The server on loopback -----------------------------------------------------------

struct TAnswer {
  bool answered = false;
  Byte status = 255;
  std::string xml;  // compressed result document
};

class TLogCapture {
 public:
  TLogCapture() { plat::SetLogSink(&TLogCapture::Sink, this); }
  ~TLogCapture() { plat::SetLogSink(nullptr, nullptr); }
  std::vector<std::string> Lines() {
    std::lock_guard lock(mu_);
    return lines_;
  }
  bool Contains(std::string_view s) {
    for (const auto& l : Lines())
      if (l.find(s) != std::string::npos) return true;
    return false;
  }

 private:
  static void Sink(void* self, std::string_view text) {
    auto* c = static_cast<TLogCapture*>(self);
    std::lock_guard lock(c->mu_);
    c->lines_.emplace_back(text);
  }
  std::mutex mu_;
  std::vector<std::string> lines_;
};

Boolean STDCALL CheckLogin(void* data, Cardinal, Word, Cardinal user, const char* pass,
                           const char* agent) {
  ++*static_cast<std::atomic<int>*>(data);
  return user == kUser && std::string_view(pass) == kPass && std::string_view(agent) == kAgent;
}

class TDbRig {
 public:
  explicit TDbRig(const std::string& conn, bool with_login = true, const TDbServerLimits& limits = {}) {
    __Get_db_Server_Class(server_.put());
    Impl()->SetLimits(limits);
    if (with_login) server_->SetOnLogin(&CheckLogin, &logins_);
    server_->Open(conn.c_str());
    server_->SetPort(0);
    server_->SetActive(true);
    __Get_BufCmd_Client_Class(client_.put());
    client_->SetServer(Loopback(), server_->GetPort());
  }

  TAnswer Raw(const std::vector<Byte>& req, Cardinal timeout = 3000) {
    TAnswer a;
    std::vector<Byte> out(51201);
    Integer len = static_cast<Integer>(out.size());
    if (!client_->Request(req.data(), static_cast<Integer>(req.size()), out.data(), len, timeout))
      return a;
    dbudp::TDbResponse r;
    EXPECT_TRUE(dbudp::ReadResponse(out.data(), len, r));
    a.answered = true;
    a.status = r.Status;
    a.xml = std::string(r.Xml);
    return a;
  }

  TAnswer Run(Byte mode, const std::string& sql,
              const std::vector<std::pair<std::string, std::string>>& params = {},
              Cardinal user = kUser, const char* pass = kPass, Cardinal timeout = 3000) {
    TXmlRequst q;
    q.SetSQL(sql);
    for (auto& [n, v] : params) q.SetParamValue(n, v);
    return Raw(dbudp::WriteRequest(mode, user, pass, kAgent, q.SaveCompressed()), timeout);
  }

  Iv4db_Server* Server() { return server_.get(); }
  Tv4db_Server* Impl() { return static_cast<Tv4db_Server*>(server_.get()); }
  int Logins() const { return logins_; }
  // Drops the server (and with it every running statement).
  void Close() { server_.reset(); }

 private:
  std::atomic<int> logins_{0};
  TIntf<Iv4db_Server> server_;
  TIntf<Iv4BufCmdClient> client_;
};

// Python's reading of result documents, one JSON line each. Python starts
// once per batch: the documents of a scenario are gathered and read at the
// end.
class TPythonCheck {
 public:
  void Expect(const std::string& compressed, std::string json) {
    docs_.push_back(compressed);
    want_.push_back(std::move(json));
  }
  void Verify() {
    std::vector<std::string> files;
    std::string cmd = "python3 " DUNSO_SOURCE_DIR "/tests/peers/sqludp_result.py";
    for (const std::string& d : docs_) {
      char name[] = "/tmp/dunso-sqludp-XXXXXX";
      const int fd = ::mkstemp(name);
      ASSERT_GE(fd, 0);
      EXPECT_EQ(::write(fd, d.data(), d.size()), static_cast<ssize_t>(d.size()));
      ::close(fd);
      files.push_back(name);
      cmd += " ";
      cmd += name;
    }
    std::string out;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
      char buf[4096];
      std::size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
      EXPECT_EQ(::pclose(p), 0) << out;
    }
    for (const auto& f : files) ::unlink(f.c_str());
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
      if (out[i] == '\n') {
        lines.push_back(out.substr(start, i - start));
        start = i + 1;
      }
    }
    ASSERT_EQ(lines.size(), want_.size()) << out;
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], want_[i]) << "document " << i;
  }

 private:
  std::vector<std::string> docs_, want_;
};

std::string Json(const std::vector<std::string>& fields,
                 const std::vector<std::vector<std::string>>& rows) {
  auto list = [](const std::vector<std::string>& v) {
    std::string s = "[";
    for (std::size_t i = 0; i < v.size(); ++i) s += (i ? ", \"" : "\"") + v[i] + "\"";
    return s + "]";
  };
  std::string s = "{\"fields\": " + list(fields) + ", \"rows\": [";
  for (std::size_t i = 0; i < rows.size(); ++i) s += (i ? ", " : "") + list(rows[i]);
  return s + "]}";
}

// The whole behaviour against one database.
void Scenario(const std::string& conn) {
  std::string err;
  auto direct = plat::DbConnection::Open(conn, err);
  ASSERT_TRUE(direct) << err;
  ASSERT_TRUE(direct->Exec("drop table if exists member", err)) << err;
  ASSERT_TRUE(direct->Exec("drop table if exists bulk", err)) << err;
  ASSERT_TRUE(direct->Exec("create table member (id integer primary key, name varchar(60), "
                           "vip boolean, joined timestamp, score real)",
                           err))
      << err;

  TLogCapture log;
  TDbRig rig(conn);
  TPythonCheck py;

  // Statements in Mode 0: Status 0 and no document.
  const std::string evil = "O'Brien'); drop table member; --";
  TAnswer a = rig.Run(dbudp::kModeExec,
                      "insert into member (id, name, vip, joined, score) "
                      "values (:id, :name, :vip, :joined, :score)",
                      {{"id", "1"}, {"name", evil}, {"vip", "1"}, {"joined", "2024-03-05 06:07:08"},
                       {"score", "1.5"}});
  ASSERT_TRUE(a.answered);
  EXPECT_EQ(a.status, 0);
  EXPECT_TRUE(a.xml.empty());
  a = rig.Run(dbudp::kModeExec, "insert into member (id, name, vip) values (:id, :name, :vip)",
              {{"id", "2"}, {"name", "李雷"}, {"vip", "0"}});
  ASSERT_TRUE(a.answered);
  EXPECT_EQ(a.status, 0);

  // A parameter the SQL text does not name is logged and skipped.
  a = rig.Run(dbudp::kModeExec, "insert into member (id, name) values (:id, :name)",
              {{"id", "3"}, {"name", "Han"}, {"stray", "zzz-stray-value"}});
  ASSERT_TRUE(a.answered);
  EXPECT_EQ(a.status, 0);
  EXPECT_TRUE(log.Contains("Tv4db_Server set Param Error stray"));
  EXPECT_FALSE(log.Contains("zzz-stray-value"));

  // Mode 1: rows as the result document, read by Python on its own.
  a = rig.Run(dbudp::kModeQuery,
              "select id, name, vip, joined, score from member where id <= :max order by id",
              {{"max", "2"}});
  ASSERT_TRUE(a.answered);
  ASSERT_EQ(a.status, 0);
  py.Expect(a.xml,
            Json({"id", "name", "vip", "joined", "score"},
                 {{"1", evil, "1", "2024-03-05 06:07:08", "1.5"}, {"2", "李雷", "0", "", ""}}));
  TXmlTable t;
  ASSERT_TRUE(t.LoadCompressed(a.xml, 1 << 20));
  EXPECT_EQ(t.RowCount(), 2);
  EXPECT_EQ(t.ValueByName("NAME"), evil);
  // The value went in as data: the table is still there with three rows.
  a = rig.Run(dbudp::kModeQuery, "select count(*) as n from member");
  ASSERT_TRUE(t.LoadCompressed(a.xml, 1 << 20));
  EXPECT_EQ(t.IntByName("n"), 3);

  // No rows: Status 0, the columns, an empty "Data".
  a = rig.Run(dbudp::kModeQuery, "select id, name from member where id = :id", {{"id", "99"}});
  ASSERT_TRUE(a.answered);
  EXPECT_EQ(a.status, 0);
  py.Expect(a.xml, Json({"id", "name"}, {}));

  // Failing statements: Status 1, no document, logged without the document.
  log.Lines();
  a = rig.Run(dbudp::kModeExec, "insert into member (id) values (:id)", {{"id", "1"}});
  ASSERT_TRUE(a.answered);
  EXPECT_EQ(a.status, 1);
  EXPECT_TRUE(a.xml.empty());
  a = rig.Run(dbudp::kModeQuery, "select nosuchcolumn from member");
  EXPECT_EQ(a.status, 1);
  EXPECT_TRUE(log.Contains("Tv4db_Server!! Open Error select nosuchcolumn from member"));

  // Refused logins: Status 1 with XmlSize 0; passwords never logged.
  a = rig.Run(dbudp::kModeQuery, "select * from member", {}, kUser, "wrong-password");
  ASSERT_TRUE(a.answered);
  EXPECT_EQ(a.status, 1);
  EXPECT_TRUE(a.xml.empty());
  a = rig.Run(dbudp::kModeQuery, "select * from member", {}, 7, kPass);
  EXPECT_EQ(a.status, 1);
  EXPECT_TRUE(log.Contains("Tv4db_Server.DoOpen Error:UserID:7 ip:127.0.0.1"));
  for (const auto& l : log.Lines()) {
    EXPECT_EQ(l.find("wrong-password"), std::string::npos) << l;
    EXPECT_EQ(l.find(kPass), std::string::npos) << l;
    EXPECT_EQ(l.find(kAgent), std::string::npos) << l;
    EXPECT_EQ(l.find("<xmlTable"), std::string::npos) << l;
  }

  // Malformed requests get no answer at all.
  TXmlRequst q;
  q.SetSQL("select 1 as one");
  auto req = dbudp::WriteRequest(1, kUser, kPass, kAgent, q.SaveCompressed());
  auto bad = req;
  bad[76] ^= 1;  // XmlSize disagrees with the length
  EXPECT_FALSE(rig.Raw(bad, 300).answered);
  EXPECT_TRUE(log.Contains("Tv4db_Server DoOpen  Size Error Cmd:1 size:"));
  bad = req;
  bad[8] = 40;  // UserPass longer than its field
  EXPECT_FALSE(rig.Raw(bad, 300).answered);
  EXPECT_FALSE(rig.Raw(dbudp::WriteRequest(1, kUser, kPass, kAgent, "not zlib"), 300).answered);
  // The same request, whole, is answered.
  a = rig.Raw(req);
  ASSERT_TRUE(a.answered);
  py.Expect(a.xml, Json({"one"}, {{"1"}}));

  // A result that cannot fit one response says so with Status 1.
  ASSERT_TRUE(direct->Exec("create table bulk (id integer, blob varchar(200))", err)) << err;
  ASSERT_TRUE(direct->Exec("begin", err)) << err;
  std::mt19937 rng(7);
  for (int i = 0; i < 1200; ++i) {
    std::string v;
    for (int k = 0; k < 120; ++k) v += "0123456789abcdef"[rng() % 16];
    auto st = direct->Prepare("insert into bulk values (:i, :v)", err);
    ASSERT_TRUE(st) << err;
    ASSERT_TRUE(st->Bind("i", std::to_string(i)));
    ASSERT_TRUE(st->Bind("v", v));
    ASSERT_EQ(st->Step(), plat::DbStep::Done) << st->Error();
  }
  ASSERT_TRUE(direct->Exec("commit", err)) << err;
  a = rig.Run(dbudp::kModeQuery, "select * from bulk where id < :n order by id", {{"n", "1200"}});
  ASSERT_TRUE(a.answered);
  EXPECT_EQ(a.status, 1);
  EXPECT_TRUE(a.xml.empty());
  EXPECT_TRUE(log.Contains("Tv4db_Server Result too large"));
  // A part of it that fits is answered.
  a = rig.Run(dbudp::kModeQuery, "select * from bulk where id < :n order by id", {{"n", "100"}});
  ASSERT_TRUE(a.answered);
  EXPECT_EQ(a.status, 0);
  ASSERT_TRUE(t.LoadCompressed(a.xml, 1 << 20));
  EXPECT_EQ(t.RowCount(), 100);
  EXPECT_GT(rig.Logins(), 0);
  py.Verify();
}

TDbServerLimits SlowLimits(Cardinal timeout_ms) {
  TDbServerLimits l;
  l.StatementTimeoutMs = timeout_ms;
  return l;
}

// One statement that would run for a minute: it ends at its time limit;
// while it runs another client's login and query and a refused login are
// answered; deactivating the server in the middle of another one returns
// promptly; the server works again after.
void SlowStatementStallsNothing(TDbRig& rig, const std::string& slow) {
  TLogCapture log;
  TIntf<Iv4BufCmdClient> other;
  __Get_BufCmd_Client_Class(other.put());
  other->SetServer(Loopback(), rig.Server()->GetPort());
  auto ask = [&](Cardinal user, const char* pass) {
    TXmlRequst q;
    q.SetSQL("select 1 as one");
    const auto req = dbudp::WriteRequest(dbudp::kModeQuery, user, pass, kAgent, q.SaveCompressed());
    std::vector<Byte> out(51201);
    Integer len = static_cast<Integer>(out.size());
    dbudp::TDbResponse r;
    if (!other->Request(req.data(), static_cast<Integer>(req.size()), out.data(), len, 3000) ||
        !dbudp::ReadResponse(out.data(), len, r))
      return -1;
    return static_cast<int>(r.Status);
  };

  std::atomic<bool> slow_done{false};
  TAnswer slow_answer;
  std::thread runner([&] {
    slow_answer = rig.Run(dbudp::kModeQuery, slow, {}, kUser, kPass, 20000);
    slow_done = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(ask(kUser, kPass), 0);
  EXPECT_EQ(ask(kUser, "wrong"), 1);
  EXPECT_FALSE(slow_done.load()) << "the slow statement ended before the others were answered";
  runner.join();
  ASSERT_TRUE(slow_answer.answered);
  EXPECT_EQ(slow_answer.status, 1);
  EXPECT_TRUE(log.Contains("Tv4db_Server!! Open Error " + slow));

  // Deactivating while a statement runs under a long limit.
  TDbServerLimits l = rig.Impl()->Limits();
  l.StatementTimeoutMs = 120000;
  rig.Impl()->SetLimits(l);
  std::thread second([&] { (void)rig.Run(dbudp::kModeQuery, slow, {}, kUser, kPass, 2000); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto start = std::chrono::steady_clock::now();
  rig.Server()->SetActive(false);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  second.join();
  rig.Server()->SetActive(true);
  EXPECT_EQ(ask(kUser, kPass), 0);

  // And dropping the server in the middle of one.
  std::thread third([&] { (void)rig.Run(dbudp::kModeQuery, slow, {}, kUser, kPass, 1000); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto drop = std::chrono::steady_clock::now();
  rig.Close();
  EXPECT_LT(std::chrono::steady_clock::now() - drop, std::chrono::seconds(10));
  third.join();
}

class SqlUdpSqlite : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("dunso-sqludp-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    conn_ = "sqlite:" + (dir_ / "data.db").string();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
  std::string conn_;
};

TEST_F(SqlUdpSqlite, Scenario) { Scenario(conn_); }

TEST_F(SqlUdpSqlite, WithoutLoginCheckEverythingIsRefused) {
  TDbRig rig(conn_, /*with_login=*/false);
  const TAnswer a = rig.Run(dbudp::kModeQuery, "select 1 as one");
  ASSERT_TRUE(a.answered);
  EXPECT_EQ(a.status, 1);
  EXPECT_TRUE(a.xml.empty());
}

TEST_F(SqlUdpSqlite, ClosedDatabaseAnswersNothing) {
  TLogCapture log;
  TDbRig rig("sqlite:" + (dir_ / "no/such/folder/x.db").string());
  EXPECT_TRUE(log.Contains("Tv4db_Server Init Error "));
  EXPECT_FALSE(rig.Run(dbudp::kModeQuery, "select 1 as one", {}, kUser, kPass, 300).answered);
  // Opening later makes it answer.
  rig.Server()->Open(conn_.c_str());
  EXPECT_TRUE(rig.Run(dbudp::kModeQuery, "select 1 as one").answered);
}

// The server connects as an ordinary role, as its note asks: the whole
// behaviour works, and what such a role may not do fails as a statement.
TEST_F(SqlUdpSqlite, SlowStatementsStallNothing) {
  TDbRig rig(conn_, true, SlowLimits(1500));
  SlowStatementStallsNothing(rig, "with recursive c(x) as (select 1 union all select x + 1 from c) "
                                  "select count(*) from c");
}

// Client SQL reaches the database and nothing beyond it.
TEST_F(SqlUdpSqlite, ClientSqlStaysInsideTheDatabase) {
  const std::string other = (dir_ / "other.db").string(), copy = (dir_ / "copy.db").string();
  {
    std::string err;
    auto db = plat::DbConnection::Open(other, err);
    ASSERT_TRUE(db && db->Exec("create table secret (x)", err)) << err;
  }
  TDbRig rig(conn_);
  struct Case {
    std::string sql;
    Byte status;
  };
  const Case cases[] = {
      {"attach database '" + other + "' as o", 1},
      {"vacuum main into '" + copy + "'", 1},
      {"pragma journal_mode = wal", 1},
      {"select load_extension('/nonexistent/x.so')", 1},
      {"create table mine (a)", 0},
      {"vacuum", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    const TAnswer a = rig.Run(dbudp::kModeExec, c.sql);
    ASSERT_TRUE(a.answered);
    EXPECT_EQ(a.status, c.status);
  }
  EXPECT_FALSE(std::filesystem::exists(copy));
}

// A statement that leaves a transaction open has it rolled back when its
// request ends: the connection goes back to the pool clean, and no lock
// stays behind to block the others.
TEST_F(SqlUdpSqlite, TransactionsEndWithTheirRequest) {
  TDbRig rig(conn_);
  ASSERT_EQ(rig.Run(dbudp::kModeExec, "create table t (a)").status, 0);
  ASSERT_EQ(rig.Run(dbudp::kModeExec, "begin immediate").status, 0);
  ASSERT_EQ(rig.Run(dbudp::kModeExec, "insert into t values (1)").status, 0);
  const TAnswer a = rig.Run(dbudp::kModeQuery, "select count(*) as n from t");
  TXmlTable t;
  ASSERT_TRUE(t.LoadCompressed(a.xml, 1 << 20));
  EXPECT_EQ(t.IntByName("n"), 1);
  std::string err;
  auto direct = plat::DbConnection::Open(conn_, err);
  ASSERT_TRUE(direct && direct->Exec("insert into t values (2)", err)) << err;
}

// Requests with many parameters: the parameters are walked once, a request
// over the cap is refused with one log line, and parameters the statement
// does not name are logged at a bounded rate.
TEST_F(SqlUdpSqlite, ManyParametersAreCappedAndCheap) {
  std::string doc = "<xmlTable><SQL Value=\"select 1 as one\"/><P>";
  for (int i = 0; i < 60000; ++i) doc += "<P/>";
  doc += "</P></xmlTable>";
  const auto z = quillet::ZlibCompress(reinterpret_cast<const std::uint8_t*>(doc.data()), doc.size());
  const std::string packed(z.begin(), z.end());
  ASSERT_LT(packed.size(), 2000u);
  TXmlRequst q;
  ASSERT_TRUE(q.LoadFromText(doc));
  ASSERT_EQ(q.ParamCount(), 60000);
  for (Integer i = 0; i < q.ParamCount(); ++i) ASSERT_EQ(q.ParamNameByIndex(i), "P");
  const auto req = dbudp::WriteRequest(dbudp::kModeQuery, kUser, kPass, kAgent, packed);

  {
    TLogCapture log;
    TDbRig rig(conn_);
    const TAnswer a = rig.Raw(req);
    ASSERT_TRUE(a.answered);
    EXPECT_EQ(a.status, 1);
    int lines = 0;
    for (const auto& l : log.Lines()) lines += l.find("60000 parameters, more than 1000") != std::string::npos;
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(log.Lines().size(), 1u);
  }
  {
    TLogCapture log;
    TDbServerLimits l;
    l.MaxParams = 100000;
    TDbRig rig(conn_, true, l);
    const TAnswer a = rig.Raw(req);
    ASSERT_TRUE(a.answered);
    EXPECT_EQ(a.status, 0);
    EXPECT_LE(log.Lines().size(), 21u);
  }
}

// Values come back whole: NUL characters kept, text that is not UTF-8
// turned into U+FFFD rather than into a document that is not UTF-8.
TEST_F(SqlUdpSqlite, ValuesKeepNulAndAreValidUtf8) {
  TDbRig rig(conn_);
  TPythonCheck py;
  const TAnswer a = rig.Run(dbudp::kModeQuery,
                            "select char(65, 0, 66) as nul, cast(x'41ff42c0af43' as text) as bad, "
                            "char(9, 10, 13, 1) as ctl, '<&\">' as markup");
  ASSERT_TRUE(a.answered);
  ASSERT_EQ(a.status, 0);
  TXmlTable t;
  ASSERT_TRUE(t.LoadCompressed(a.xml, 1 << 20));
  using namespace std::string_literals;
  EXPECT_EQ(t.ValueByName("nul"), "A\0B"s);
  EXPECT_EQ(t.ValueByName("bad"), "A\xEF\xBF\xBD" "B\xEF\xBF\xBD" "C");
  EXPECT_EQ(t.ValueByName("ctl"), "\t\n\r\x01");
  EXPECT_EQ(t.ValueByName("markup"), "<&\">");
  py.Expect(a.xml, "{\"fields\": [\"nul\", \"bad\", \"ctl\", \"markup\"], \"rows\": [[\"A\\u0000B\", "
                   "\"A\uFFFDB\uFFFDC\", \"\\t\\n\\r\\u0001\", \"<&\\\">\"]]}");
  py.Verify();
}

// Logins: refused ones are logged at a bounded rate, and a password with
// bytes after a NUL is refused, never cut at the NUL.
TEST_F(SqlUdpSqlite, RefusedLoginsAndPasswordsWithNul) {
  TLogCapture log;
  TDbRig rig(conn_);
  using namespace std::string_literals;
  TXmlRequst q;
  q.SetSQL("select 1 as one");
  const std::string doc = q.SaveCompressed();
  struct Case {
    std::string pass, agent;
    Byte status;
  };
  const Case cases[] = {
      {kPass, kAgent, 0},
      {kPass + "\0junk"s, kAgent, 1},
      {kPass, kAgent + "\0"s, 1},
      {"\0"s + kPass, kAgent, 1},
  };
  for (const Case& c : cases) {
    const TAnswer a = rig.Raw(dbudp::WriteRequest(dbudp::kModeQuery, kUser, c.pass, c.agent, doc));
    ASSERT_TRUE(a.answered);
    EXPECT_EQ(a.status, c.status) << c.pass.size();
  }
  for (int i = 0; i < 300; ++i) {
    const TAnswer a = rig.Raw(dbudp::WriteRequest(dbudp::kModeQuery, 9, "nope", "", doc));
    ASSERT_TRUE(a.answered);
    ASSERT_EQ(a.status, 1);
  }
  int refused = 0;
  for (const auto& l : log.Lines()) refused += l.find("login refused") != std::string::npos;
  EXPECT_GE(refused, 1);
  EXPECT_LE(refused, 40);
}

TEST(SqlUdpPostgres, ScenarioOnARealServerUnderAnOrdinaryRole) {
  TPgTestServer server;
  if (!server.Available()) GTEST_SKIP() << "PostgreSQL not available: " << server.Reason();
  const std::string conn = server.OrdinaryRole("sqludp");
  ASSERT_FALSE(conn.empty());
  Scenario(conn);

  TDbRig rig(conn, true, SlowLimits(1000));
  const std::string marker = "/tmp/dunso-sqludp-program-" + std::to_string(::getpid());
  for (const std::string& sql : {"copy (select 1) to program 'touch " + marker + "'",
                                 std::string("select pg_read_file('/etc/hostname')"),
                                 "copy member to '" + marker + "'"}) {
    SCOPED_TRACE(sql);
    const TAnswer a = rig.Run(dbudp::kModeQuery, sql);
    ASSERT_TRUE(a.answered);
    EXPECT_EQ(a.status, 1);
  }
  EXPECT_FALSE(std::filesystem::exists(marker));
  SlowStatementStallsNothing(rig, "select pg_sleep(60)");

  // What a client sets in its session ends with its request: lifting the
  // time limit, or holding a session lock, does not carry over to the next
  // request on the same (only) connection.
  TDbServerLimits one = SlowLimits(1000);
  one.Workers = 1;
  TDbRig single(conn, true, one);
  for (const char* sql : {"set statement_timeout = 0", "select pg_advisory_lock(7)"})
    EXPECT_EQ(single.Run(dbudp::kModeQuery, sql).status, 0) << sql;
  {
    // Another session takes the lock at once.
    std::string err;
    auto other = plat::DbConnection::Open(conn, err);
    ASSERT_TRUE(other) << err;
    plat::DbGuard guard;
    guard.timeout_ms = 2000;
    ASSERT_TRUE(other->SetGuard(guard));
    EXPECT_TRUE(other->Exec("select pg_advisory_lock(7)", err)) << err;
  }
  const auto start = std::chrono::steady_clock::now();
  const TAnswer slow = single.Run(dbudp::kModeQuery, "select pg_sleep(60)", {}, kUser, kPass, 20000);
  ASSERT_TRUE(slow.answered);
  EXPECT_EQ(slow.status, 1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

}  // namespace
