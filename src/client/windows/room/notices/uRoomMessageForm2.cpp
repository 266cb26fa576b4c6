/*
 * Edits one timed broadcast as three plain texts. SetItem and Item move them between the record
 * and the layout's fields, and Execute wraps both around a modal showing. EmotionClick makes the
 * picker on first use and appends the picked image to the message.
 */
#include "uRoomMessageForm2.h"

#include <string>

#include "log.h"
#include "window.h"
#include "text.h"
#include "uEmotionForm2.h"
#include "uRoomMessageForm2SkinIntf.h"
#include "uv2Button.h"
#include "uv2EditCtl.h"

TRoomMessageForm2::TRoomMessageForm2(plat::Form* Owner, const TUserMng* Users, const TCommon* Session)
    : TRoomMessageForm2Base(Owner), FUsers(Users), FSession(Session) {
  // Must come first: SetItem and the centring need the loaded layout and its size.
  FormCreate();
  SetItem({u"标题", u"10", u"请输入内容"});
  const plat::Rect scr = plat::ScreenRect();
  SetBounds(scr.Left + (scr.Width() - Width()) / 2, scr.Top + (scr.Height() - Height()) / 2, Width(), Height());
}

TRoomMessageForm2::~TRoomMessageForm2() = default;

void TRoomMessageForm2::SetItem(const TTimerMessageItem& Item) {
  v2layout::TRoomMessageForm2SkinMng& s = Skin();
  if (s.E_Title) s.E_Title->Obj().SetText(Item.Title);
  if (s.E_Interver) s.E_Interver->Obj().SetText(Item.Interval);
  if (s.E_Message) s.E_Message->Obj().SetText(Item.Text);
}

TTimerMessageItem TRoomMessageForm2::Item() const {
  auto& s = const_cast<TRoomMessageForm2*>(this)->Skin();
  return {s.E_Title ? s.E_Title->Obj().Text() : UnicodeString(),
          s.E_Interver ? s.E_Interver->Obj().Text() : UnicodeString(),
          s.E_Message ? s.E_Message->Obj().Text() : UnicodeString()};
}

bool TRoomMessageForm2::Execute(TTimerMessageItem& Item) {
  SetItem(Item);
  // Clears the result of an earlier showing, so an old OK is not taken for a new one.
  SetModalResult(plat::mrNone);
  // Any other ending leaves the caller's item untouched.
  if (ShowModal() != plat::mrOk) return false;
  Item = this->Item();
  return true;
}

void TRoomMessageForm2::EmotionClick() {
  v2layout::TRoomMessageForm2SkinMng& s = Skin();
  if (!FUsers || !FSession || !s.B_Emotion) return;
  if (!FPicker) {
    try {
      FPicker = std::make_unique<TEmotionForm2>(this, *FUsers, *FSession);
      FPicker->LoadEmotions();
    } catch (const std::exception& e) {
      plat::LogLine(std::string("timed broadcast editor: no emoticon picker: ") + e.what());
      // Loading may fail after the picker was made; dropping it lets the next click try again.
      FPicker.reset();
      return;
    }
  }
  const plat::Rect b = s.B_Emotion->DispRect();
  int x = b.Left, y = b.Bottom;
  s.ClientToScreen(x, y);
  // Centred below the button's lower left corner: x 500 and a picker 300 wide give left 350.
  FPicker->SetBounds(x - FPicker->Width() / 2, y + kPickerGapY, FPicker->Width(), FPicker->Height());
  FPicker->SetOnSelEmotion([this](TEmotionForm2*, Integer Number, const UnicodeString&) {
    v2layout::TRoomMessageForm2SkinMng& sk = Skin();
    if (!sk.E_Message) return;
    const UnicodeString line = u"<img src=\"{APPDIR}/Emotion/" + plat::FromUtf8(std::to_string(Number)) + u".gif\">";
    const UnicodeString now = sk.E_Message->Obj().Text();
    // The first image stands alone, later ones go on a new line.
    sk.E_Message->Obj().SetText(now.empty() ? line : now + u"\n" + line);
  });
  if (s.E_Message) s.E_Message->Obj().SetFocus();
  FPicker->Show();
}
