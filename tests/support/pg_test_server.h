// A throwaway PostgreSQL server for tests: a fresh cluster in a temporary
// folder, listening on 127.0.0.1 at a free port and on a socket folder of
// its own, stopped and removed when the object goes. Started once per test
// executable; Available() is false (with Reason()) where it cannot start.
#pragma once

#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

class TPgTestServer {
 public:
  TPgTestServer() { Start(); }
  ~TPgTestServer() {
    if (started_) Run(bin_ + "/pg_ctl -D " + data_ + " -m immediate -w stop >/dev/null 2>&1");
    if (!dir_.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(dir_, ec);
    }
  }
  TPgTestServer(const TPgTestServer&) = delete;
  TPgTestServer& operator=(const TPgTestServer&) = delete;

  bool Available() const { return started_; }
  const std::string& Reason() const { return reason_; }
  int Port() const { return port_; }
  // Connection string of the database "postgres" as user "postgres".
  std::string ConnString() const {
    return "pg:host=127.0.0.1 port=" + std::to_string(port_) +
           " dbname=postgres user=postgres connect_timeout=5";
  }

  // Creates an ordinary role (no superuser, no rights on the server's files
  // or programs) with a database of its own, the way a server that runs
  // its clients' SQL should connect; returns its connection string, empty
  // on failure.
  std::string OrdinaryRole(const std::string& role) const {
    const std::string psql = bin_ + "/psql -q -h 127.0.0.1 -p " + std::to_string(port_) + " -U postgres -d postgres";
    if (Run(psql + " -c \"create role " + role + " login nosuperuser\" >/dev/null 2>&1") != 0 ||
        Run(psql + " -c \"create database " + role + " owner " + role + "\" >/dev/null 2>&1") != 0)
      return {};
    return "pg:host=127.0.0.1 port=" + std::to_string(port_) + " dbname=" + role + " user=" + role +
           " connect_timeout=5";
  }

 private:
  static int FreePort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
      port = ntohs(a.sin_port);
    ::close(s);
    return port;
  }

  // Runs a shell line as the server's user (root may not run the server).
  int Run(const std::string& line) const {
    std::string cmd = line;
    if (::geteuid() == 0) cmd = "runuser -u postgres -- sh -c '" + line + "'";
    return std::system(cmd.c_str());
  }

  void Start() {
    for (const char* v : {"15", "16", "17", "14", "13"}) {
      const std::string b = std::string("/usr/lib/postgresql/") + v + "/bin";
      if (std::filesystem::exists(b + "/initdb")) {
        bin_ = b;
        break;
      }
    }
    if (bin_.empty()) {
      reason_ = "PostgreSQL server programs not installed (package postgresql)";
      return;
    }
    char tmpl[] = "/tmp/dunso-pg-XXXXXX";
    if (!::mkdtemp(tmpl)) {
      reason_ = "no temporary folder";
      return;
    }
    dir_ = tmpl;
    data_ = dir_ + "/data";
    if (::geteuid() == 0) {
      const passwd* pw = ::getpwnam("postgres");
      if (!pw || ::chown(dir_.c_str(), pw->pw_uid, pw->pw_gid) != 0) {
        reason_ = "no postgres user to run the server as";
        return;
      }
    }
    if (Run(bin_ + "/initdb -D " + data_ + " -U postgres --auth=trust -E UTF8 --no-locale" +
            " --no-sync >" + dir_ + "/initdb.log 2>&1") != 0) {
      reason_ = "initdb failed (see " + dir_ + "/initdb.log)";
      return;
    }
    for (int attempt = 0; attempt < 3 && !started_; ++attempt) {
      port_ = FreePort();
      const std::string opts = "-k " + dir_ + " -h 127.0.0.1 -p " + std::to_string(port_) +
                               " -F -c fsync=off -c full_page_writes=off";
      started_ = Run(bin_ + "/pg_ctl -D " + data_ + " -o \"" + opts + "\" -l " + dir_ +
                     "/server.log -w -t 20 start >/dev/null 2>&1") == 0;
    }
    if (!started_) reason_ = "the server did not start (see " + dir_ + "/server.log)";
  }

  std::string bin_, dir_, data_, reason_;
  int port_ = 0;
  bool started_ = false;
};
