/*
 * Turns the text in a rich edit into one HTML broadcast for the room. The constructor loads the
 * skin and wires the buttons and key handlers; Prefill may then insert a ready text and lock it.
 * B_SendClick turns the editor's XML into HTML, checks it, passes it to the room client and closes
 * the window. The font and emoticon buttons work on the same rich edit that sending reads.
 * Session, room client and picker are borrowed, so the destructor takes back the callback it left
 * in the picker.
 */
#include "ufrmRoomMessageForm.h"

#include "log.h"
#include "text.h"
#include "uCommon.h"
#include "uDialogPlace.h"
#include "uEmotionForm2.h"
#include "uQuillet_Intf.h"
#include "uRoom3NetMng.h"
#include "uv4XmlFunc.h"
#include "vg_objects.h"
#include "vg_richedit.h"
#include "vg_vclhosts.h"
#include "window.h"

namespace {

constexpr std::uint16_t kVkReturn = 13;

// The style flags are bits: bold with italic gives fsBold | fsItalic, a plain font gives 0.
TXmlFont ToXmlFont(const plat::RichFont& f) {
  TXmlFont x;
  x.Name = f.Name;
  x.Size = f.Size;
  x.Color = static_cast<TColor>(f.Color);
  x.Style = static_cast<TFontStyles>((f.Bold ? fsBold : 0) | (f.Italic ? fsItalic : 0) | (f.Underline ? fsUnderline : 0));
  return x;
}

// Blanks (and control characters) off both ends.
AnsiString Trimmed(const AnsiString& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

}  // namespace

TfrmRoomMessageForm::TfrmRoomMessageForm(plat::Form* Owner, TCommon& Session, TRoom3NetMng* Net,
                                         TEmotionForm2* Picker)
    : FSession(Session), FNet(Net), FPicker(Picker), FSkin(std::make_unique<TRoomMessageFormSkinMng>(nullptr)) {
  SetOwnerForm(Owner);
  plat::Form::SetVisible(false);
  GetWindow().SetTopMost(true);
  // Must come before the rest: the buttons, the editor and the background used below are objects
  // of the skin.
  FSkin->LoadRoomMessageSkin(*this);
  TRoomMessageFormSkinMng& s = *FSkin;
  DialogSkinCreated(this, s, s.bg);
  GetWindow().SetTitle(u"临时公告");
  s.B_Close->OnClick = [this](TvgObject*) { Close(); };
  s.B_Send->OnClick = [this](TvgObject*) { B_SendClick(); };
  s.B_Font->OnClick = [this](TvgObject*) { B_FontClick(); };
  s.B_Emotion->OnClick = [this](TvgObject*) { B_EmotionClick(); };
  plat::RichEdit& ed = Editor().Edit();
  // Setting Key to 0 swallows the key. B_SendClick leaves the window open when the text is empty
  // or too long, so the focus goes back to the editor for correcting it.
  ed.OnKeyDown = [this](std::uint16_t& Key, bool, bool Ctrl) {
    if (Key == kVkReturn && Ctrl) {
      Key = 0;
      B_SendClick();
      FocusEditor();
      return;
    }
    // A read-only text: no deleting, pasting or cutting either.
    if (FReadOnly && Key != kVkReturn) Key = 0;
  };
  ed.OnKeyPress = [this](char16_t& Key) {
    // Plain Enter makes no line break; a read-only text takes no typing.
    if (Key == kVkReturn || FReadOnly) Key = 0;
  };
  CentreOnScreen(*this);
}

// The picker's callback captures this window, so it is cleared before the members go.
// DialogSkinDestroying needs the background and therefore runs before the skin is freed.
TfrmRoomMessageForm::~TfrmRoomMessageForm() {
  if (FPicker && FPicker->Visible()) FPicker->Hide();
  if (FPicker) FPicker->SetOnSelEmotion(nullptr);
  if (FSkin) DialogSkinDestroying(FSkin->bg);
  FSkin.reset();
}

TvgVclRichEdit& TfrmRoomMessageForm::Editor() const { return *FSkin->E_Message->Obj(); }

void TfrmRoomMessageForm::FocusEditor() {
  if (TvgRichEditControl* c = FSkin->E_Message->Control()) c->SetFocus();
}

void TfrmRoomMessageForm::Prefill(const UnicodeString& Title, const UnicodeString& Text, bool ReadOnly) {
  if (FSkin->Lable1) FSkin->Lable1->SetText(Title);
  Editor().Edit().InsertText(Text);
  // Read by the key handlers and B_EmotionClick but not by B_SendClick, so a locked text can still
  // be sent.
  FReadOnly = ReadOnly;
  if (ReadOnly)
    if (TvgRichEditControl* c = FSkin->E_Message->Control()) c->SetEnabled(false);
}

void TfrmRoomMessageForm::B_SendClick() {
  // Through the code page and back, to HTML, to the code page again:
  // what the code page cannot hold is lost here, as the room sees it.
  const UnicodeString xml = plat::FromAnsi(plat::ToAnsi(Editor().XmlStr()));
  // The limit below counts the bytes of this finished HTML, tags included, so formatting uses up
  // part of it: 800 bytes pass, 801 are refused.
  const AnsiString html = Trimmed(plat::ToAnsi(XmlFunc.XmlToHtmlS(xml)));
  if (html.empty()) {
    v4Func.ShowMessageBox(u"消息不能为空");
    return;
  }
  // The room server drops a longer broadcast: the user is told and the
  // text stays for shortening.
  if (html.size() > kMaxBytes) {
    v4Func.ShowMessageBox(u"消息太长");
    return;
  }
  if (FNet)
    FNet->SendRoomBroadcast(html);
  else
    plat::LogLine("room announcement: no room client, nothing sent");
  Close();
}

void TfrmRoomMessageForm::B_FontClick() {
  TvgVclRichEdit& ed = Editor();
  plat::RichFont f;
  ed.GetFont(f);
  if (!plat::Dialogs().ShowFont(f)) return;
  ed.ApplyFontDialog(true, f);
  plat::RichFont now;
  ed.GetFont(now);
  // Stores the font as the editor reports it after the change, not as the dialog returned it. A
  // cancelled dialog has returned earlier and changes neither the editor nor the settings.
  if (FSession.UserSetXml) XmlFunc.PathSetAttAsFont(*FSession.UserSetXml, u"\\Chat", ToXmlFont(now));
}

void TfrmRoomMessageForm::B_EmotionClick() {
  if (!FPicker || FReadOnly) return;
  TvgVisualObject* b = FSkin->B_Emotion;
  // Screen position of the button's lower left corner; the picker is centred on it. With X at 500
  // and a picker 300 wide, its left edge lands at 350.
  const TvgPoint at = FSkin->LocalToScreen(b->LocalToAbsolute({0, static_cast<Single>(b->Height())}));
  FPicker->SetBounds(static_cast<int>(at.X) - FPicker->Width() / 2, static_cast<int>(at.Y) + kPickerGapY,
                     FPicker->Width(), FPicker->Height());
  // Set at every opening because the picker is shared: the pick must reach the window that asked
  // last.
  FPicker->SetOnSelEmotion([this](TEmotionForm2*, Integer, const UnicodeString& FileName) {
    Editor().InsertEmotion(FileName);
  });
  FocusEditor();
  FPicker->Show();
}
