// An in-memory stand-in for the outside library's UDP socket: sockets of
// one TMemNet send into its queue, and the test delivers, drops, repeats or
// reorders the queued datagrams itself, on its own thread. A socket gets
// the port 40000 + n when it opens.
#pragma once

#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "intf.h"
#include "uPollex_Intf.h"

namespace pelutest {

class TMemNet;

struct TMemDatagram {
  Cardinal FromIP;
  Word FromPort;
  Cardinal ToIP;
  Word ToPort;
  std::string Data;
};

class TMemSocket : public TIntfImpl<IBaseudpServer2> {
 public:
  TMemSocket(TMemNet& Net, Cardinal IP) : net_(Net), ip_(IP) {}
  Word GetPort() override { return active_ ? port_ : 0; }
  void SetPort(Word) override {}
  void SetActive(Boolean Value) override;
  Boolean GetActive() override { return active_; }
  void SetOnRead(TOnUdpRead2 Callback, void* Data) override {
    cb_ = Callback;
    data_ = Data;
  }
  void SetLossRate(Integer) override {}
  void SetBindIP(const char*) override {}
  void Send(Cardinal IP, Word Port, const void* Buf, Integer Size) override;

  Cardinal IP() const { return ip_; }
  // Hands one datagram to the receive callback, in a buffer of 8,092 bytes.
  void Receive(const TMemDatagram& D) {
    if (!active_ || !cb_ || D.Data.size() > 8092) return;
    std::vector<char> buf(8092);
    std::memcpy(buf.data(), D.Data.data(), D.Data.size());
    cb_(data_, this, D.FromIP, D.FromPort, buf.data(), static_cast<Integer>(D.Data.size()));
  }

 private:
  TMemNet& net_;
  Cardinal ip_;
  Word port_ = 0;
  bool active_ = false;
  TOnUdpRead2 cb_ = nullptr;
  void* data_ = nullptr;
};

class TMemNet {
 public:
  TIntf<TMemSocket> Make(Cardinal IP) { return TIntf<TMemSocket>(new TMemSocket(*this, IP)); }

  Word Register(TMemSocket* S) {
    std::lock_guard l(mu_);
    const Word p = static_cast<Word>(40000 + ++next_);
    sockets_[Key(S->IP(), p)] = S;
    return p;
  }
  void Unregister(TMemSocket* S, Word Port) {
    std::lock_guard l(mu_);
    sockets_.erase(Key(S->IP(), Port));
  }
  void Post(TMemDatagram D) {
    std::lock_guard l(mu_);
    queue_.push_back(std::move(D));
  }
  // Takes every queued datagram out (the test decides what arrives).
  std::vector<TMemDatagram> Take() {
    std::lock_guard l(mu_);
    std::vector<TMemDatagram> out(queue_.begin(), queue_.end());
    queue_.clear();
    return out;
  }
  void Deliver(const TMemDatagram& D) {
    TMemSocket* s = nullptr;
    {
      std::lock_guard l(mu_);
      auto it = sockets_.find(Key(D.ToIP, D.ToPort));
      if (it != sockets_.end()) s = it->second;
    }
    if (s) s->Receive(D);
  }
  // Delivers until nothing is queued; returns how many went.
  int Pump() {
    int n = 0;
    for (;;) {
      auto batch = Take();
      if (batch.empty()) return n;
      for (auto& d : batch) Deliver(d);
      n += static_cast<int>(batch.size());
    }
  }

 private:
  static std::uint64_t Key(Cardinal ip, Word port) { return std::uint64_t{ip} << 16 | port; }
  std::mutex mu_;
  int next_ = 0;
  std::map<std::uint64_t, TMemSocket*> sockets_;
  std::deque<TMemDatagram> queue_;
};

inline void TMemSocket::SetActive(Boolean Value) {
  if (Value == active_) return;
  if (Value) {
    port_ = net_.Register(this);
  } else {
    net_.Unregister(this, port_);
  }
  active_ = Value;
}

inline void TMemSocket::Send(Cardinal IP, Word Port, const void* Buf, Integer Size) {
  if (!active_ || Size < 0) return;
  net_.Post({ip_, port_, IP, Port, std::string(static_cast<const char*>(Buf), static_cast<std::size_t>(Size))});
}

}  // namespace pelutest
