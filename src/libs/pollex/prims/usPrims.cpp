/*
 * Adapts shared checksum, scrambling, stopwatch, cipher and stream code to the interfaces, with
 * null checks where shown. The stream's calls each take its lock; a caller that needs several
 * calls as one step puts them between Lock and Unlock.
 */
#include "usPrims.h"

#include <chrono>

#include "uv4AnsiPath.h"
#include "uv4Checksum.h"
#include "uv4Crc32.h"

namespace pollex {

void TCrc32::FileCrc(const char* FileName, Cardinal& Crc) {
  Crc = FileName ? quillet::FileCrc32(quillet::AnsiPathToNative(FileName)).value_or(0) : 0;
}

Cardinal TCrc32::BufferCrc(const void* Buf, Integer Len, Cardinal Start) {
  // Returning Start lets an empty piece pass through a chained CRC unchanged.
  if (!Buf || Len <= 0) return Start;
  return quillet::Crc32Update(Start, Buf, static_cast<std::size_t>(Len));
}

void TSimpleEnc::Encode(Cardinal Seed, void* Buf, Integer Len) {
  if (Buf) BufferEncode(FKey, Seed, static_cast<std::uint8_t*>(Buf), Len);
}

void TSimpleEnc::Decode(Cardinal Seed, void* Buf, Integer Len) {
  if (Buf) BufferDecode(FKey, Seed, static_cast<std::uint8_t*>(Buf), Len);
}

Cardinal TsTick::Elapsed() { return static_cast<Cardinal>(FWatch.Elapsed()); }

void TsTick::Restart() { FWatch.Restart(); }

Cardinal TsBF::EncryptBuffer(const void* InBuf, Cardinal InSize, void* OutBuf) {
  return FCipher.EncryptBuffer(InBuf, InSize, OutBuf);
}

Cardinal TsBF::DecryptBuffer(const void* InBuf, Cardinal InSize, void* OutBuf) {
  return FCipher.DecryptBuffer(InBuf, InSize, OutBuf);
}

void TsBF::SetKey(const char* PassPhrase) { FCipher.SetKey(PassPhrase); }

void TunaMemoryStream::Write(const void* Buf, Integer Size) {
  std::lock_guard lock(FLock);
  FData.Write(Buf, Size);
}

Integer TunaMemoryStream::Read(void* Buf, Integer Size, Boolean Remove) {
  std::lock_guard lock(FLock);
  return FData.Read(Buf, Size, Remove);
}

Integer TunaMemoryStream::GetSize() {
  std::lock_guard lock(FLock);
  return FData.GetSize();
}

Boolean TunaMemoryStream::Lock() {
  if (!FLock.try_lock_for(std::chrono::milliseconds(kLockWaitMs))) return false;
  FHolder.store(std::this_thread::get_id());
  // Touched only by the thread that holds FLock, so it need not be atomic.
  ++FHoldDepth;
  return true;
}

void TunaMemoryStream::Unlock() {
  // The holder is compared first, so a foreign thread never gets to read FHoldDepth.
  if (FHolder.load() != std::this_thread::get_id() || FHoldDepth == 0) return;
  // Cleared before the unlock; afterwards it could wipe out the id just stored by the next holder.
  if (--FHoldDepth == 0) FHolder.store(std::thread::id());
  FLock.unlock();
}

}  // namespace pollex
