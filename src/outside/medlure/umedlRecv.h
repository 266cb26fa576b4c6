// The receiver of one remote user: logs in at the A/V relay through the
// class library's A/V receiver, joins the pieces into units, hands each
// unit to the data callbacks, decodes pictures for the frame callback and
// plays the sound through the shared mixer.
//
// Threads: the pieces arrive on the A/V receiver's transport thread and are
// joined there; units are decoded on the receiver's own decode thread,
// which also gives up units whose pieces do not come. All callbacks run on
// the decode thread. Everything the threads touch lives in a shared core;
// after Stop returns (from any other thread) no callback is made.
#pragma once

#include <memory>

#include "intf.h"
#include "umedl_Intf.h"

namespace medl {
struct RecvCore;
}

class TmedlRecv final : public TIntfImpl<Imedl_Recv> {
 public:
  TmedlRecv();
  ~TmedlRecv() override;

  void SetOnVideoFrame(TmedlOnFrame Code, void* Owner) override;
  void Reserved4() override {}
  void SetRemoteUserID(Cardinal UserID) override;
  void Reserved6() override {}
  void Reserved7() override {}
  Word GetAudioLevel() override;
  void SetVolume(Integer Percent) override;
  void Reserved10() override {}
  void Reserved11() override {}
  void Reserved12() override {}
  void SetAudioEnabled(medlBoolean Value) override;
  void Reserved14() override {}
  void Reserved15() override {}
  void Reserved16() override {}
  void SetVideoEnabled(medlBoolean Value) override;
  void Reserved18() override {}
  void SetUserID(Cardinal UserID) override;
  void Reserved20() override {}
  void SetServerIP(Cardinal IP) override;
  void Reserved22() override {}
  void SetServerPort(Word Port) override;
  void Reserved24() override {}
  void Reserved25() override {}
  medlBoolean GetActive() override;
  void SetOnVideoData(TmedlOnData Code, void* Owner) override;
  void SetOnAudioData(TmedlOnData Code, void* Owner) override;
  void Reserved29() override {}
  void Reserved30() override {}
  void Reserved31() override {}
  void Init(void* Window, void* WindowOwner, Integer AudioMode, Integer Reserved1,
            Integer Reserved2, Integer Reserved3) override;
  void Start() override;
  void Stop() override;

  struct Counts {
    std::uint64_t Pieces = 0, BadPieces = 0, VideoUnits = 0, AudioUnits = 0, Frames = 0,
                  DroppedUnits = 0, DecodeErrors = 0;
  };
  Counts GetCounts() const;

  // Hands one transport frame to the joining path as the A/V receiver
  // would (for fuzzing); returns the units completed.
  static int FeedForTest(TmedlRecv& r, const void* buf, int len, std::uint32_t now);
  // Runs the decode thread's work once on the caller's thread (for
  // fuzzing, with the receiver not started).
  static void DecodePendingForTest(TmedlRecv& r);

 private:
  std::shared_ptr<medl::RecvCore> core_;
};
