// The timed broadcast editor of the layout generation: title, interval and
// text, shown modally by its list window (mrOk when confirmed). The
// emoticon button opens a picker of the editor's own and adds the chosen
// picture to the text as a line of HTML. GUI thread only.
#pragma once

#include <memory>

#include "uRoomMessageForm2Base.h"
#include "uTimerMessages.h"

class TCommon;
class TEmotionForm2;
class TUserMng;

class TRoomMessageForm2 : public TRoomMessageForm2Base {
 public:
  static constexpr int kDragRightSpare = 120;
  static constexpr int kPickerGapY = 10;

  // Users and Session are what the private picker needs (null: the
  // emoticon button does nothing).
  TRoomMessageForm2(plat::Form* Owner, const TUserMng* Users, const TCommon* Session);
  ~TRoomMessageForm2() override;

  void SetItem(const TTimerMessageItem& Item);
  TTimerMessageItem Item() const;
  // Shows modally, starting with Item; true and Item changed on OK.
  bool Execute(TTimerMessageItem& Item);

  void CancelClick() override { Close(); }
  void CloseClick() override { Close(); }
  void EmotionClick() override;
  void OkClick() override { SetModalResult(plat::mrOk); }

  // The private picker once the button made it.
  TEmotionForm2* Picker() const { return FPicker.get(); }

 protected:
  void SkinMouseDown(plat::MouseButton b, int X, int Y) override { DragFrom(b, X, Y, kDragRightSpare); }

 private:
  const TUserMng* FUsers;
  const TCommon* FSession;
  std::unique_ptr<TEmotionForm2> FPicker;
};
