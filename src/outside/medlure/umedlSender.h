// The own-camera sender: captures pictures and sound, codes them, hands
// each coded unit to the data callbacks and sends it, cut into pieces, to
// the A/V relay through the class library's A/V sender.
//
// Threads: pictures are coded on the camera's thread (the platform's
// capture thread, or ours for the synthetic camera), sound on the
// microphone's. The preview and data callbacks run there. Everything the
// threads touch lives in a shared core, so that a last release from inside
// a callback leaves the running call intact. After Stop returns (from any
// other thread) no callback is made.
#pragma once

#include <memory>

#include "intf.h"
#include "umedl_Intf.h"

namespace medl {
struct SenderCore;
}

class TmedlSender final : public TIntfImpl<Imedl_Sender> {
 public:
  TmedlSender();
  ~TmedlSender() override;

  void SetOnVideoData(TmedlOnData Code, void* Owner) override;
  void SetOnAudioData(TmedlOnData Code, void* Owner) override;
  void Reserved5() override {}
  Word GetAudioLevel() override;
  void SetVolume(Integer Percent) override;
  void SetOnPreviewFrame(TmedlOnFrame Code, void* Owner) override;
  void Reserved9() override {}
  void SetAudioEnabled(medlBoolean Value) override;
  medlBoolean GetVideoActive() override;
  void SetVideoEnabled(medlBoolean Value) override;
  void Reserved13() override {}
  void SetUserID(Cardinal UserID) override;
  void Reserved15() override {}
  void SetServerIP(Cardinal IP) override;
  void Reserved17() override {}
  void SetServerPort(Word Port) override;
  void Reserved19() override {}
  void SetAudioInDevice(Integer Index) override;
  void Reserved21() override {}
  void SetVideoDevice(Integer Index) override;
  void Reserved23() override {}
  void Reserved24() override {}
  void Reserved25() override {}
  void Reserved26() override {}
  void Init(Integer SizeIndex, Integer FrameRate, Integer Quality, Integer AudioMode,
            Integer AudioDSP, Integer Reserved1, Integer Reserved2, Integer Reserved3,
            Integer Reserved4) override;
  void Start() override;
  void Stop() override;

  // Units and pieces sent since creation (for checks and monitoring).
  std::uint64_t VideoUnits() const;
  std::uint64_t AudioUnits() const;

 private:
  std::shared_ptr<medl::SenderCore> core_;
};
