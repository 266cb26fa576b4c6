#include "uMainChat.h"

#include <algorithm>

#include "log.h"
#include "loop.h"
#include "path.h"
#include "text.h"
#include "uEmotionForm.h"
#include "uHornText.h"
#include "uMainForm.h"
#include "uPicMng.h"
#include "vg_richedit.h"
#include "vg_v4.h"
#include "vg_v4button.h"
#include "vg_vclhosts.h"
#include "window.h"

namespace {

constexpr const char16_t* kScreenHidden = u"rilex\\skin\\Common\\b_screen.png";
constexpr const char16_t* kScreenShown = u"rilex\\skin\\Common\\b_screeny.png";
// A message longer than the wire takes stays in the input with this notice.
constexpr const char16_t* kTooLong = u"发送的内容太长，请删减后再发送。";
constexpr int kTextTop = 6;
constexpr int kIconAt = 3;
constexpr int kNickX = 20, kIdX = 80, kMoneyX = 135;

// A frame of the cache's user-type pictures: white is their transparent
// colour.
void DrawFrame(plat::TBitmap32& Buffer, int X, int Y, const plat::TBitmap32& Frame) {
  const plat::Rect clip = Buffer.ClipRect();
  const int x0 = std::max({X, clip.Left, 0}), y0 = std::max({Y, clip.Top, 0});
  const int x1 = std::min({X + Frame.Width, clip.Right, Buffer.Width});
  const int y1 = std::min({Y + Frame.Height, clip.Bottom, Buffer.Height});
  for (int y = y0; y < y1; ++y) {
    const std::uint32_t* src = Frame.Row(y - Y);
    std::uint32_t* dst = Buffer.Row(y);
    for (int x = x0; x < x1; ++x) {
      const std::uint32_t px = src[x - X];
      if ((px & 0xFFFFFFu) != 0xFFFFFFu && (px >> 24) != 0) dst[x] = px | 0xFF000000u;
    }
  }
}

void SetButtonPicture(TvgVisualObject* Obj, const UnicodeString& Res) {
  if (auto* b = dynamic_cast<TvgPngButton*>(Obj)) b->Setv4ResName(Res);
  else if (auto* b2 = dynamic_cast<TvgPngButton2*>(Obj)) b2->Setv4ResName(Res);
  else if (auto* i = dynamic_cast<TvgImage4*>(Obj)) i->Setv4ResName(Res);
}

}  // namespace

TChatPanel::TChatPanel(TfrmMainForm& AForm) : F(AForm) {
  TGameSkinMng& s = F.SkinMng();
  W_Chat = dynamic_cast<TvgWeb*>(s.W_Chat);
  L_Chat = dynamic_cast<TvgRichEdit*>(s.L_Chat);
  L_UserList = dynamic_cast<TvgVirtualListbox*>(s.L_UserList);

  if (s.B_Send) s.B_Send->OnClick = [this](TvgObject*) { B_SendClick(); };
  if (s.B_Color) s.B_Color->OnClick = [this](TvgObject*) { B_ColorClick(); };
  if (s.B_Screen) s.B_Screen->OnClick = [this](TvgObject*) { B_ScreenClick(); };
  if (s.B_Emotion) s.B_Emotion->OnClick = [this](TvgObject*) { B_EmotionClick(); };
  HookInput();
  // Enter on the window (the table's scene has the keys) sends as well.
  s.v4KeyDown = [this](TComponent*, Word& Key, WideChar&, TShiftState Shift) {
    if (Key != plat::kVkReturn || Shift.Has(ssShift) || Shift.Has(ssCtrl)) return;
    Key = 0;
    B_SendClick();
  };

  TBullHandlers& h = F.Dispatcher().Handlers;
  h.OnChat = [this](const TChatAns& A) { DoChat(A); };
  h.OnUserList = [this](const TUserListAns& A) { DoUserList(A); };
  h.OnUserLeave = [this](const TUserLeaveAns& A) { DoUserLeave(A); };

  // The room's picture cache when the process made one; else ours.
  FPics = PicMng;
  if (!FPics) {
    FOwnPics = std::make_unique<TPicMng>(plat::AppPath());
    FPics = FOwnPics.get();
  }
  HookList();
  F.OnUserListChanged = [this] { RepaintList(); };

  _UserAniTimer = std::make_unique<TsTimer>();
  _UserAniTimer->SetInterval(kUserAniMs);
  _UserAniTimer->SetOnTimer(plat::Method(this, &TChatPanel::UserAniTimerTimer));
  _UserAniTimer->SetEnabled(true);
}

// The window frees its skin, and with it the objects hooked here, before
// its parts; nothing of the skin is touched here.
TChatPanel::~TChatPanel() { _UserAniTimer->SetEnabled(false); }

// Enter sends; Shift or Ctrl with Enter is left to the editor (a new line).
// The editor takes Enter into its own model, so the model's key-down is
// where it is seen (the control's own key-down never gets it).
void TChatPanel::HookInput() {
  TvgVclRichEdit* ed = L_Chat ? L_Chat->Obj() : nullptr;
  if (FInputHooked || !ed) return;
  FInputHooked = true;
  ed->Edit().OnKeyDown = [this](std::uint16_t& key, bool shift, bool ctrl) {
    if (key != plat::kVkReturn || shift || ctrl) return;
    key = 0;
    B_SendClick();
  };
}

// The list's control is made with the skin's first layout; hooked once it
// is there.
void TChatPanel::HookList() {
  TvgVclVirtualTree* list = L_UserList ? L_UserList->Obj() : nullptr;
  if (FListHooked || !list) return;
  FListHooked = true;
  list->OnDrawItem3 = [this](TvgVclVirtualTree* t, const Tv2PaintInfo& i) { DoL_UserListDrawItem3(t, i); };
  list->OnListMouseDown = [this](TvgVclVirtualTree*, int, int, TMouseButton, TShiftState, int, int) {
    DoL_UserListMouseDown();
  };
}

void TChatPanel::AddLine(const UnicodeString& Html) {
  if (W_Chat) W_Chat->AddContent(Html);
}

void TChatPanel::RepaintList() {
  if (L_UserList && L_UserList->Obj()) L_UserList->Obj()->Tree().InvalidateAll();
}

void TChatPanel::UserAniTimerTimer(TsTimer* Sender) {
  ++Sender->Tag;
  RepaintList();
}

// ----- Sending ----------------------------------------------------------------------

void TChatPanel::B_SendClick() {
  HookInput();
  TvgVclRichEdit* ed = L_Chat ? L_Chat->Obj() : nullptr;
  if (!ed) return;
  const UnicodeString xml = ed->XmlStr();
  if (xml.empty()) return;
  // The server takes no more; the input keeps what the user wrote.
  if (xml.size() > bull::kMaxChatChars) {
    F.DoSystemChat(kTooLong, false);
    return;
  }
  F.NetMng().SendChat(xml);
  ed->Clear2();
}

void TChatPanel::B_ColorClick() {
  if (TvgVclRichEdit* ed = L_Chat ? L_Chat->Obj() : nullptr) ed->MenuFont();
}

void TChatPanel::B_ScreenClick() {
  F.SetChatHidden(!F.ChatHidden());
  SetButtonPicture(F.SkinMng().B_Screen, F.ChatHidden() ? kScreenHidden : kScreenShown);
}

void TChatPanel::B_EmotionClick() {
  TvgVisualObject* b = F.SkinMng().B_Emotion;
  if (!FEmotionForm) {
    FEmotionForm = std::make_unique<TEmotionForm>();
    FEmotionForm->SetOwnerForm(&F);
    FEmotionForm->OnSelectEmotion = [this](Integer, const UnicodeString& AGifFile) {
      if (TvgVclRichEdit* ed = L_Chat ? L_Chat->Obj() : nullptr) ed->InsertEmotion(AGifFile);
    };
    FEmotionForm->MakeList(F.AppDir() + u"Emotion\\", kFirstEmotion, kLastEmotion);
  }
  if (b) {
    const TvgPoint at = F.SkinMng().LocalToScreen(b->LocalToAbsolute({0, 0}));
    FEmotionForm->SetBounds(static_cast<int>(at.X) - FEmotionForm->Width(),
                            static_cast<int>(at.Y) - FEmotionForm->Height(), FEmotionForm->Width(),
                            FEmotionForm->Height());
  }
  FEmotionForm->FormShow();
}

// ----- Answers ----------------------------------------------------------------------

void TChatPanel::DoChat(const TChatAns& A) {
  if (!F.UserMng().HasUser(A.UserID)) return;
  // Clients send the chat XML in the code page whatever its declaration
  // says; it is read as that.
  const UnicodeString body = TvgVclRichEdit::Xml2Html(plat::FromAnsi(A.Text));
  if (A.UserID == F.UserID()) {
    AddLine(u"[ <u>我</u> ]: " + body + u".");
  } else if (!F.ChatHidden()) {
    AddLine(u"[ <u>" + horntext::HtmlFromAnsi(F.UserMng().GetNickName(A.UserID)) + u"</u> ]: " + body + u".");
  }
}

void TChatPanel::DoUserList(const TUserListAns& A) {
  HookList();
  TvgVclVirtualTree* list = L_UserList ? L_UserList->Obj() : nullptr;
  if (list) list->Tree().BeginUpdate();
  for (auto it = A.Users.rbegin(); it != A.Users.rend(); ++it) {
    F.UserMng().Add(*it);
    if (list) list->Add(static_cast<int>(it->Base.UserID), u"", kRowHeight, TvSameID::Refuse);
  }
  if (list) list->Tree().EndUpdate();
  // The list sent at entry holds many users and makes no line.
  if (A.Users.size() == 1 && A.Users.front().Base.UserID != F.UserID())
    F.DoSystemChat(u"[<font color=blue><u>" + horntext::HtmlFromAnsi(A.Users.front().Base.NickName) +
                       u"</u></font>]<font color=gray>进来了</font>",
                   false);
  RepaintList();
}

void TChatPanel::DoUserLeave(const TUserLeaveAns& A) {
  if (A.UserID == F.UserID()) return;
  if (L_UserList && L_UserList->Obj()) L_UserList->Obj()->Remove(static_cast<int>(A.UserID));
  if (F.UserMng().HasUser(A.UserID))
    F.DoSystemChat(u"[<font color=blue><u>" + horntext::HtmlFromAnsi(F.UserMng().GetNickName(A.UserID)) +
                       u"</u></font>]<font color=gray>离开了</font>",
                   false);
  F.UserMng().Del(A.UserID);
}

// ----- User list --------------------------------------------------------------------

UnicodeString TChatPanel::ListNickName(const AnsiString& NickName) {
  const UnicodeString whole = plat::FromAnsi(NickName);
  if (whole.size() < kNickCutChars) return whole;
  return plat::FromAnsi(plat::CutAnsi(NickName, kNickCutBytes)) + u"..";
}

void TChatPanel::DoL_UserListDrawItem3(TvgVclVirtualTree*, const Tv2PaintInfo& AInfo) {
  if (!AInfo.Buffer) return;
  TcUserInfo u;
  if (!F.UserMng().GetUser(static_cast<Cardinal>(AInfo.ID), u)) return;
  plat::TBitmap32& b = *AInfo.Buffer;
  b.FillRect(b.BoundsRect(), AInfo.IsSel ? kSelRowColor : kRowColor);
  plat::TBitmap32* frame = nullptr;
  if (FPics && FPics->GetUGif(u.Base.UserType, _UserAniTimer->Tag % kUserAniFrames, frame) && frame &&
      !frame->Empty())
    DrawFrame(b, kIconAt, kIconAt, *frame);
  b.Font() = vgListFont(kRowTextColor);
  b.Textout(kNickX, kTextTop, ListNickName(u.Base.NickName));
  b.Textout(kIdX, kTextTop, horntext::IntText(u.Base.UserID));
  b.Textout(kMoneyX, kTextTop, horntext::GeneralText(u.Online.UserMoney));
}
