/*
 * Edits the title, interval and text of one timed broadcast as plain strings. Execute fills the
 * boxes, runs the modal loop and copies the boxes back to the caller on OK; between those steps
 * the boxes are the only store. A box that the skin lacks reads as empty and ignores writes.
 * Emoticons arrive through a callback in the borrowed picker, which the destructor clears.
 */
#include "ufrmRoomMessageForm2.h"

#include "uDialogPlace.h"
#include "uEmotionForm2.h"
#include "text.h"
#include "window.h"

namespace {
// The picker opens this far below the editor's client origin.
constexpr int kPickerGapY = 10;
}  // namespace

TfrmRoomMessageForm2::TfrmRoomMessageForm2(plat::Form* Owner, TEmotionForm2* Picker)
    : FSkin(std::make_unique<TRoomMessageForm2SkinMng>(nullptr)), FPicker(Picker) {
  SetOwnerForm(Owner);
  FSkin->LoadItemSkin(*this);
  TRoomMessageForm2SkinMng& s = *FSkin;
  DialogSkinCreated(this, s, s.bg);
  GetWindow().SetTitle(u"编辑定时广播");
  s.B_OK->OnClick = [this](TvgObject*) { SetModalResult(plat::mrOk); };
  s.B_Cancel->OnClick = [this](TvgObject*) { Close(); };
  s.B_Close->OnClick = [this](TvgObject*) { Close(); };
  s.B_Emotion->OnClick = [this](TvgObject*) { B_EmotionClick(); };
  // Sample values for a new window; Execute replaces them with the caller's item.
  SetItem(TTimerMessageItem{u"标题", u"10", u"请输入内容"});
  CentreOnScreen(*this);
}

TfrmRoomMessageForm2::~TfrmRoomMessageForm2() {
  if (FPicker && FPicker->Visible()) FPicker->Hide();
  if (FPicker) FPicker->SetOnSelEmotion(nullptr);
  if (FSkin) DialogSkinDestroying(FSkin->bg);
  FSkin.reset();
}

// Obj is only tested for null; the box itself is found by Name, so both arguments must mean the
// same box.
UnicodeString TfrmRoomMessageForm2::Text(TvgVisualObject* Obj, const char* Name) {
  return Obj ? FSkin->Edit(Name).Text() : UnicodeString();
}

void TfrmRoomMessageForm2::SetText(TvgVisualObject* Obj, const char* Name, const UnicodeString& Value) {
  if (Obj) FSkin->Edit(Name).SetText(Value);
}

void TfrmRoomMessageForm2::SetItem(const TTimerMessageItem& Item) {
  TRoomMessageForm2SkinMng& s = *FSkin;
  SetText(s.E_Title, "E_Title", Item.Title);
  SetText(s.E_Interver, "E_Interver", Item.Interval);
  SetText(s.E_Message, "E_Message", Item.Text);
}

TTimerMessageItem TfrmRoomMessageForm2::Item() {
  TRoomMessageForm2SkinMng& s = *FSkin;
  return {Text(s.E_Title, "E_Title"), Text(s.E_Interver, "E_Interver"), Text(s.E_Message, "E_Message")};
}

bool TfrmRoomMessageForm2::Execute(TTimerMessageItem& Item) {
  SetItem(Item);
  // Clears the result of an earlier run, so that only a click on OK in this one counts.
  SetModalResult(plat::mrNone);
  if (ShowModal() != plat::mrOk) return false;
  Item = this->Item();
  return true;
}

// Number 12 gives an image tag for {APPDIR}/Emotion/12.gif; {APPDIR} goes into the text
// unexpanded.
UnicodeString TfrmRoomMessageForm2::EmotionLine(Integer Number) {
  return u"<img src=\"{APPDIR}/Emotion/" + plat::FromUtf8(std::to_string(Number)) + u".gif\">";
}

void TfrmRoomMessageForm2::B_EmotionClick() {
  if (!FPicker) return;
  int x = 0, y = 0;
  // Changes x and y in place, from the client origin to screen coordinates.
  ClientToScreen(x, y);
  FPicker->SetBounds(x, y + kPickerGapY, FPicker->Width(), FPicker->Height());
  FPicker->SetOnSelEmotion([this](TEmotionForm2*, Integer Number, const UnicodeString&) {
    TRoomMessageForm2SkinMng& s = *FSkin;
    if (!s.E_Message) return;
    const UnicodeString now = Text(s.E_Message, "E_Message");
    // The line break goes only between existing text and the picture, so an empty box gets no
    // blank first line.
    SetText(s.E_Message, "E_Message", now.empty() ? EmotionLine(Number) : now + u"\n" + EmotionLine(Number));
  });
  if (FSkin->E_Message) FSkin->Edit("E_Message").SetFocus();
  FPicker->Show();
}
