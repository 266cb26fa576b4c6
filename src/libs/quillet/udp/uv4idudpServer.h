// The second raw UDP endpoint: a plain socket with a listener thread, used
// by the packet-UDP server when it is opened with OpenEx.
#pragma once

#include <atomic>
#include <mutex>
#include <shared_mutex>

#include "net.h"
#include "types.h"
#include "uQuillet_Intf.h"

class Tv4idudpServer : public TIntfImpl<Iv4BaseudpServer> {
 public:
  // Largest datagram the listener reads; longer ones are dropped whole.
  static constexpr int kBufferSize = 38528;

  // class_name: the name its log lines carry (the older library builds the
  // same endpoint under a name of its own).
  explicit Tv4idudpServer(const char* class_name = "Tv4idudpServer");
  ~Tv4idudpServer() override;

  // The port of the binding: the one SetPort gave, the bound one once
  // activated.
  Word GetPort() override;
  // Closes the endpoint and stores the port for the next activation.
  void SetPort(Word Port) override;
  void SetActive(Boolean Value) override;
  Boolean GetActive() override;
  void SetOnRead(TOnUdpRead Callback, void* Data) override;
  void GetOnRead(TOnUdpRead& Callback, void*& Data) override;
  // Sends one datagram when active and both IP and Port are nonzero.
  void Send(Cardinal IP, Word Port, const void* Buf, Integer Size) override;

 private:
  void Open();
  void Close();
  static bool DoUdpRead(void* self);

  const char* const class_name_;
  std::atomic<Word> port_{0};          // as given to SetPort
  std::atomic<Word> binding_port_{0};  // where the listener binds / is bound
  std::atomic<bool> active_{false};
  std::mutex callback_lock_;
  TOnUdpRead callback_ = nullptr;
  void* callback_data_ = nullptr;
  // Senders share the socket; opening and closing take it exclusively.
  std::shared_mutex socket_lock_;
  plat::UdpSocket socket_;
  plat::ReceiveThread thread_;
};

// Defined in a file of its own, so other libraries can link the class
// without taking the factory's name.
extern "C" __attribute__((visibility("default"))) void __Get_id_udp_Server(Iv4BaseudpServer** Intf);
