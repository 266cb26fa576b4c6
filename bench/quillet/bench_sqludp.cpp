// One-row lookups through the SQL-over-UDP server on SQLite (request,
// login check, query, compressed XML answer, over loopback) against the same
// lookup through the SQLite API directly.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "db.h"
#include "uXmlTable.h"
#include "uv4db_Server.h"
#include "v4RatioReporter.h"

namespace {

constexpr int kRows = 10000;
constexpr const char* kLookup = "select id, name, score from member where id = :id";

std::string DbFile() {
  static const std::string file = [] {
    const auto path = std::filesystem::temp_directory_path() /
                      ("dunso-bench-sqludp-" + std::to_string(::getpid()) + ".db");
    std::filesystem::remove(path);
    std::string err;
    auto db = plat::DbConnection::Open(path.string(), err);
    if (!db || !db->Exec("create table member (id integer primary key, name text, score real)", err) ||
        !db->Exec("begin", err)) {
      std::fprintf(stderr, "bench database: %s\n", err.c_str());
      std::exit(1);
    }
    for (int i = 0; i < kRows; ++i) {
      auto st = db->Prepare("insert into member values (:id, :name, :score)", err);
      if (!st || !st->Bind("id", std::to_string(i)) ||
          !st->Bind("name", "member-" + std::to_string(i)) ||
          !st->Bind("score", std::to_string(i * 0.5)) || st->Step() != plat::DbStep::Done) {
        std::fprintf(stderr, "bench database: insert failed\n");
        std::exit(1);
      }
    }
    if (!db->Exec("commit", err)) std::exit(1);
    std::atexit([] { std::filesystem::remove(file); });
    return path.string();
  }();
  return file;
}

Boolean STDCALL AcceptBenchUser(void*, Cardinal, Word, Cardinal user, const char* pass,
                                const char*) {
  return user == 42 && std::string_view(pass) == "bench";
}

void BM_SqlUdpLookup(benchmark::State& state) {
  TIntf<Iv4db_Server> server;
  __Get_db_Server_Class(server.put());
  server->SetOnLogin(&AcceptBenchUser, nullptr);
  server->Open(("sqlite:" + DbFile()).c_str());
  server->SetPort(0);
  server->SetActive(true);
  TIntf<Iv4BufCmdClient> client;
  __Get_BufCmd_Client_Class(client.put());
  client->SetServer(::inet_addr("127.0.0.1"), server->GetPort());

  std::vector<Byte> out(51201);
  TXmlTable table;
  int id = 0;
  for (auto _ : state) {
    // The client's whole side: build the document, send, read the answer.
    TXmlRequst q;
    q.SetSQL(kLookup);
    q.SetParamValue("id", std::to_string(id));
    const auto req = dbudp::WriteRequest(dbudp::kModeQuery, 42, "bench", "", q.SaveCompressed());
    Integer len = static_cast<Integer>(out.size());
    dbudp::TDbResponse r;
    if (!client->Request(req.data(), static_cast<Integer>(req.size()), out.data(), len, 2000) ||
        !dbudp::ReadResponse(out.data(), len, r) || r.Status != 0 ||
        !table.LoadCompressed(r.Xml, 1 << 20) || table.IntByName("id") != id) {
      state.SkipWithError("lookup failed");
      break;
    }
    id = (id + 7919) % kRows;
  }
  state.counters["qps"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                             benchmark::Counter::kIsRate);
}

void BM_SqliteDirectLookup(benchmark::State& state) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(DbFile().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    state.SkipWithError("open failed");
    return;
  }
  int id = 0;
  std::string name;
  for (auto _ : state) {
    // The query as it arrives each time: prepare, bind, step, read, finish.
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, kLookup, -1, &st, nullptr);
    sqlite3_bind_int(st, sqlite3_bind_parameter_index(st, ":id"), id);
    if (sqlite3_step(st) != SQLITE_ROW || sqlite3_column_int(st, 0) != id) {
      state.SkipWithError("lookup failed");
      sqlite3_finalize(st);
      break;
    }
    name.assign(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
    benchmark::DoNotOptimize(sqlite3_column_double(st, 2));
    sqlite3_finalize(st);
    id = (id + 7919) % kRows;
  }
  sqlite3_close_v2(db);
  state.counters["qps"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                             benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_SqlUdpLookup)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_SqliteDirectLookup)->UseRealTime()->MinTime(0.5);

int main(int argc, char** argv) {
  return RunWithRatios(argc, argv,
                       {{"sqludp_lookup",
                         {"BM_SqlUdpLookup/min_time:1.000/real_time",
                          "BM_SqliteDirectLookup/min_time:0.500/real_time"}}});
}
