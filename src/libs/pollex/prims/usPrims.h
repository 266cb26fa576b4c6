// Small objects that offer the first class library's primitives again:
// CRC-32 with a caller's start value, the datagram scrambler, a microsecond
// stopwatch, Blowfish over buffers and a byte FIFO with a lock the caller
// may hold.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>

#include "uBufferEnc.h"
#include "uPollex_Intf.h"
#include "uv4LB.h"
#include "uv4MemoryStream.h"
#include "uv4TickMng.h"

namespace pollex {

// Stateless; may be used from several threads at once.
class TCrc32 final : public TIntfImpl<IsCrc32> {
 public:
  void FileCrc(const char* FileName, Cardinal& Crc) override;
  Cardinal BufferCrc(const void* Buf, Integer Len, Cardinal Start) override;
};

// Under the key table every endpoint of the packet protocol shares.
class TSimpleEnc final : public TIntfImpl<IsSimpleEnc> {
 public:
  TSimpleEnc() : FKey(TBufferEncKey::Default()) {}
  void Encode(Cardinal Seed, void* Buf, Integer Len) override;
  void Decode(Cardinal Seed, void* Buf, Integer Len) override;

 private:
  const TBufferEncKey& FKey;
};

class TsTick final : public TIntfImpl<IsTick> {
 public:
  Cardinal Elapsed() override;
  void Restart() override;

 private:
  Tv4TickMng2 FWatch;
};

class TsBF final : public TIntfImpl<IsBF> {
 public:
  Cardinal EncryptBuffer(const void* InBuf, Cardinal InSize, void* OutBuf) override;
  Cardinal DecryptBuffer(const void* InBuf, Cardinal InSize, void* OutBuf) override;
  void SetKey(const char* PassPhrase) override;

 private:
  TLB FCipher;
};

class TunaMemoryStream final : public TIntfImpl<IsMemoryStream> {
 public:
  static constexpr int kLockWaitMs = 10000;

  void Write(const void* Buf, Integer Size) override;
  Integer Read(void* Buf, Integer Size, Boolean Remove) override;
  Integer GetSize() override;
  Boolean Lock() override;
  void Unlock() override;

 private:
  // Held by Lock across calls and by each call for its own step; the
  // holder's own calls enter again.
  std::recursive_timed_mutex FLock;
  // The thread holding the lock through Lock, and how many times; an Unlock
  // from any other thread (or one too many) is ignored.
  std::atomic<std::thread::id> FHolder{};
  int FHoldDepth = 0;
  TMemoryStream FData;
};

}  // namespace pollex
