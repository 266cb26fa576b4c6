/*
 * Runs the window in which a user writes a loudspeaker message and hands it to the room
 * connection. The constructor loads the skin first, because binding the buttons, the editor and
 * the count label all work through FSkin. Each edit leads to MessageChange, which shows the word
 * units left. A send turns the editor's XML into HTML, puts in the room link and font size, checks
 * the word limit and then the byte limit, and hides the window only once SendHorn has been called.
 */
#include "ufrmHornForm.h"

#include <algorithm>
#include <exception>
#include <string>

#include "log.h"
#include "text.h"
#include "uCommon.h"
#include "uDialogPlace.h"
#include "uEmotionForm2.h"
#include "uPollex3_Intf.h"
#include "uRoom3NetMng.h"
#include "uRoomGuard.h"
#include "uRoomTables.h"
#include "uUserMng.h"
#include "uv4XmlFunc.h"
#include "vg_buttons.h"
#include "vg_objects.h"
#include "vg_vclhosts.h"
#include "window.h"

namespace {

// A button's work: what it throws is logged, never carried into the scene.
std::function<void(TvgObject*)> Action(const char* Name, std::function<void()> Work) {
  return roomguard::Action("horn editor", Name, std::move(Work));
}

// The search goes on behind the text just put in, so a replacement that contains What is not
// replaced again. What must not be empty: an empty one matches everywhere and the loop would not
// end.
UnicodeString ReplaceAll(UnicodeString s, std::u16string_view What, std::u16string_view With) {
  for (std::size_t at = s.find(What); at != UnicodeString::npos; at = s.find(What, at + With.size()))
    s.replace(at, What.size(), With);
  return s;
}

}  // namespace

TfrmHornForm::TfrmHornForm(plat::Form* Owner, const TRoomTables& Tables, TRoom3NetMng& Net,
                           std::function<TEmotionForm2*()> Picker)
    : FTables(Tables), FNet(Net), FPicker(std::move(Picker)) {
  SetOwnerForm(Owner);
  plat::Control::SetVisible(false);
  FSkin = std::make_unique<THornFormSkinMng>(nullptr);
  FSkin->LoadHornSkin(*this);
  DialogSkinCreated(this, *FSkin, FSkin->bg);
  // The managers' loudspeaker is for super managers only.
  if (FSkin->C_M) FSkin->C_M->SetEnabled(FTables.Users.IsSuperMng(FTables.Session.UserID));
  BindEvents();
  // Fills the count label for the first time, before any edit has raised OnChange.
  MessageChange();
  GetWindow().SetTitle(u"小喇叭");
  GetWindow().SetTopMost(true);
  GetWindow().SetTaskbarEntry(false);
  CentreOnScreen(*this);
}

TfrmHornForm::~TfrmHornForm() {
  // Has to come before the reset, since bg is reached through the skin.
  if (FSkin) DialogSkinDestroying(FSkin->bg);
  FSkin.reset();
}

TvgVclRichEdit& TfrmHornForm::Editor() const { return *FSkin->E_Message->Obj(); }

void TfrmHornForm::BindEvents() {
  THornFormSkinMng& s = *FSkin;
  s.B_Close->OnClick = Action("B_Close", [this] { B_CloseClick(); });
  s.B_Send->OnClick = Action("B_Send", [this] { B_SendClick(); });
  s.B_RoomLink->OnClick = Action("B_RoomLink", [this] { B_RoomLinkClick(); });
  s.B_Color->OnClick = Action("B_Color", [this] { B_ColorClick(); });
  s.B_Emotion->OnClick = Action("B_Emotion", [this] { B_EmotionClick(); });
  plat::RichEdit& ed = Editor().Edit();
  ed.OnChange = [this] { MessageChange(); };
  // A full message takes no more typed characters (editing keys still work).
  ed.OnKeyPress = [this](char16_t& Key) {
    // Codes below 0x20, such as backspace, pass, so a full message can still be shortened. The
    // room link and emoticons come in without this check: the 10 characters of the link word take
    // 95 units to 105, which is why B_SendClick tests the length again.
    if (Key >= 0x20 && Editor().WordLength() >= kMaxWords) Key = 0;
  };
}

void TfrmHornForm::ShowEditor() {
  CentreOnScreen(*this);
  Show(plat::Activation::Activate);
  // Focus comes after Show, as a hidden window cannot take it.
  if (FSkin->E_Message->Control()) FSkin->E_Message->Control()->SetFocus();
}

void TfrmHornForm::MessageChange() {
  if (!FSkin->L_Num) return;
  // Held at 0, so 105 units show 0 and not -5.
  const std::int32_t left = std::max<std::int32_t>(0, kMaxWords - Editor().WordLength());
  FSkin->L_Num->SetText(plat::FromUtf8(std::to_string(left)));
}

// The big loudspeaker is tested first and wins if both boxes are checked; a box the skin lacks
// counts as unchecked.
Byte TfrmHornForm::Kind() const {
  if (FSkin->C_B && FSkin->C_B->IsChecked()) return 1;
  if (FSkin->C_M && FSkin->C_M->IsChecked()) return 2;
  return 0;
}

// The link grows the message a lot: for room 7 the 10 characters of the word become 71 bytes of
// UTF-8, so four links alone (284 bytes) pass the 250 byte limit while using only 40 word units.
UnicodeString TfrmHornForm::FinishHtml(UnicodeString Html, Cardinal RoomID) {
  const UnicodeString link = u"<a hideFocus style= \"outline:none;\"  href=\"RoomID:" +
                             plat::FromUtf8(std::to_string(RoomID)) + u"\">" + kRoomLinkText + u"</a>";
  Html = ReplaceAll(std::move(Html), kRoomLinkWord, link);
  return ReplaceAll(std::move(Html), u"12px", u"20px");
}

UnicodeString TfrmHornForm::MessageHtml() const {
  return FinishHtml(XmlFunc.XmlToHtmlS(Editor().XmlStr()), FNet.RoomID);
}

// Each refusal returns before Hide, so the window stays open with the text for the user to change.
void TfrmHornForm::B_SendClick() {
  const std::int32_t words = Editor().WordLength();
  if (words == 0) {
    sFunc.ShowInfoBox(kEmpty);
    return;
  }
  if (words > kMaxWords) {
    sFunc.ShowInfoBox(kTooLong);
    return;
  }
  // Built once, so the text measured is the very text sent.
  const UnicodeString html = MessageHtml();
  // Measured as the server keeps it: a longer line would be cut.
  if (plat::ToUtf8(html).size() > kMaxHtmlBytes) {
    sFunc.ShowInfoBox(kTooLong);
    return;
  }
  const TRoomUserInfo me = TRoomUserInfo::Read(FTables.Session.MyUser);
  FNet.SendHorn(FNet.RoomID, plat::FromUtf8(me.NickName.view()), html, Kind());
  Hide();
}

void TfrmHornForm::B_ColorClick() {
  // Starts from the current font, so that only the colour changes when it is set back.
  plat::RichFont f;
  Editor().GetFont(f);
  std::uint32_t color = f.Color;
  if (!plat::Dialogs().ShowColor(color)) return;
  // Keeps the low 24 bits: 0xFF112233 becomes 0x112233.
  f.Color = color & 0xFFFFFF;
  Editor().SetFont(f);
}

void TfrmHornForm::B_EmotionClick() {
  TEmotionForm2* picker = FPicker ? FPicker() : nullptr;
  if (!picker) return;
  TvgVisualObject* b = FSkin->B_Emotion;
  // Centres the picker on the button's left edge: a picker 300 wide starts 150 to the left of it.
  const TvgPoint at = FSkin->LocalToScreen(b->LocalToAbsolute(
      {static_cast<Single>(-picker->Width() / 2), static_cast<Single>(b->Height() + kPickerGapY)}));
  picker->SetBounds(static_cast<int>(at.X), static_cast<int>(at.Y), picker->Width(), picker->Height());
  // The chosen picture goes into this editor.
  picker->SetOnSelEmotion([this](TEmotionForm2*, Integer, const UnicodeString& FileName) {
    Editor().InsertEmotion(FileName);
  });
  if (FSkin->E_Message->Control()) FSkin->E_Message->Control()->SetFocus();
  picker->Show();
}

// Only the plain word goes into the editor; FinishHtml makes it a link when the message is sent.
void TfrmHornForm::B_RoomLinkClick() { Editor().Edit().InsertText(kRoomLinkWord); }

void TfrmHornForm::B_CloseClick() { Hide(); }
