// The room notice strip above the video slots (scene skin): a borderless
// child of the room window showing, in red, the notice text of the current
// room record (UTF-8 at offset 469). The room window places and shows it
// and asks for RefreshNotice after the room login answer and whenever a
// new room record arrives.
//
// The strip keeps what the room window asked of it as a part does (see
// uRoomPart.h). Lives with the room window; GUI thread only.
#pragma once

#include <memory>
#include <span>

#include "forms.h"
#include "types.h"
#include "uRoomMessageForm3SkinMng.h"
#include "uRoomPart.h"

class TCommon;

class TfrmRoomMessage3Form : public plat::Control, public TRoomPartLog {
 public:
  static constexpr std::size_t kNoticeAt = 469;
  static constexpr std::size_t kNoticeMax = 200;
  static constexpr const char* kNoticeColor = "#FFFF0000";

  // Parent is the room window, whose session has the room record. Loads
  // the skin (a skin that cannot be used leaves the strip plain, logged).
  explicit TfrmRoomMessage3Form(plat::Control& Parent);
  ~TfrmRoomMessage3Form() override;

  void SetBounds(int left, int top, int width, int height) override;
  void SetVisible(bool on) override;
  void RefreshNotice();
  // The notice text of a room record: its length byte (clamped to the
  // field and the record) and the UTF-8 bytes behind it.
  static UnicodeString NoticeOf(std::span<const Byte> Room);

  TRoomMessageForm3SkinMng* Skin() const { return FSkin.get(); }

 private:
  TCommon* FSession = nullptr;
  bool FCreated = false;
  std::unique_ptr<TRoomMessageForm3SkinMng> FSkin;
};
