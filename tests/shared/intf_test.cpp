// Records and helpers of the class-library interface declarations.
#include "uQuillet_Intf.h"

#include <cstddef>
#include <cstring>

#include <gtest/gtest.h>

// Byte offsets of the records that cross between the library and programs.
static_assert(offsetof(TPackItem, Tag) == 0);
static_assert(offsetof(TPackItem, IP) == 4);
static_assert(offsetof(TPackItem, Port) == 8);
static_assert(offsetof(TPackItem, Size) == 12);
static_assert(sizeof(TPackItem) == 16);
// The record is packed: 1 + 4 + 4 + 2 = 11 bytes with no padding, so Index and Tick lie at odd
// offsets. Any added or reordered field changes what the other side reads.
static_assert(offsetof(TWaveInPacket, Index) == 1);
static_assert(offsetof(TWaveInPacket, Tick) == 5);
static_assert(offsetof(TWaveInPacket, Size) == 9);
static_assert(sizeof(TWaveInPacket) == 11);
// Packed as well: 1 + 4 + 1 + 4 + 1 + 4 + 2 + 2 + 4 = 23 bytes.
static_assert(offsetof(TVideoFrame, Counter) == 1);
static_assert(offsetof(TVideoFrame, SizeIndex) == 5);
static_assert(offsetof(TVideoFrame, Tick) == 6);
static_assert(offsetof(TVideoFrame, One) == 10);
static_assert(offsetof(TVideoFrame, Size) == 11);
static_assert(offsetof(TVideoFrame, Zero) == 15);
static_assert(offsetof(TVideoFrame, OneW) == 17);
static_assert(offsetof(TVideoFrame, Size2) == 19);
static_assert(sizeof(TVideoFrame) == 23);
static_assert(sizeof(Tv4Strings) == 256);
static_assert(std::tuple_size_v<_TKeyA2k> == 2000);
static_assert(std::is_abstract_v<Iv4PackUdpServer>);

namespace {

TEST(IntfRecords, PackItemDataFollowsHeaderInline) {
  // Data() points just behind the 16-byte header, so whoever allocates an item has to provide 16 +
  // Size bytes, aligned for the record.
  alignas(TPackItem) Byte buf[16 + 4] = {};
  auto* item = reinterpret_cast<TPackItem*>(buf);
  item->Size = 4;
  std::memcpy(item->Data(), "abcd", 4);
  EXPECT_EQ(0, std::memcmp(buf + 16, "abcd", 4));
}

TEST(IntfRecords, VideoFrameHeaderBytes) {
  TVideoFrame f{};
  f.Kind = VideoFrameKind;
  // Each byte has its own value, so the order shows: the low byte 01 lands at offset 1 and the
  // high byte 04 at offset 4.
  f.Counter = 0x04030201;
  f.Size = 0x11223344;
  f.OneW = 1;
  Byte raw[23];
  std::memcpy(raw, &f, sizeof f);
  EXPECT_EQ(2, raw[0]);
  EXPECT_EQ(0x01, raw[1]);
  EXPECT_EQ(0x04, raw[4]);
  EXPECT_EQ(0x44, raw[11]);  // little-endian size at offset 11
  EXPECT_EQ(0x11, raw[14]);
  EXPECT_EQ(1, raw[17]);
}

// The first three groups of the identifier are numbers; the last two are eight bytes in reading
// order.
TEST(IntfRecords, BaseudpServerIdentifier) {
  // {B90A8F42-6D0E-4BC2-89A3-B103BE978790}
  const TGUID g = {0xB90A8F42, 0x6D0E, 0x4BC2,
                   {0x89, 0xA3, 0xB1, 0x03, 0xBE, 0x97, 0x87, 0x90}};
  EXPECT_TRUE(g == IID_Iv4BaseudpServer);
}

struct Receiver {
  Integer total = 0;
  Integer received = 0;
  void OnProgress(void*, Integer t, Integer r) {
    total = t;
    received = r;
  }
};

TEST(IntfMethods, BoundMethodRunsOnItsObject) {
  Receiver a, b;
  // Two receivers of one type show that the object is bound along with the method: b gets the
  // values and a stays at zero.
  TOnHttpProgress m = MakeMethod<&Receiver::OnProgress>(&b);
  ASSERT_TRUE(m);
  m(nullptr, 100, 42);
  EXPECT_EQ(100, b.total);
  EXPECT_EQ(42, b.received);
  EXPECT_EQ(0, a.total);
  TOnHttpProgress none;
  EXPECT_FALSE(none);
  none(nullptr, 1, 1);  // an unset handler is a no-op
}

// A buffer-command handler writes through its var parameter.
struct Echo {
  // outLen is a reference all the way through the handler type; were it copied on the way, the
  // caller would still see 0.
  void OnCmd(Cardinal, Word, const void* in, Integer inLen, void* out,
             Integer& outLen) {
    std::memcpy(out, in, inLen);
    outLen = inLen;
  }
};

TEST(IntfMethods, VarParameterReachesCaller) {
  Echo e;
  TOnBufCmd h = MakeMethod<&Echo::OnCmd>(&e);
  // The zeroed buffer supplies the terminator: three bytes are copied and the fourth is already 0,
  // so the result can be compared as a string.
  char out[8] = {};
  Integer outLen = 0;
  h(0x0100007F, 5000, "hey", 3, out, outLen);
  EXPECT_EQ(3, outLen);
  EXPECT_STREQ("hey", out);
}

}  // namespace

namespace {

struct Counter {
  // Mutable because the const handler writes it, which is how the test sees that the call arrived.
  mutable Integer seen = 0;
  void OnError(void*, Integer code) const { seen = code; }
};

TEST(IntfMethods, ConstMethodsBindToo) {
  Counter c;
  TOnHttpError h = MakeMethod<&Counter::OnError>(&c);
  h(nullptr, 7);
  EXPECT_EQ(7, c.seen);
}

}  // namespace
