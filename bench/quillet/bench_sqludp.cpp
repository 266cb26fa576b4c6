// One-row lookups through the SQL-over-UDP server on SQLite (request,
// login check, query, compressed XML answer, over loopback) against the same
// lookup through the SQLite API directly, and against the fair floor of a
// round trip: one bare UDP datagram each way on loopback around the same
// SQLite call. The 99th-percentile latency of each is printed.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <thread>
#include <string>
#include <vector>

#include "db.h"
#include "uXmlTable.h"
#include "uv4db_Server.h"
#include "v4RatioReporter.h"

namespace {

// Ids run from 0 to 9999 in the table and in all three benchmarks, which step through them with
// the same stride. A lookup outside that range would find no row and end its case with an error.
constexpr int kRows = 10000;
constexpr const char* kLookup = "select id, name, score from member where id = :id";

// Builds the table on the first call and returns the same path afterwards. The function-local
// static makes a second thread wait until the file is complete. A failure while building ends the
// process, since no case can run without the table.
std::string DbFile() {
  static const std::string file = [] {
    const auto path = std::filesystem::temp_directory_path() /
                      ("dunso-bench-sqludp-" + std::to_string(::getpid()) + ".db");
    // A file left under the same process id would make the create table below fail.
    std::filesystem::remove(path);
    std::string err;
    auto db = plat::DbConnection::Open(path.string(), err);
    if (!db || !db->Exec("create table member (id integer primary key, name text, score real)", err) ||
        !db->Exec("begin", err)) {
      std::fprintf(stderr, "bench database: %s\n", err.c_str());
      std::exit(1);
    }
    // The inserts share one transaction, so SQLite does not commit to disk 10,000 times.
    for (int i = 0; i < kRows; ++i) {
      auto st = db->Prepare("insert into member values (:id, :name, :score)", err);
      // Values are passed as strings: row 7 gets "7", "member-7" and "3.500000". The declared
      // column types make SQLite store the id and score as numbers.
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

// Per-iteration latencies, for the 99th percentile of each case.
std::map<std::string, std::vector<double>> g_lat_us;

// Collects one case's samples in g_lat_us, where main finds them after the runs. The held
// reference stays valid because a std::map does not move its elements on insertion. The library
// may call a benchmark function several times while it settles the iteration count, so the
// constructor clears the vector and only the last call's samples remain.
class TLatency {
 public:
  explicit TLatency(const char* name) : v_(g_lat_us[name]) { v_.clear(); }
  void Start() { t0_ = std::chrono::steady_clock::now(); }
  void Stop() {
    // The clock is read before push_back runs, so growth of the vector is not part of the sample.
    v_.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0_).count());
  }

 private:
  std::vector<double>& v_;
  std::chrono::steady_clock::time_point t0_;
};

// The lookup through the SQLite API as it arrives each time: prepare, bind,
// step, read, finish. Writes the row's text form into row; false when no row.
bool DirectLookup(sqlite3* db, int id, std::string& row) {
  // If preparing fails this stays null; the step then reports an error instead of a row, and
  // finalizing null does nothing.
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, kLookup, -1, &st, nullptr);
  sqlite3_bind_int(st, sqlite3_bind_parameter_index(st, ":id"), id);
  bool ok = sqlite3_step(st) == SQLITE_ROW && sqlite3_column_int(st, 0) == id;
  if (ok) {
    // The text is copied before the finalize below, which invalidates the column pointers. Id 7
    // gives "7|member-7|3.5".
    row.assign(std::to_string(sqlite3_column_int(st, 0)));
    row += '|';
    row.append(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
    row += '|';
    row.append(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)));
  }
  sqlite3_finalize(st);
  return ok;
}

// Accepts just the user number and password that BM_SqlUdpLookup puts in its requests; changing
// one side alone makes every lookup fail.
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
  // The port was set to 0, so the real one is read back after the server is active.
  client->SetServer(::inet_addr("127.0.0.1"), server->GetPort());

  std::vector<Byte> out(51201);
  TXmlTable table;
  int id = 0;
  TLatency lat("sqludp");
  for (auto _ : state) {
    lat.Start();
    // The client's whole side: build the document, send, read the answer.
    TXmlRequst q;
    q.SetSQL(kLookup);
    q.SetParamValue("id", std::to_string(id));
    const auto req = dbudp::WriteRequest(dbudp::kModeQuery, 42, "bench", "", q.SaveCompressed());
    // Goes in as the buffer's capacity and is read afterwards as the answer's length, so it is set
    // again on each pass.
    Integer len = static_cast<Integer>(out.size());
    dbudp::TDbResponse r;
    // The order matters: each step uses what the one before it filled in. Comparing the id at the
    // end shows that the answer belongs to this request.
    if (!client->Request(req.data(), static_cast<Integer>(req.size()), out.data(), len, 2000) ||
        !dbudp::ReadResponse(out.data(), len, r) || r.Status != 0 ||
        !table.LoadCompressed(r.Xml, 1 << 20) || table.IntByName("id") != id) {
      state.SkipWithError("lookup failed");
      break;
    }
    lat.Stop();
    // 7919 shares no factor with 10000, so the ids 0, 7919, 5838, 3757 and so on reach every row
    // once before repeating, without walking neighbouring rows.
    id = (id + 7919) % kRows;
  }
  state.counters["qps"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                             benchmark::Counter::kIsRate);
}

// The floor: a bare UDP request (the id) and answer (the row's text) on
// loopback, a server thread making the same SQLite call.
void BM_BareUdpSqliteLookup(benchmark::State& state) {
  const int srv = ::socket(AF_INET, SOCK_DGRAM, 0);
  const int cli = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = ::inet_addr("127.0.0.1");
  socklen_t alen = sizeof a;
  // Binding with port 0 lets the kernel choose; getsockname writes the chosen port back into a,
  // which the client then sends to.
  if (srv < 0 || cli < 0 || ::bind(srv, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::getsockname(srv, reinterpret_cast<sockaddr*>(&a), &alen) != 0) {
    state.SkipWithError("socket failed");
    return;
  }
  std::thread server([&] {
    sqlite3* db = nullptr;
    sqlite3_open_v2(DbFile().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    char buf[2048];
    std::string row;
    for (;;) {
      sockaddr_in from{};
      socklen_t flen = sizeof from;
      const auto n = ::recvfrom(srv, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &flen);
      // The length tells messages apart: a request is 4 bytes, while the closing "end" is 3 and
      // lets the join below return.
      if (n != 4) break;  // anything else ends the server
      std::int32_t id;
      std::memcpy(&id, buf, 4);
      // A failed lookup still sends an empty datagram, so the client's recv returns 0 and reports
      // the error.
      if (!DirectLookup(db, id, row)) row.clear();
      ::sendto(srv, row.data(), row.size(), 0, reinterpret_cast<sockaddr*>(&from), flen);
    }
    sqlite3_close_v2(db);
  });
  int id = 0;
  char buf[2048];
  TLatency lat("bare_udp");
  for (auto _ : state) {
    lat.Start();
    std::int32_t q = id;
    ::sendto(cli, &q, 4, 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    const auto n = ::recv(cli, buf, sizeof buf, 0);
    // atoi stops at the first '|', so "7919|member-7919|3959.5" yields 7919.
    if (n <= 0 || std::atoi(buf) != id) {
      state.SkipWithError("lookup failed");
      break;
    }
    lat.Stop();
    id = (id + 7919) % kRows;
  }
  ::sendto(cli, "end", 3, 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
  // The thread reads srv by reference, so it must finish before the sockets are closed.
  server.join();
  ::close(cli);
  ::close(srv);
  state.counters["qps"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                             benchmark::Counter::kIsRate);
}

// Takes no clock readings per lookup, so it adds no latency line.
void BM_SqliteDirectLookup(benchmark::State& state) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(DbFile().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    state.SkipWithError("open failed");
    return;
  }
  int id = 0;
  std::string row;
  for (auto _ : state) {
    if (!DirectLookup(db, id, row)) {
      state.SkipWithError("lookup failed");
      break;
    }
    id = (id + 7919) % kRows;
  }
  sqlite3_close_v2(db);
  state.counters["qps"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                             benchmark::Counter::kIsRate);
}

}  // namespace

// Real time is used because the server's work runs outside the benchmark thread. These settings
// become part of the registered names, which main must spell identically.
BENCHMARK(BM_SqlUdpLookup)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_SqliteDirectLookup)->UseRealTime()->MinTime(0.5);
BENCHMARK(BM_BareUdpSqliteLookup)->UseRealTime()->MinTime(1.0);

int main(int argc, char** argv) {
  const int rc = RunWithRatios(argc, argv,
                               {{"sqludp_lookup",
                                 {"BM_SqlUdpLookup/min_time:1.000/real_time",
                                  "BM_SqliteDirectLookup/min_time:0.500/real_time"}},
                                {"sqludp_lookup_vs_bare_udp",
                                 {"BM_SqlUdpLookup/min_time:1.000/real_time",
                                  "BM_BareUdpSqliteLookup/min_time:1.000/real_time"}}});
  for (auto& [name, v] : g_lat_us) {
    // A case whose first lookup failed has no samples to index.
    if (v.empty()) continue;
    std::sort(v.begin(), v.end());
    // With 1,000 samples these are indexes 500 and 990; the integer division keeps both below the
    // size.
    std::printf("latency %s p50 %.1f us p99 %.1f us\n", name.c_str(), v[v.size() / 2],
                v[v.size() * 99 / 100]);
  }
  return rc;
}
