// The older library's classes: the first class library's (and, for the
// second-generation endpoints, the other older library's) under the older
// names, with the few differences that library has:
// - the function object's hardware fingerprint takes four drives;
// - the mixer mutes the rest of the recording line in every mode;
// - the endpoints' log lines carry the older class names.
#pragma once

#include <memory>

#include "qnUdpServer.h"
#include "uV2Intf.h"
#include "uv4Function.h"
#include "uv4LB.h"
#include "uv4Mixer.h"
#include "uv4idudpServer.h"

namespace brindle {

class TV2idudpServer final : public Tv4idudpServer {
 public:
  TV2idudpServer() : Tv4idudpServer("TV2idudpServer") {}
};

class TV2QnUdpServer final : public Tv4QnUdpServerBase {
 public:
  static constexpr int kReadBuffer = Tv4QnUdpServer::kReadBuffer;
  static constexpr int kSocketBuffer = Tv4QnUdpServer::kSocketBuffer;
  TV2QnUdpServer() : Tv4QnUdpServerBase("TV2QnUdpServer", kReadBuffer, kSocketBuffer) {}
  ~TV2QnUdpServer() override { Shutdown(); }
};

class TV2Function final : public TFunction {
 public:
  // MD5 (32 lower-case hexadecimal digits) of the decimal volume serials of
  // C:, D:, E: and F:, each asked whether or not the drive exists (a missing
  // one gives "0"). Differs from the first library's on the same machine.
  void GetHardWareMd5Str(char* Dest) override;
  static std::string HardwareFingerprint();
};

class TV2LB final : public TIntfImpl<IV2LB> {
 public:
  void EncryptStream(IV2MemoryStream* Src, IV2MemoryStream* Dest) override;
  void DecryptStream(IV2MemoryStream* Src, IV2MemoryStream* Dest) override;
  void SetKey(const char* PassPhrase) override;

 private:
  TLB FCipher;
};

class TV2Mixer final : public TIntfImpl<IV2Mixer> {
 public:
  // The sound cards through ALSA.
  TV2Mixer();
  // Any backend, with the number of recording devices the system has.
  TV2Mixer(std::unique_ptr<plat::MixerBackend> backend, int waveInDevices);

  Integer SelectSource(Byte Mode) override { return FMixer->SelectSource(Mode); }
  Integer GetSource() override { return FMixer->GetSource(); }

 private:
  TIntf<TMixer> FMixer;
};

}  // namespace brindle
