// Cutting units into pieces and joining them again: sizes at the piece
// boundaries, the checks of received headers, lost, late, duplicated and
// reordered pieces, and the key-frame rule after a loss.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "umedlStream.h"

using namespace medl;

namespace {

struct Piece {
  std::uint8_t frameKind;
  std::vector<std::uint8_t> bytes;
};

std::vector<Piece> Cut(UnitKind kind, std::uint32_t unit, int size, std::uint8_t fill = 0) {
  std::vector<std::uint8_t> data(static_cast<std::size_t>(size));
  for (int i = 0; i < size; ++i) data[i] = static_cast<std::uint8_t>(fill + i * 7);
  std::vector<Piece> out;
  EXPECT_TRUE(CutUnit(kind, unit, 1234, data.data(), size, [&](std::uint8_t k, const std::uint8_t* b, int n) {
    out.push_back({k, std::vector<std::uint8_t>(b, b + n)});
  }));
  return out;
}

// Feeds pieces through ReadPiece into a joiner, as the receiver does.
void Feed(Joiner& j, const Piece& p, std::uint32_t now, std::vector<JoinedUnit>& out) {
  PieceHeader h;
  ASSERT_TRUE(ReadPiece(p.bytes.data(), static_cast<int>(p.bytes.size()), h));
  j.Add(h, p.bytes.data() + kPieceHeader, static_cast<int>(p.bytes.size()) - kPieceHeader, now, out);
}

std::vector<std::uint32_t> Numbers(const std::vector<JoinedUnit>& v) {
  std::vector<std::uint32_t> n;
  for (const auto& u : v) n.push_back(u.Unit);
  return n;
}

}  // namespace

TEST(MedlStream, CutsAtPieceBoundariesAndJoinsBack) {
  for (int size : {1, kPiecePayload - 1, kPiecePayload, kPiecePayload + 1, 3 * kPiecePayload,
                   50000, kMaxUnitBytes}) {
    SCOPED_TRACE(size);
    auto pieces = Cut(UnitKind::VideoKey, 1, size);
    ASSERT_EQ(pieces.size(), static_cast<std::size_t>((size + kPiecePayload - 1) / kPiecePayload));
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      EXPECT_LE(pieces[i].bytes.size(), static_cast<std::size_t>(kPacketData));
      EXPECT_EQ(pieces[i].frameKind, i == 0 ? 3 : 2);  // 3 only on a key frame's first piece
    }
    Joiner j(true);
    std::vector<JoinedUnit> out;
    std::reverse(pieces.begin(), pieces.end());
    for (const auto& p : pieces) Feed(j, p, 0, out);
    ASSERT_EQ(out.size(), 1u);
    ASSERT_EQ(out[0].Data.size(), static_cast<std::size_t>(size));
    for (int i = 0; i < size; ++i) ASSERT_EQ(out[0].Data[i], static_cast<std::uint8_t>(i * 7));
    EXPECT_EQ(out[0].Tick, 1234u);
  }
  std::uint8_t b = 0;
  EXPECT_FALSE(CutUnit(UnitKind::Audio, 1, 0, &b, 0, [](std::uint8_t, const std::uint8_t*, int) {}));
  std::vector<std::uint8_t> big(kMaxUnitBytes + 1);
  EXPECT_FALSE(CutUnit(UnitKind::Video, 1, 0, big.data(), static_cast<int>(big.size()),
                       [](std::uint8_t, const std::uint8_t*, int) { FAIL(); }));
  EXPECT_EQ(Cut(UnitKind::Audio, 1, 100)[0].frameKind, 1);
  EXPECT_EQ(Cut(UnitKind::Video, 1, 2000)[0].frameKind, 2);
}

TEST(MedlStream, MalformedHeadersAreRefused) {
  auto good = Cut(UnitKind::Video, 5, 2 * kPiecePayload + 10);
  PieceHeader h;
  ASSERT_TRUE(ReadPiece(good[0].bytes.data(), static_cast<int>(good[0].bytes.size()), h));
  EXPECT_EQ(h.Unit, 5u);
  EXPECT_EQ(h.Count, 3);
  struct Case {
    const char* what;
    int piece;
    int at;  // byte to change; -1: cut the piece short
    std::uint8_t value;
  } cases[] = {
      {"kind 0", 0, 0, 0},          {"kind 4", 0, 0, 4},
      {"count 0", 0, 7, 0},         {"index past count", 0, 5, 3},
      {"huge count", 0, 8, 0xFF},   {"short middle piece", 1, -1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto b = good[c.piece].bytes;
    if (c.at < 0) b.pop_back();
    else {
      b[c.at] = c.value;
      if (c.at == 7) b[8] = 0;
    }
    EXPECT_FALSE(ReadPiece(b.data(), static_cast<int>(b.size()), h));
  }
  // Every prefix of a piece, and a piece with no payload.
  for (std::size_t n = 0; n <= kPieceHeader; ++n)
    EXPECT_FALSE(ReadPiece(good[2].bytes.data(), static_cast<int>(n), h)) << n;
  std::vector<std::uint8_t> over(kPacketData + 1, 0);
  over[0] = 1;
  over[7] = 1;
  EXPECT_FALSE(ReadPiece(over.data(), static_cast<int>(over.size()), h));
  EXPECT_FALSE(ReadPiece(nullptr, 100, h));
}

TEST(MedlStream, VideoWaitsForAMissingPieceThenGoesOnAtTheNextKey) {
  Joiner j(true);
  std::vector<JoinedUnit> out;
  auto k1 = Cut(UnitKind::VideoKey, 1, 3000);
  auto d2 = Cut(UnitKind::Video, 2, 2000);
  auto d3 = Cut(UnitKind::Video, 3, 500);
  auto k4 = Cut(UnitKind::VideoKey, 4, 3000);
  auto d5 = Cut(UnitKind::Video, 5, 500);
  for (const auto& p : k1) Feed(j, p, 0, out);
  Feed(j, d2[0], 10, out);          // d2's second piece is lost
  for (const auto& p : d3) Feed(j, p, 20, out);
  EXPECT_EQ(Numbers(out), (std::vector<std::uint32_t>{1}));
  j.Sweep(10 + kWaitMs - 1, out);    // still within the wait
  EXPECT_EQ(out.size(), 1u);
  for (const auto& p : k4) Feed(j, p, 100, out);
  for (const auto& p : d5) Feed(j, p, 110, out);
  j.Sweep(10 + kWaitMs, out);        // d2 given up; d3 cannot be decoded
  EXPECT_EQ(Numbers(out), (std::vector<std::uint32_t>{1, 4, 5}));
  EXPECT_EQ(j.Dropped(), 1u);
  // The late piece of d2 changes nothing.
  Feed(j, d2[1], 300, out);
  EXPECT_EQ(out.size(), 3u);
}

TEST(MedlStream, AStreamStartsAtAKeyFrameAndRestartsWhenTheSenderDoes) {
  Joiner j(true);
  std::vector<JoinedUnit> out;
  for (const auto& p : Cut(UnitKind::Video, 7, 100)) Feed(j, p, 0, out);
  EXPECT_TRUE(out.empty());
  for (const auto& p : Cut(UnitKind::VideoKey, 300, 100)) Feed(j, p, 0, out);
  for (const auto& p : Cut(UnitKind::Video, 301, 100)) Feed(j, p, 0, out);
  // A unit a little behind is a late copy and is ignored.
  for (const auto& p : Cut(UnitKind::VideoKey, 250, 100)) Feed(j, p, 0, out);
  EXPECT_EQ(Numbers(out), (std::vector<std::uint32_t>{300, 301}));
  // A new sender object counts from 1 again.
  for (const auto& p : Cut(UnitKind::VideoKey, 1, 100)) Feed(j, p, 0, out);
  for (const auto& p : Cut(UnitKind::Video, 2, 100)) Feed(j, p, 0, out);
  EXPECT_EQ(Numbers(out), (std::vector<std::uint32_t>{300, 301, 1, 2}));
}

TEST(MedlStream, ShuffledDuplicatedAndLostPiecesNeverGiveABrokenUnit) {
  // Many units, each piece sent twice, 5% lost, order shuffled in windows:
  // whatever comes out is whole, in order, and no delta follows a loss
  // before a key frame.
  std::mt19937 rng(7);
  std::vector<Piece> stream;
  std::vector<bool> key(301);
  for (std::uint32_t u = 1; u <= 300; ++u) {
    key[u] = u % 20 == 1;
    auto pieces = Cut(key[u] ? UnitKind::VideoKey : UnitKind::Video, u,
                      static_cast<int>(200 + rng() % 4000), static_cast<std::uint8_t>(u));
    for (auto& p : pieces) {
      if (rng() % 100 < 5) continue;
      stream.push_back(p);
      if (rng() % 100 < 10) stream.push_back(p);
    }
  }
  for (std::size_t i = 0; i + 8 < stream.size(); i += 8)
    std::shuffle(stream.begin() + static_cast<std::ptrdiff_t>(i),
                 stream.begin() + static_cast<std::ptrdiff_t>(i + 8), rng);
  Joiner j(true);
  std::vector<JoinedUnit> out;
  std::uint32_t now = 0;
  for (const auto& p : stream) {
    Feed(j, p, now, out);
    now += 2;
    j.Sweep(now, out);
  }
  j.Sweep(now + kWaitMs, out);
  ASSERT_FALSE(out.empty());
  std::uint32_t prev = 0;
  for (const auto& u : out) {
    EXPECT_GT(u.Unit, prev);
    if (u.Unit != prev + 1) {
      EXPECT_TRUE(key[u.Unit]) << "unit " << u.Unit << " after " << prev;
    }
    prev = u.Unit;
    for (std::size_t i = 0; i < u.Data.size(); ++i)
      ASSERT_EQ(u.Data[i], static_cast<std::uint8_t>(u.Unit + i * 7)) << u.Unit;
  }
  EXPECT_GT(out.size(), 100u);
}

TEST(MedlStream, PendingUnitsAreBounded) {
  // Only first pieces of many large units: the joiner keeps a bounded
  // number and gives up the oldest.
  Joiner j(false);
  std::vector<JoinedUnit> out;
  for (std::uint32_t u = 1; u <= 200; ++u) Feed(j, Cut(UnitKind::Audio, u, 5000)[0], 0, out);
  EXPECT_TRUE(out.empty());
  EXPECT_GE(j.Dropped(), 200u - kMaxPending);
}
