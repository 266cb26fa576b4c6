/*
 * Edits the reply that the session holds as chat XML. The constructor loads the skin, reads the
 * reply into the editor and then sets the handlers; OK checks the XML's length, stores it and ends
 * the modal loop. The emotion picker is shared, so its callback is set at each opening and removed
 * when this form goes.
 */
#include "ufrmAutoReplyForm.h"

#include <algorithm>
#include <string>

#include "log.h"
#include "text.h"
#include "uCommon.h"
#include "uDialogPlace.h"
#include "uEmotionForm2.h"
#include "uQuillet_Intf.h"
#include "vg_objects.h"
#include "vg_richedit.h"
#include "vg_vclhosts.h"
#include "window.h"

TfrmAutoReplyForm::TfrmAutoReplyForm(plat::Form* Owner, TCommon& Session, TEmotionForm2* Picker)
    : FSession(Session), FPicker(Picker), FSkin(std::make_unique<TAutoReplyFormSkinMng>(nullptr)) {
  SetOwnerForm(Owner);
  plat::Form::SetVisible(false);
  FSkin->LoadAutoReplySkin(*this);
  TAutoReplyFormSkinMng& s = *FSkin;
  DialogSkinCreated(this, s, s.bg);
  GetWindow().SetTitle(u"自动回复");
  TvgVclRichEdit& ed = Editor();
  // A stored reply that cannot be read is logged and the editor still opens, so a new one can be
  // written over it.
  try {
    ed.SetXmlStr(FSession.AutoReplyStr);
  } catch (const std::exception& e) {
    plat::LogLine(std::string("automatic reply: the stored reply is not read: ") + e.what());
  }
  ed.Edit().OnChange = [this] { E_MessageChange(); };
  ed.Edit().OnKeyPress = [this](char16_t& Key) {
    // Plain Enter makes no line break; at the limit only editing keys
    // (Backspace and the other control characters) still work.
    if (Key == 13 || (Key >= u' ' && Editor().WordLength() >= kMaxWords)) Key = 0;
  };
  s.B_OK->OnClick = [this](TvgObject*) { B_OKClick(); };
  s.B_Cancel->OnClick = [this](TvgObject*) { Close(); };
  s.B_Close->OnClick = [this](TvgObject*) { Close(); };
  s.B_Emotion->OnClick = [this](TvgObject*) { B_EmotionClick(); };
  // The stored reply was loaded before OnChange was set, so the counter gets its first value here.
  E_MessageChange();
  CentreOnScreen(*this);
}

TfrmAutoReplyForm::~TfrmAutoReplyForm() {
  if (FPicker && FPicker->Visible()) FPicker->Hide();
  // The callback holds this form's pointer and the picker is not owned here, so it must be cleared
  // before the form is gone.
  if (FPicker) FPicker->SetOnSelEmotion(nullptr);
  if (FSkin) DialogSkinDestroying(FSkin->bg);
  FSkin.reset();
}

TvgVclRichEdit& TfrmAutoReplyForm::Editor() const { return *FSkin->E_Message->Obj(); }

bool TfrmAutoReplyForm::Execute() {
  SetModalResult(plat::mrNone);
  return ShowModal() == plat::mrOk;
}

void TfrmAutoReplyForm::E_MessageChange() {
  if (!FSkin->L_Num) return;
  // Emoticons do not pass the key filter and can take the length over the limit: 103 shows 0, not
  // -3.
  const std::int32_t left = std::max<std::int32_t>(0, kMaxWords - Editor().WordLength());
  FSkin->L_Num->SetText(plat::FromUtf8(std::to_string(left)));
}

void TfrmAutoReplyForm::B_OKClick() {
  const UnicodeString xml = Editor().XmlStr();
  // The word limit does not bound the XML, whose markup counts too. 800 units pass; at 801 the
  // form stays open with the session's reply unchanged.
  if (xml.size() > kMaxXml) {
    v4Func.ShowMessageBox(u"消息太长");
    return;
  }
  FSession.AutoReplyStr = xml;
  SetModalResult(plat::mrOk);
}

void TfrmAutoReplyForm::B_EmotionClick() {
  if (!FPicker) return;
  TvgVisualObject* b = FSkin->B_Emotion;
  const TvgPoint at = FSkin->LocalToScreen(b->LocalToAbsolute({0, 0}));
  // Centres the picker on the button's left edge, its bottom 10 above the button's top: for a
  // button at 500,400 and a picker of 300 x 200 that is 350,190.
  FPicker->SetBounds(static_cast<int>(at.X) - FPicker->Width() / 2,
                     static_cast<int>(at.Y) - FPicker->Height() - kPickerGapY, FPicker->Width(), FPicker->Height());
  FPicker->SetOnSelEmotion([this](TEmotionForm2*, Integer, const UnicodeString& FileName) {
    Editor().InsertEmotion(FileName);
  });
  if (TvgRichEditControl* c = FSkin->E_Message->Control()) c->SetFocus();
  FPicker->Show();
}
