// The small objects that offer the first class library's primitives again:
// each agrees with that library's object (or an outside reference) where
// the two must agree.
#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "pollex_test_util.h"
#include "uPollexExports.h"
#include "uv4Checksum.h"
#include "uv4LB.h"
#include "uBufferEnc.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Each primitive is made through its exported getter and run beside the first library's object,
// zlib or a fixed answer. RandomBytes supplies the input: mt19937 gives the same sequence for a
// seed everywhere, so a failure can be repeated. The CRC, scrambler and cipher tests vary the
// length around block and alignment edges. The stream tests instead depend on the order of their
// calls, as each read or unlock changes what the next one finds.
std::vector<std::uint8_t> RandomBytes(std::size_t n, unsigned seed) {
  std::mt19937 g(seed);
  std::vector<std::uint8_t> v(n);
  for (auto& b : v) b = static_cast<std::uint8_t>(g());
  return v;
}

}  // namespace

TEST(PollexCrc32, BufferCrcFromEightIsTheFirstLibrarysAndFromAnyStartTheRegister) {
  auto crc = PollexMake(__Get_Crc32_Class);
  ::TCrc32 first;  // the first class library's object
  // The 3 bytes beyond 4096 leave room for the longest length at the largest offset.
  const auto data = RandomBytes(4099, 1);
  for (std::size_t len : {0u, 1u, 3u, 7u, 64u, 1000u, 4096u}) {
    for (std::size_t off : {0u, 1u, 3u}) {
      const auto* p = data.data() + off;
      const auto n = static_cast<Integer>(len);
      EXPECT_EQ(crc->BufferCrc(p, n, 8), first.BufferCrc(p, n)) << len << "+" << off;
      // From all ones and complemented it is the standard CRC-32.
      EXPECT_EQ(~crc->BufferCrc(p, n, 0xFFFFFFFFu), crc32(0L, p, static_cast<uInt>(len)));
    }
  }
  // A fixed answer catches a change that both libraries might share.
  EXPECT_EQ(crc->BufferCrc("abc", 3, 8), 0xC476C968u);
  // With no buffer the start value comes back unchanged, whatever the length says.
  EXPECT_EQ(crc->BufferCrc(nullptr, 5, 1234), 1234u);
}

TEST(PollexCrc32, FileCrcIsTheStandardCrcOfTheFileAndZeroWhenMissing) {
  auto crc = PollexMake(__Get_Crc32_Class);
  const fs::path dir = fs::temp_directory_path() / ("pollex_crc_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const auto big = RandomBytes(200000, 2);
  std::ofstream(dir / "abc", std::ios::binary) << "abc";
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before FileCrc reads it.
  std::ofstream(dir / "big", std::ios::binary).write(reinterpret_cast<const char*>(big.data()), big.size());
  Cardinal c = 1;
  crc->FileCrc((dir / "abc").c_str(), c);
  EXPECT_EQ(c, 0x352441C2u);
  crc->FileCrc((dir / "big").c_str(), c);
  EXPECT_EQ(c, crc32(0L, big.data(), static_cast<uInt>(big.size())));
  // Starting from 1 proves that the 0 was written by the call.
  c = 1;
  crc->FileCrc((dir / "missing").c_str(), c);
  EXPECT_EQ(c, 0u);
  c = 1;
  crc->FileCrc(nullptr, c);
  EXPECT_EQ(c, 0u);
  fs::remove_all(dir);
}

TEST(PollexSimpleEnc, UndoesItselfAndScramblesAsThePacketEndpointsDo) {
  auto enc = PollexMake(__Get_SimpleEnc_Class);
  TBufferEnc first;  // the first library's scrambler, same key table
  for (std::uint32_t seed : {0u, 1u, 200u, 0x01000000u, 0xDEADBEEFu}) {
    for (int len : {0, 1, 2, 127, 128, 129, 300}) {
      auto plain = RandomBytes(static_cast<std::size_t>(len), seed + static_cast<unsigned>(len));
      // Encoding works in place, so each library needs its own copy and plain stays as the
      // reference.
      auto ours = plain, theirs = plain;
      enc->Encode(seed, ours.data(), len);
      first.Encode(seed, theirs.data(), len);
      EXPECT_EQ(ours, theirs) << seed << "/" << len;
      // Empty input cannot change and a single byte could happen to encode to itself, so a
      // difference is required from two bytes on.
      if (len > 1) {
        EXPECT_NE(ours, plain) << seed << "/" << len;
      }
      enc->Decode(seed, ours.data(), len);
      EXPECT_EQ(ours, plain) << seed << "/" << len;
    }
  }
  enc->Encode(1, nullptr, 10);  // nothing to do, nothing happens
}

TEST(PollexTick, ElapsedCountsMicrosecondsSinceCreationOrRestart) {
  auto tick = PollexMake(__Get_sTick);
  std::this_thread::sleep_for(20ms);
  const Cardinal a = tick->Elapsed();
  // The bounds also pin the unit: 20 ms would read 20 in milliseconds, below the lower bound, and
  // at least 20,000,000 in nanoseconds, outside the upper one.
  EXPECT_GE(a, 20000u);
  EXPECT_LT(a, 20000000u);
  EXPECT_GE(tick->Elapsed(), a) << "never goes down";
  tick->Restart();
  EXPECT_LT(tick->Elapsed(), a);
}

TEST(PollexBF, BuffersRoundTripAndMatchTheFirstLibrarysCipher) {
  auto bf = PollexMake(__Get_IB2_Class);
  TLB first;
  bf->SetKey("pass phrase");
  first.SetKey("pass phrase");
  for (std::size_t len : {0u, 1u, 7u, 8u, 9u, 1000u}) {
    const auto plain = RandomBytes(len, static_cast<unsigned>(len));
    // Output is padded to whole 8-byte blocks with at least one byte added: 7 gives 8, 8 gives 16
    // and 1000 gives 1008.
    std::vector<std::uint8_t> out((len / 8 + 1) * 8), theirs(out.size()), back(out.size());
    const auto n = static_cast<Cardinal>(len);
    ASSERT_EQ(bf->EncryptBuffer(plain.data(), n, out.data()), out.size());
    ASSERT_EQ(first.EncryptBuffer(plain.data(), n, theirs.data()), out.size());
    EXPECT_EQ(out, theirs) << len;
    // The return value is the plain length without the padding, while back was sized for the whole
    // blocks and is trimmed afterwards.
    ASSERT_EQ(bf->DecryptBuffer(out.data(), static_cast<Cardinal>(out.size()), back.data()), n);
    back.resize(len);
    EXPECT_EQ(back, plain) << len;
  }
  std::uint8_t junk[5] = {1, 2, 3, 4, 5}, out[8];
  EXPECT_EQ(bf->DecryptBuffer(junk, 5, out), 0u) << "not a whole encrypted buffer";
}

TEST(PollexMemoryStream, FifoWithPeekAndRemove) {
  auto s = PollexMake(__Get_unaMemoryStream);
  s->Write("abcdef", 6);
  s->Write("gh", 2);
  EXPECT_EQ(s->GetSize(), 8);
  char buf[16] = {};
  // With false as the last argument the bytes stay in the stream, so the next read returns "abc"
  // again.
  EXPECT_EQ(s->Read(buf, 3, false), 3);
  EXPECT_EQ(std::string(buf, 3), "abc");
  EXPECT_EQ(s->Read(buf, 3, true), 3);
  EXPECT_EQ(std::string(buf, 3), "abc");
  // A read crosses the border between writes and returns what there is: "def" from the first and
  // "gh" from the second.
  EXPECT_EQ(s->Read(buf, 16, true), 5);
  EXPECT_EQ(std::string(buf, 5), "defgh");
  EXPECT_EQ(s->Read(buf, 16, true), 0);
  EXPECT_EQ(s->GetSize(), 0);
  // A null pointer or a negative size adds nothing.
  s->Write(nullptr, 5);
  s->Write("x", -1);
  EXPECT_EQ(s->GetSize(), 0);
}

TEST(PollexMemoryStream, TheHolderOfTheLockKeepsOtherThreadsOut) {
  auto s = PollexMake(__Get_unaMemoryStream);
  ASSERT_TRUE(s->Lock());
  ASSERT_TRUE(s->Lock());  // the holder enters again
  s->Write("held", 4);     // and its own calls go through
  std::atomic<bool> wrote{false};
  std::thread other([&] {
    // If this call counted, it would use up one of the holder's two entries and the first Unlock
    // below would already let the write through.
    s->Unlock();  // not the holder: ignored
    s->Write("other", 5);
    wrote = true;
  });
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(wrote) << "the other thread waits for the lock";
  s->Unlock();
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(wrote) << "still held once";
  s->Unlock();
  other.join();
  EXPECT_TRUE(wrote);
  char buf[16];
  // The 4 held bytes come before the 5 of the other thread, which shows that its write waited.
  ASSERT_EQ(s->Read(buf, 16, true), 9);
  EXPECT_EQ(std::string(buf, 9), "heldother");
  s->Unlock();  // one too many: ignored
  // The surplus Unlock must not upset the count, so the lock can still be taken.
  EXPECT_TRUE(s->Lock());
  s->Unlock();
}
