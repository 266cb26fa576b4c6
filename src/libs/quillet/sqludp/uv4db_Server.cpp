#include "uv4db_Server.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstring>
#include <exception>

#include "db.h"
#include "log.h"
#include "text.h"
#include "uXmlTable.h"
#include "uv4Factory.h"

namespace {

// Values of one result kept in memory before it is given up as too large;
// far above what compresses into one response.
constexpr std::size_t kMaxResultBytes = 32u << 20;

Cardinal GetU32(const Byte* p) {
  return static_cast<Cardinal>(p[0]) | (static_cast<Cardinal>(p[1]) << 8) |
         (static_cast<Cardinal>(p[2]) << 16) | (static_cast<Cardinal>(p[3]) << 24);
}
void PutU32(Byte* p, Cardinal v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<Byte>(v >> (8 * i));
}

std::string IpText(Cardinal ip) {
  char buf[INET_ADDRSTRLEN] = {};
  in_addr a{};
  a.s_addr = ip;
  ::inet_ntop(AF_INET, &a, buf, sizeof buf);
  return buf;
}

// The server's log line: "Tv4db_Server" directly followed by the text.
void DbLog(const std::string& text) { plat::LogLine("Tv4db_Server" + text); }

void LogF(const char* fmt, auto... args) {
  char line[1024];
  std::snprintf(line, sizeof line, fmt, args...);
  plat::LogLine(line);
}

}  // namespace

namespace dbudp {

TDbRequestStatus ReadRequest(const void* buf, Integer len, TDbRequest& r) {
  if (!buf || len < kRequestOverhead) return TDbRequestStatus::TooShort;
  const auto* p = static_cast<const Byte*>(buf);
  if (p[0] != kKindRequest) return TDbRequestStatus::NotRequest;
  const auto xml_size = static_cast<Integer>(GetU32(p + 76));
  if (xml_size < 0) return TDbRequestStatus::BadXmlSize;
  if (len - kRequestOverhead != xml_size) return TDbRequestStatus::SizeMismatch;
  if (p[8] > kShortStringMax || p[41] > kShortStringMax) return TDbRequestStatus::BadShortString;
  r.Mode = p[1];
  r.UserID = GetU32(p + 4);
  r.UserPass.assign(reinterpret_cast<const char*>(p + 9), p[8]);
  r.AgentPass.assign(reinterpret_cast<const char*>(p + 42), p[41]);
  r.Xml = std::string_view(reinterpret_cast<const char*>(p + kXmlOffset),
                           static_cast<std::size_t>(xml_size));
  return TDbRequestStatus::Ok;
}

std::vector<Byte> WriteRequest(Byte mode, Cardinal user_id, std::string_view user_pass,
                               std::string_view agent_pass, std::string_view xml) {
  if (user_pass.size() > kShortStringMax || agent_pass.size() > kShortStringMax ||
      xml.size() > static_cast<std::size_t>(bufcmd::kMaxRequest - kRequestOverhead))
    return {};
  std::vector<Byte> out(kRequestOverhead + xml.size(), 0);
  Byte* p = out.data();
  p[0] = kKindRequest;
  p[1] = mode;
  PutU32(p + 4, user_id);
  p[8] = static_cast<Byte>(user_pass.size());
  std::memcpy(p + 9, user_pass.data(), user_pass.size());
  p[41] = static_cast<Byte>(agent_pass.size());
  std::memcpy(p + 42, agent_pass.data(), agent_pass.size());
  PutU32(p + 76, static_cast<Cardinal>(xml.size()));
  if (!xml.empty()) std::memcpy(p + kXmlOffset, xml.data(), xml.size());
  return out;
}

bool ReadResponse(const void* buf, Integer len, TDbResponse& r) {
  if (!buf || len < kResponseOverhead) return false;
  const auto* p = static_cast<const Byte*>(buf);
  if (p[0] != kKindResponse) return false;
  const Cardinal xml_size = GetU32(p + 12);
  if (xml_size != static_cast<Cardinal>(len - kResponseOverhead)) return false;
  r.Status = p[8];
  r.Xml = std::string_view(reinterpret_cast<const char*>(p + kResponseOverhead), xml_size);
  return true;
}

Integer WriteResponse(void* out, Byte status, std::string_view xml) {
  auto* p = static_cast<Byte*>(out);
  std::memset(p, 0, kResponseOverhead);
  p[0] = kKindResponse;
  p[8] = status;
  PutU32(p + 12, static_cast<Cardinal>(xml.size()));
  if (!xml.empty()) std::memcpy(p + kResponseOverhead, xml.data(), xml.size());
  return static_cast<Integer>(kResponseOverhead + xml.size());
}

}  // namespace dbudp

Tv4db_Server::Tv4db_Server() = default;

Tv4db_Server::~Tv4db_Server() {
  // No request may run while the connection goes.
  try {
    Tv4PackUdpServer::SetActive(false);
  } catch (...) {
  }
}

void Tv4db_Server::SetOnLogin(TOnDbLogin Callback, void* Data) {
  std::lock_guard lock(login_mu_);
  on_login_ = Callback;
  login_data_ = Data;
}

void Tv4db_Server::OpenW(const char16_t* ConnectionString) {
  try {
    OpenConnection(plat::ToUtf8(ConnectionString ? ConnectionString : u""));
  } catch (const std::exception& e) {
    DbLog(std::string(" Init Error ") + e.what());
  }
}

void Tv4db_Server::Open(const char* ConnectionString) {
  try {
    OpenConnection(plat::AnsiToUtf8(ConnectionString ? ConnectionString : ""));
  } catch (const std::exception& e) {
    DbLog(std::string(" Init Error ") + e.what());
  }
}

void Tv4db_Server::OpenConnection(std::string_view conn) {
  std::string error;
  auto db = plat::DbConnection::Open(conn, error);
  std::lock_guard lock(db_mu_);
  db_ = std::move(db);
  if (!db_) DbLog(" Init Error " + error);
}

bool Tv4db_Server::IsOpen() const {
  std::lock_guard lock(db_mu_);
  return db_ != nullptr;
}

void Tv4db_Server::DoCmd(Cardinal IP, Word Port, const void* InBuf, Integer InLen, void* OutBuf,
                         Integer& OutLen) {
  dbudp::TDbRequest req;
  try {
    if (!InBuf || InLen < 1 || static_cast<const Byte*>(InBuf)[0] != dbudp::kKindRequest) return;
    if (!IsOpen()) return;
    if (dbudp::ReadRequest(InBuf, InLen, req) != dbudp::TDbRequestStatus::Ok) {
      LogF("Tv4db_Server DoOpen  Size Error Cmd:%d size:%d",
           static_cast<const Byte*>(InBuf)[0], InLen);
      return;
    }

    // Login: only the owner's check can accept; without one nobody gets in.
    TOnDbLogin login;
    void* login_data;
    {
      std::lock_guard lock(login_mu_);
      login = on_login_;
      login_data = login_data_;
    }
    const bool accepted = login && login(login_data, IP, Port, req.UserID, req.UserPass.c_str(),
                                         req.AgentPass.c_str());
    if (!accepted) {
      LogF(" Tv4db_Server.DoOpen Error:UserID:%u ip:%s Port:%d Message:login refused",
           req.UserID, IpText(IP).c_str(), Port);
      OutLen = dbudp::WriteResponse(OutBuf, dbudp::kStatusFailed, {});
      return;
    }

    TXmlRequst doc;
    if (!doc.LoadCompressed(req.Xml, dbudp::kMaxRequestText)) {
      LogF("Tv4db_Server.DoCmd Error:ip:%s Port:%d msg:UserID:%u bad request document",
           IpText(IP).c_str(), Port, req.UserID);
      return;
    }

    std::string xml;
    std::string sql = doc.SQL();
    std::string error;
    bool ok = false;
    {
      std::lock_guard lock(db_mu_);
      if (!db_) return;
      std::unique_ptr<plat::DbStatement> st = db_->Prepare(sql, error);
      if (st) {
        for (Integer i = 0, n = doc.ParamCount(); i < n; ++i) {
          const Utf8String name = doc.ParamNameByIndex(i);
          if (!st->Bind(name, doc.ParamValueByIndex(i))) {
            // The value stays out of the log: it may be anything the user
            // stores, passwords included.
            LogF("Tv4db_Server set Param Error %s UserID:%u", name.c_str(), req.UserID);
          }
        }
        if (req.Mode == dbudp::kModeQuery) {
          TXmlTable table;
          ok = table.LoadFromDataSet(*st, kMaxResultBytes, error);
          if (ok) xml = table.SaveCompressed();
        } else {
          plat::DbStep s;
          while ((s = st->Step()) == plat::DbStep::Row) {
          }
          ok = s == plat::DbStep::Done;
          if (!ok) error = st->Error();
        }
      }
    }
    if (!ok) {
      DbLog("!! Open Error " + sql + " " + error + " UserID:" + std::to_string(req.UserID) +
                " ip:" + IpText(IP) + " Port:" + std::to_string(Port));
      OutLen = dbudp::WriteResponse(OutBuf, dbudp::kStatusFailed, {});
      return;
    }
    if (xml.size() > static_cast<std::size_t>(dbudp::kMaxResponseXml)) {
      // Silence would look like a lost datagram; say it failed instead.
      DbLog(" Result too large " + std::to_string(xml.size()) + " UserID:" +
                std::to_string(req.UserID) + " ip:" + IpText(IP) + " Port:" + std::to_string(Port));
      OutLen = dbudp::WriteResponse(OutBuf, dbudp::kStatusFailed, {});
      return;
    }
    OutLen = dbudp::WriteResponse(OutBuf, dbudp::kStatusOk, xml);
  } catch (const std::exception& e) {
    OutLen = 0;
    LogF("Tv4db_Server.DoCmd Error:ip:%s Port:%d msg:%s", IpText(IP).c_str(), Port, e.what());
  } catch (...) {
    OutLen = 0;
    LogF("Tv4db_Server.DoCmd Error:ip:%s Port:%d msg:%s", IpText(IP).c_str(), Port,
         "unknown exception");
  }
}

extern "C" void __Get_db_Server_Class(Iv4db_Server** out) {
  v4Deliver<Tv4db_Server>(out, "__Get_db_Server_Class");
}
