// Our stream over the A/V transport: every coded unit is cut into pieces
// that each fit one transport frame (976 bytes), and joined again on the
// receiving side.
//
// Piece layout, little-endian, 13 header bytes then the payload:
//   0  u8   kind: 1 audio, 2 video, 3 video key frame (SPS and PPS first)
//   1  u32  unit number, counted per medium (audio and video apart)
//   5  u16  piece index
//   7  u16  piece count (1..kMaxPieces)
//   9  u32  capture time, the sender's tick in ms
//   13      payload: at least one byte
// The transport's FrameKind is 3 on the first piece of a key frame, 2 on
// every other video piece and 1 on audio, so the relay's replay hands a late
// receiver the whole group from its key frame (audio is never replayed).
//
// Joining waits at most kWaitMs for the missing pieces of the oldest unit
// (about one round of loss requests), then drops it. Units of one medium
// come out in number order; after a lost video unit nothing is handed on
// until the next key frame, so no picture is decoded from a broken
// reference. Everything read from the network is checked first; a piece
// that fails a check is dropped and counted.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace medl {

enum class UnitKind : std::uint8_t { Audio = 1, Video = 2, VideoKey = 3 };

constexpr int kPacketData = 976;                // the transport's largest frame
constexpr int kPieceHeader = 13;
constexpr int kPiecePayload = kPacketData - kPieceHeader;
// Largest unit we send or accept: a key frame at the top rate and size
// stays far below it; anything larger is a corrupt or hostile count.
constexpr int kMaxUnitBytes = 256 * 1024;
constexpr int kMaxPieces = (kMaxUnitBytes + kPiecePayload - 1) / kPiecePayload;
// One round of loss requests and their answers.
constexpr std::uint32_t kWaitMs = 250;
// Units held at once per medium before the oldest is given up.
constexpr std::size_t kMaxPending = 32;
// A unit number this far ahead of the expected one, or this far behind it
// (later than any resent piece can be), means the sender started over (a
// new sender object): the stream restarts there.
constexpr std::uint32_t kRestartDistance = 4096;
constexpr std::uint32_t kRestartBehind = 128;

// The transport frame kind for piece `index` of a unit.
std::uint8_t TransportKind(UnitKind kind, int index);

struct PieceHeader {
  UnitKind Kind = UnitKind::Audio;
  std::uint32_t Unit = 0;
  std::uint16_t Index = 0;
  std::uint16_t Count = 0;
  std::uint32_t Tick = 0;
};

// Reads and checks a piece's header; false for anything malformed.
bool ReadPiece(const std::uint8_t* buf, int len, PieceHeader& h);

// Cuts one unit into pieces and hands each (transport kind, bytes, length)
// to `emit`. False (nothing emitted) for an empty or oversized unit.
using EmitPiece = std::function<void(std::uint8_t frameKind, const std::uint8_t* buf, int len)>;
bool CutUnit(UnitKind kind, std::uint32_t unit, std::uint32_t tick, const std::uint8_t* data,
             int len, const EmitPiece& emit);

struct JoinedUnit {
  UnitKind Kind = UnitKind::Audio;
  std::uint32_t Unit = 0;
  std::uint32_t Tick = 0;
  std::vector<std::uint8_t> Data;
};

// Joins the pieces of one medium. Not thread-safe: one owner drives it.
class Joiner {
 public:
  explicit Joiner(bool video) : video_(video) {}

  // Takes one piece (already read by ReadPiece); completed units in order
  // are appended to `out`.
  void Add(const PieceHeader& h, const std::uint8_t* payload, int len, std::uint32_t now,
           std::vector<JoinedUnit>& out);
  // Gives up units whose wait has run out; hands on what follows them.
  void Sweep(std::uint32_t now, std::vector<JoinedUnit>& out);
  // Forgets everything (a new sender); the next unit taken starts the
  // stream (for video: the next key frame).
  void Reset();

  std::uint64_t Dropped() const { return dropped_; }   // units given up
  std::uint64_t Skipped() const { return skipped_; }   // video units waiting for a key

 private:
  struct Pending {
    UnitKind Kind = UnitKind::Audio;
    std::uint32_t Tick = 0;
    std::uint32_t FirstSeen = 0;
    int Have = 0;
    std::vector<std::uint8_t> Got;      // one flag per piece
    std::vector<std::uint8_t> Data;     // pieces at Index * kPiecePayload
    int LastLen = -1;                   // payload length of the last piece
    bool Complete() const { return Have == static_cast<int>(Got.size()); }
  };
  void Drain(std::uint32_t now, std::vector<JoinedUnit>& out);
  void Deliver(std::uint32_t unit, Pending& p, std::vector<JoinedUnit>& out);
  void GiveUpNext();
  bool Start(const PieceHeader& h);

  bool video_;
  bool started_ = false;
  bool needKey_ = true;        // video: deltas are dropped until a key frame
  std::uint32_t base_ = 0;     // first unit number of the stream
  std::uint32_t next_ = 0;     // next unit number to hand on
  std::map<std::uint32_t, Pending> pending_;  // keyed by distance from base_
  std::uint64_t dropped_ = 0, skipped_ = 0;
};

}  // namespace medl
