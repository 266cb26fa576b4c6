/*
 * Runs the room window: it builds the skin, the video slots and the panels, connects to the room
 * server and spreads incoming packets over the parts. A packet passes through the window's own
 * handlers, then the parts, then the step that has to wait for them. Entering is a chain of
 * requests, sent one after the other from the handlers of the answers: login, welcome texts, user
 * list, microphone state. The user table is the shared state; the own slot is worked out from it
 * and tells the camera callbacks which video slot to feed. Leaving clears the table, the slots and
 * the views together.
 */
#include "ufrmRoomForm.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <span>

#include "clock.h"
#include "dialogs.h"
#include "log.h"
#include "menus.h"
#include "path.h"
#include "proc.h"
#include "shell.h"
#include "text.h"
#include "uDataMng.h"
#include "uDbConfig.h"
#include "uDm.h"
#include "uEmotionForm2.h"
#include "uIconNoteForm.h"
#include "uLocalVideoForm.h"
#include "uMessageMng2.h"
#include "uPMicMng.h"
#include "uPollex3_Intf.h"
#include "uPortConst.h"
#include "uRoom3NetMng.h"
#include "uRoom3VclApp.h"
#include "uRoom3VclChat.h"
#include "uRoom3VclGiftList.h"
#include "uRoom3VclMicSet.h"
#include "uRoom3VclUserList.h"
#include "uRoom3VclView.h"
#include "uRoom3VclXiaolaba.h"
#include "uRoomFormSkinMng.h"
#include "uRoomMoneyPacks.h"
#include "uRoomOpeners.h"
#include "uRoomSessionPacks.h"
#include "uRoomSetWindows.h"
#include "ufrmavSetForm.h"
#include "vg_track.h"
#include "uRoomVideoSlot.h"
#include "uSkinForm.h"
#include "uUserAccountForm.h"
#include "uUserMng.h"
#include "ufrmBoxForm.h"
#include "ufrmCityForm.h"
#include "ufrmGiftHintForm.h"
#include "ufrmHall.h"
#include "ufrmMoney2MoneyForm.h"
#include "ufrmRoomMessage3Form.h"
#include "uRoomNoticeWindows.h"
#include "ufrmRunwayForm.h"
#include "ufrmScore2MoneyForm.h"
#include "ufrmTransMoneyForm.h"
#include "ufrmCarForm.h"
#include "ufrmSealForm.h"
#include "ufrmWinForm.h"
#include "uzqMng.h"
#include "vg_buttons.h"
#include "vg_objects.h"
#include "vg_statebutton.h"
#include "vg_v4.h"
#include "vg_v4panel.h"
#include "vg_vclhosts.h"
#include "uRoomShared.h"

extern "C" void __Get_Mixer_Class(Iv4Mixer** Intf);

namespace {

constexpr Cardinal kCmdWelcome = 30106;
constexpr Cardinal kCmdUserList = 31012;
constexpr Cardinal kCmdMicState = 31023;

// The room login answer.
constexpr std::size_t kLoginKeyAt = 12;
// The own user arrives in two separate ranges, the base part from here and the state part at 64.
// DoLoginAnswer joins them in FSession.MyUser.
constexpr std::size_t kLoginBaseAt = 16;
constexpr std::size_t kLoginStateAt = 64;
constexpr std::size_t kLoginRoomAt = 140;
// One 16-bit port per video slot, 2 bytes apart: slots 0, 1 and 2 are read at 1235, 1237 and 1239.
constexpr std::size_t kLoginSlotPortsAt = 1235;
constexpr std::size_t kLoginResultAt = 1341;
// The room record (TCommon.CurRoom).
constexpr std::size_t kRoomNameAt = 9;
constexpr std::size_t kRoomWelcomeAt = 268;
// The byte here is the length. The name follows from 694 and is cut to 100 bytes, so
// SetRoomBackImage reads no further than byte 793.
constexpr std::size_t kRoomPictureAt = 693;
constexpr std::size_t kRoomPictureMax = 100;
// The own user record: nickname string[30] at 4, face number at 35, the
// microphone state at 48.
constexpr std::size_t kNickAt = 4;
constexpr std::size_t kFaceAt = 35;
// Welcome texts: four strings of up to 250 bytes, 251 bytes apart.
constexpr std::size_t kWelcomeAt = 12;
// One length byte and 250 bytes of text, so the entries start at 12, 263, 514 and 765.
constexpr std::size_t kWelcomeStride = 251;
constexpr int kWelcomeEntries = 4;
// Microphone state: three 14-byte slot entries, then the order.
constexpr std::size_t kMicSlotsAt = 12;
constexpr std::size_t kMicOrderCountAt = 68;
constexpr std::size_t kMicOrderAt = 72;
// The microphone states of a user.
constexpr Byte kMicNone = 0;
// The state minus the first value is the slot index: 2, 3 and 4 give slots 0, 1 and 2. The values
// must stay contiguous, because the code compares only against both ends.
constexpr Byte kMicPublicFirst = 2, kMicPublicLast = 4;
constexpr Byte kMicPrivateFirst = 5, kMicPrivateLast = 7;
constexpr Byte kMicPrivateOther = 10;
constexpr Byte kFixedManager = 2;
// The room command that leaves a microphone.
constexpr Byte kCmdLeaveMic = 3;
// Groups from this VIP type on decide the entry announcement.
constexpr Byte kVipGroupFirst = 50;
// Arrivals get at least this face number.
constexpr Word kFirstFace = 1001;
constexpr int kCarPictures = 30;
// Mixer sources.
constexpr Byte kSourceMicrophone = 1;
constexpr Byte kSourceStereoMix = 2;
// Where the managers' menu opens, on the button.
constexpr Single kMngMenuX = 70, kMngMenuY = 25;
constexpr int kIconNoteGapX = 5, kIconNoteDropY = 64;
constexpr int kFormWidth = 787, kFormHeight = 492;

// The 64-bit parameter takes signed numbers and unsigned ids alike, so an id of 4000000000 is not
// printed as a negative number.
UnicodeString Dec(std::int64_t v) { return plat::FromUtf8(std::to_string(v)); }

// The format must take exactly one double. A result longer than 63 characters is cut by snprintf
// to fit the buffer.
UnicodeString Format(const char* Format, double Value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, Format, Value);
  return plat::FromUtf8(buf);
}

// One line to the log for a failed handler (the command and the error).
void LogPackError(const char* Format, Cardinal Cmd, const char* What) {
  // The format must take an int and then a string, which is why the command is cast. An error text
  // that does not fit is cut, so What may have any length.
  char buf[600];
  std::snprintf(buf, sizeof buf, Format, static_cast<int>(Cmd), What);
  plat::LogLine(buf);
}

// Runs the work and ends whatever it throws here. The rest of that work is lost, but the caller
// goes on, which is how DoPack still reaches its later stages after a failed handler.
template <class F>
void Guarded(const char* Format, Cardinal Cmd, F&& Work) {
  try {
    Work();
  } catch (const std::exception& e) {
    LogPackError(Format, Cmd, e.what());
  } catch (...) {
    LogPackError(Format, Cmd, "unknown exception");
  }
}

// A button action: what it throws is logged, never carried into the scene.
template <class F>
std::function<void(TvgObject*)> Action(const char* Name, F&& Work) {
  // Only the pointer of the name is captured, so it has to outlive the button; the callers pass
  // string literals. The work itself is moved or copied into the function.
  return [Name, Work = std::forward<F>(Work)](TvgObject*) {
    try {
      Work();
    } catch (const std::exception& e) {
      plat::LogLine(std::string("room: ") + Name + ": " + e.what());
    } catch (...) {
      plat::LogLine(std::string("room: ") + Name + ": unknown exception");
    }
  };
}

void SetLabel(TvgText* Label, const UnicodeString& Text) {
  if (Label) Label->SetText(Text);
}

// A push button or a picture button held down (or let up).
void SetPressed(TvgVisualObject* Obj, bool Pressed) {
  // A dynamic_cast of null gives null, so an object the skin does not have is passed over without
  // a check at the caller.
  if (auto* b = dynamic_cast<TvgBitmapStateButton*>(Obj)) b->SetIsPressed(Pressed);
  else if (auto* c = dynamic_cast<TvgCustomButton*>(Obj)) c->SetIsPressed(Pressed);
}

}  // namespace

// ---- FormCreate / FormDestroy ------------------------------------------------------

TfrmRoomForm::TfrmRoomForm(plat::Form* Owner, const TRoomTables& Tables, TLocalVideoForm* LocalVideo)
    : FTables(Tables), FSession(Tables.Session), FLocalVideo(LocalVideo) {
  SetOwnerForm(Owner);
  plat::Control::SetVisible(false);
  // A borderless window with a task bar entry of its own, minimised from it.
  GetWindow().SetTaskbarEntry(true);
  SetBounds(0, 0, kFormWidth, kFormHeight);
  // The skin for the screen this window opens on.
  FSkin = std::make_unique<TRoomFormSkinMng>(nullptr);
  FFlashPending = false;
  // Read once and kept, because LoadRoomSkin here and VideoLayoutFor in CreateParts both choose by
  // this width and must choose for the same screen.
  FScreenWidth = plat::Dialogs().ScreenWidth();
  FSkin->LoadRoomSkin(*this, FScreenWidth);
  // The shared style, and the background that follows the chosen theme.
  if (dm) {
    dm->AddSkinBg(FSkin->bg);
    dm->ApplyStyle(this, FSkin.get());
  }
  // The room client, off until a room is entered.
  FRoomNet = std::make_unique<TRoom3NetMng>(&FSession);
  FRoomNet->SetOnPack(MakeMethod<&TfrmRoomForm::DoPack>(this));
  // DoPack walks through the parts without null checks, and they do not exist until CreateParts
  // has run. The client therefore has to stay off at this point.
  FRoomNet->SetActive(false);
  // Needs FSkin and FRoomNet in place: the parts and the slots are handed plain pointers to them.
  CreateParts();
  // The room menus' settings windows send through this window's client.
  InstallRoomSetWindows(Owner, FSession, *FRoomNet, FTables.RoomCmds);
  // The room menus' and the chat bar's message windows.
  InstallRoomNoticeWindows(*this);
  // The audio and video settings window moves the two volume sliders; their
  // own change events pass the volumes on.
  InstallAvSetWindow([this](Integer RecVol, Integer PlayVol) {
    // The slider is looked up by name at each call, so a skin without it is simply left alone. The
    // callback holds this window's pointer and is withdrawn by RemoveAvSetWindow in the
    // destructor.
    if (auto* t = dynamic_cast<TvgTrackBar*>(FSkin ? FSkin->FindObj("tb_AudioIn", false) : nullptr))
      t->SetValue(static_cast<Single>(RecVol));
    if (auto* t = dynamic_cast<TvgTrackBar*>(FSkin ? FSkin->FindObj("tb_AudioOut", false) : nullptr))
      t->SetValue(static_cast<Single>(PlayVol));
  });
  SetCaption(u"房间");
  InstallTransMoneyWindow();
  Timer_FlashTimer = std::make_unique<TsTimer>();
  Timer_FlashTimer->SetInterval(kFlashTimerMs);
  Timer_FlashTimer->SetOnTimer([this](TsTimer*) { OnFlashTimer(); });
  Timer_FlashTimer->SetEnabled(true);
  const plat::Rect scr = plat::ScreenRect();
  // Centres the window: at 787 by 492 on a 1920 by 1080 screen that starts at 0,0 it lands at
  // 566,294.
  SetBounds(scr.Left + (scr.Width() - Width()) / 2, scr.Top + (scr.Height() - Height()) / 2, Width(), Height());
}

// The parts get plain pointers and references to the skin, the tables and the client. Whoever
// changes the destructor has to keep its order: the slots go before FRoomNet, and the parts built
// on the skin go before FSkin.
void TfrmRoomForm::CreateParts() {
  const UnicodeString layout = TRoomFormSkinMng::VideoLayoutFor(FScreenWidth);
  for (Integer i = 0; i < kSlotCount; ++i) {
    TRoomVideoSlotEnv env;
    env.Tables = &FTables;
    env.Net = FRoomNet.get();
    // The camera is asked at the moment of the call, not now. Without a camera the level is 0.
    env.OwnAudioLevel = [this]() -> Word { return FLocalVideo ? FLocalVideo->GetAudioLevel() : Word(0); };
    std::unique_ptr<TRoomVideoSlot> v = MakeRoom3VclVideo(this, std::move(env));
    v->SlotControl().SetParent(this);
    v->LoadLayout(layout);
    v->SetSlotName("v" + std::to_string(i));
    v->SetIndex(i);
    // A slot stays hidden until FormResize has found its place in the skin and shows it there.
    v->SlotControl().SetVisible(false);
    FVideos[static_cast<std::size_t>(i)] = std::move(v);
  }
  // Panels of the window, each laid over the ones before it.
  FRoomMessage = std::make_unique<TfrmRoomMessage3Form>(*this);
  FRunway = std::make_unique<TfrmRunwayForm>(*this);
  FBox = std::make_unique<TfrmBoxForm>(*this);
  FBox->SetVisible(true);
  FBox->SetRoomIntf(this);
  FCity = std::make_unique<TfrmCityForm>(*this);
  FGiftList = std::make_unique<TRoom3VclGiftList>(*this, this, FSkin.get(), FTables);
  FView = std::make_unique<TRoom3VclView>(*this, this, FSkin.get(), FTables);
  FChat = std::make_unique<TRoom3VclChat>(*this, this, FSkin.get(), FTables);
  FMicSet = std::make_unique<TRoom3VclMicSet>(*this, this, FSkin.get(), FTables);
  FUserList = std::make_unique<TRoom3VclUserList>(*this, this, FSkin.get(), FTables);
  FXiaolaba = std::make_unique<TRoom3VclXiaolaba>(*this, this, FSkin.get(), FTables);
  FApp = std::make_unique<TRoom3VclApp>(*this, this, FSkin.get(), FTables);
  FWinForm = std::make_unique<TfrmWinForm>(*this);
  FWinForm->SetRoomBounds(0, 0, FWinForm->Width(), FWinForm->Height());
  FPMicMng = std::make_unique<TPMicMng>();
  FPMicMng->SetRoomIntf(this);
  FDeMng = std::make_unique<TzqMng>();
  FSessionPacks = std::make_unique<TRoomSessionPacks>(*this);
  FMoneyPacks = std::make_unique<TRoomMoneyPacks>(*this);
  RegisterCarFormOpeners(*this, FTables);
}

// The shared flag is cleared before anything else, because the delayed events and the room link
// opener test it before they use this window. The steps after it run from the outside in: the
// session is left while the parts still exist, then the installed windows are withdrawn, then the
// parts are released.
TfrmRoomForm::~TfrmRoomForm() {
  *FAlive = false;
  KillFlashPlayer();
  // The registration refers to the skin's background, so it has to end while FSkin still exists.
  if (dm && FSkin) dm->RemoveSkinBg(FSkin->bg);
  // LeaveRoom uses the client, the slots, the panels and the timer without null checks, so it has
  // to come before the first reset.
  if (FSession.IsInRoom) LeaveRoom();
  if (FRoomNet) FRoomNet->SetActive(false);
  RemoveRoomSetWindows();
  RemoveRoomNoticeWindows();
  RemoveAvSetWindow();
  RemoveTransMoneyWindow();
  UnregisterCarFormOpeners();
  Timer_FlashTimer.reset();
  // The own camera's callbacks reach the slots through this window: they
  // end before the slots go.
  if (FLocalVideo) FLocalVideo->SetRoomIntf(nullptr);
  for (auto& v : FVideos) v.reset();
  FMoney2MoneyForm.reset();
  FScore2MoneyForm.reset();
  FSkinForm.reset();
  FIconNoteForm.reset();
  FRunway.reset();
  FCity.reset();
  FBox.reset();
  FGiftList.reset();
  FView.reset();
  FChat.reset();
  FMicSet.reset();
  FUserList.reset();
  FXiaolaba.reset();
  FApp.reset();
  FPMicMng.reset();
  FRoomNet.reset();
  FRoomMessage.reset();
  FWinForm.reset();
  FSealForm.reset();
  FEmotionForm.reset();
  FGiftHintForm.reset();
  FDeMng.reset();
  FSkin.reset();
}

void TfrmRoomForm::SetCaption(const UnicodeString& Text) {
  FCaption = Text;
  GetWindow().SetTitle(Text);
}

void TfrmRoomForm::SetHall(TSkinMng* /*HallSkin*/, IHallInterface* Hall) {
  // One object seen in two ways: as the hall for room entry and the wait display, and as a form to
  // show and hide. A cast that does not fit gives null, and the calls through both pointers are
  // made only after a null test.
  FHall = dynamic_cast<TfrmHall*>(Hall);
  FHallForm = dynamic_cast<plat::Form*>(Hall);
  // A room link in a chat view enters that room through the hall, not hidden.
  if (FHall)
    TRoomOpenerTable::Instance().Register(
        RoomOpeners::kEnterRoom, [hall = FHall, alive = std::weak_ptr<bool>(FAlive)](const TRoomOpenArgs& Args) {
          // The table can still hold this opener when the room window is gone. An expired or
          // cleared flag then makes it report false without entering a room.
          const auto live = alive.lock();
          if (!live || !*live) return false;
          hall->EnterRoom(Args.RoomID, false);
          return true;
        });
}

// Offers no interface for whatever id is asked. The out pointer is still set to null, as COM
// callers expect from a failed query.
std::int32_t TfrmRoomForm::QueryInterface(const TGUID&, void** obj) {
  if (obj) *obj = nullptr;
  return E_NOINTERFACE;
}

bool TfrmRoomForm::FlashTimerEnabled() const { return Timer_FlashTimer && Timer_FlashTimer->GetEnabled(); }

// ---- Buttons and the splitter ------------------------------------------------------

void TfrmRoomForm::InitEvents() {
  TRoomFormSkinMng& s = *FSkin;
  s.B_Close->OnClick = Action("B_Close", [this] { B_CloseClick(); });
  s.B_Min->OnClick = Action("B_Min", [this] { B_MinClick(); });
  s.B_Max->OnClick = Action("B_Max", [this] { B_MaxClick(); });
  s.B_Skin->OnClick = Action("B_Skin", [this] { B_SkinClick(); });
  s.B_BackHall->OnClick = Action("B_BackHall", [this] { B_BackHallClick(); });
  s.B_Money2Money->OnClick = Action("B_Money2Money", [this] { B_Money2MoneyClick(); });
  s.B_Score2Money->OnClick = Action("B_Score2Money", [this] { B_Score2MoneyClick(); });
  s.B_Mng->OnClick = Action("B_Mng", [this] { B_MngClick(); });
  s.B_Fav->OnClick = Action("B_Fav", [this] { B_FavClick(); });
  s.B_Account->OnClick = Action("B_Account", [this] { B_AccountClick(); });
  s.B_Pay->OnClick = Action("B_Pay", [this] { B_PayClick(); });
  s.B_Find->OnClick = Action("B_Find", [this] { B_FindClick(); });
  s.B_IconNote->OnClick = Action("B_IconNote", [this] { B_IconNoteClick(); });
  s.C_Mixer->OnClick = Action("C_Mixer", [this] { C_MixerClick(); });
  if (s.Rectangle2) {
    // The splitter holds the pointer from the press to the release, which
    // therefore reaches it wherever it happens.
    s.Rectangle2->SetHitTest(true);
    s.Rectangle2->SetAutoCapture(true);
    s.Rectangle2->OnMouseDown = [this](TvgObject*, TMouseButton Button, TShiftState, Single, Single) {
      if (Button == mbLeft) SplitterDown();
    };
    s.Rectangle2->OnMouseUp = [this](TvgObject*, TMouseButton Button, TShiftState, Single, Single) {
      if (Button == mbLeft) SplitterUp();
    };
  }
  // The formulas are kept as the skin defines them, before a shift is added. SetSplitFormulas
  // always starts from these two, so this must run after the skin is loaded and before the first
  // drag.
  FPrivateRightFormula = s.Web_Private->sRight();
  FPubLeftFormula = s.Web_Pub->sLeft();
  FSplitOffset = 0;
}

// DoLoginAnswer takes this way too when the server refuses the login. LeaveRoom comes first so
// that the goodbye goes out and the parts are cleared before the window closes; the hall comes
// back last.
void TfrmRoomForm::B_CloseClick() {
  LeaveRoom();
  Close();
  if (FHallForm) FHallForm->Show();
}

void TfrmRoomForm::B_MinClick() { Minimize(); }

void TfrmRoomForm::B_MaxClick() {
  // Resize passes a new size on only once EnterRoom has set FResizeHooked. The direct call to
  // FormResize below lays the parts out regardless of that.
  if (FSkin->WindowBg) FSkin->WindowBg->DoMax();
  FormResize();
}

void TfrmRoomForm::B_SkinClick() {
  if (!FSkinForm) FSkinForm = std::make_unique<TfrmSkinForm>(this);
  FSkinForm->ShowDialog();
}

// Unlike B_CloseClick this does not leave the room: the client stays active and packets are still
// handled while the window is hidden.
void TfrmRoomForm::B_BackHallClick() {
  Hide();
  if (FHallForm) FHallForm->Show();
}

void TfrmRoomForm::B_Money2MoneyClick() {
  // The window is made at the first click and kept until the destructor. It can therefore hold
  // values from an earlier opening, which is why Refresh comes before ShowPart.
  if (!FMoney2MoneyForm) FMoney2MoneyForm = std::make_unique<TfrmMoney2MoneyForm>(this);
  FMoney2MoneyForm->Refresh(0);
  FMoney2MoneyForm->ShowPart();
}

void TfrmRoomForm::B_Score2MoneyClick() {
  if (!FScore2MoneyForm) FScore2MoneyForm = std::make_unique<TfrmScore2MoneyForm>(this);
  FScore2MoneyForm->Refresh();
  FScore2MoneyForm->ShowPart();
}

void TfrmRoomForm::B_MngClick() {
  if (!dm) return;
  // Two conversions in a row: from the button to the skin's scene, then from the scene to the
  // screen, where the menu wants its position.
  const TvgPoint at = FSkin->LocalToScreen(FSkin->B_Mng->LocalToAbsolute({kMngMenuX, kMngMenuY}));
  dm->pop_Mng.Popup(static_cast<int>(at.X), static_cast<int>(at.Y));
}

void TfrmRoomForm::B_FavClick() {
  // The hint follows the request at once and does not wait for an answer of the server.
  FRoomNet->SendAddFavorite();
  AddHint(u"房间已收藏");
}

void TfrmRoomForm::B_AccountClick() { TfrmUserAccountForm::ShowAccountPage(this); }

void TfrmRoomForm::B_PayClick() {
  // The digest stays out of every log line.
  const AnsiString digest = sFunc.Md5(plat::ToAnsi(FSession.UserPass));
  const Cardinal room = dbconfig::GetU32(FSession.CurRoom, 0);
  const UnicodeString query = u"?UserID=" + Dec(FSession.UserID) + u"&UserPass=" + plat::FromUtf8(digest) +
                              u"&RoomID=" + Dec(room);
  (void)plat::OpenDocument(FSession.CurLine.UserPayUrl + query);
}

void TfrmRoomForm::B_FindClick() { SetSelUser(FSession.UserID); }

void TfrmRoomForm::B_IconNoteClick() {
  if (!FIconNoteForm) FIconNoteForm = std::make_unique<TIconNoteForm>(this);
  const TRect r = FSkin->B_IconNote->AbsDispRect();
  // The offsets are added in the skin's own coordinates, before the conversion. A button whose
  // right edge is at 300 and top at 40 puts the note at 305,104 of the skin.
  const TvgPoint at = FSkin->LocalToScreen(
      {static_cast<Single>(r.Right + kIconNoteGapX), static_cast<Single>(r.Top + kIconNoteDropY)});
  FIconNoteForm->SetBounds(static_cast<int>(at.X), static_cast<int>(at.Y), FIconNoteForm->Width(),
                           FIconNoteForm->Height());
  FIconNoteForm->ShowPart();
}

void TfrmRoomForm::C_MixerClick() {
  // The mixer is fetched at the first click and kept. If none comes back the pointer stays null,
  // this click has no effect and the next one asks again.
  if (!FMixer) __Get_Mixer_Class(FMixer.put());
  if (FMixer) FMixer->SelectSource(FSkin->C_Mixer->IsChecked() ? kSourceStereoMix : kSourceMicrophone);
}

void TfrmRoomForm::SplitterDown() {
  FSplitDragging = true;
  // Both ends of a drag are read with PointerPos, so their difference does not depend on the
  // coordinates that come with the mouse events, which the handlers ignore.
  plat::PointerPos(FDragStartX, FDragStartY);
}

// Each call replaces the shift instead of adding to it, since it starts from the saved formulas;
// SplitterUp can thus call it up to three times in a drag. The brackets keep a negative offset a
// valid term: -40 gives "+(-40)".
void TfrmRoomForm::SetSplitFormulas() {
  const AnsiString shift = "+(" + std::to_string(FSplitOffset) + ")";
  FSkin->Web_Private->SetsRight(FPrivateRightFormula + shift);
  FSkin->Web_Pub->SetsLeft(FPubLeftFormula + shift);
}

void TfrmRoomForm::SplitterUp() {
  if (!FSplitDragging) return;
  FSplitDragging = false;
  int x = 0, y = 0;
  plat::PointerPos(x, y);
  TRoomFormSkinMng& s = *FSkin;
  // The offset adds up over all drags since InitEvents. A positive one moves the border to the
  // right, widening the private view and narrowing the public one.
  FSplitOffset += x - FDragStartX;
  SetSplitFormulas();
  // Neither view gets narrower than its least width.
  if (s.Web_Private->TagWidth + FSplitOffset < kMinViewWidth) {
    // TagWidth counts as the width at offset 0. With a TagWidth of 300 and a least width of, say,
    // 100, an offset of -250 would leave 50, so it is held at -200.
    FSplitOffset = kMinViewWidth - s.Web_Private->TagWidth;
    SetSplitFormulas();
  }
  // The same limit for the other direction, with the sign turned round. It comes second, so in a
  // window too narrow for both least widths the public view's limit wins.
  if (s.Web_Pub->TagWidth - FSplitOffset < kMinViewWidth) {
    FSplitOffset = s.Web_Pub->TagWidth - kMinViewWidth;
    SetSplitFormulas();
  }
  if (s.Rectangle2) {
    // The bar takes over the neighbours' formulas, its right edge from the public view's left and
    // its left edge from the private view's right. It so fills the gap between them after each
    // drag.
    s.Rectangle2->SetsRight(s.Web_Pub->sLeft());
    s.Rectangle2->SetsLeft(s.Web_Private->sRight());
  }
  if (s.Rectangle0) s.Rectangle0->Resize();
}

// ---- Layout --------------------------------------------------------------------------

void TfrmRoomForm::Resize() {
  plat::Form::Resize();
  // FormResize uses the slots and panels without null checks. A size change during construction
  // must not reach it, so the flag stays off until the first EnterRoom.
  if (FResizeHooked) FormResize();
}

// The skin holds only placeholders; this puts the real controls onto their rectangles and shows
// them. A placeholder the skin lacks leaves its control as it was. BeginUpdate and EndUpdate must
// stay paired around the whole pass, so an early return in between would break it.
void TfrmRoomForm::FormResize() {
  TRoomFormSkinMng& s = *FSkin;
  TvgVisualObject* root = s.Root();
  if (root) root->BeginUpdate();
  // TRect holds four edges, while SetBounds wants a position and a size.
  auto place = [](plat::Control& c, const TRect& r) { c.SetBounds(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top); };
  const std::array<TvgVisualObject*, kSlotCount> slots = {s.V0, s.V1, s.V2};
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (!slots[i]) continue;
    plat::Control& v = FVideos[i]->SlotControl();
    place(v, slots[i]->AbsDispRect());
    v.Resize();
    v.SetVisible(true);
  }
  if (s.nv_Runway) {
    const TRect r = s.nv_Runway->AbsDispRect();
    FRunway->SetVisible(true);
    place(*FRunway, r);
    FRunway->Place({r.Left, r.Top, r.Right, r.Bottom});
  }
  if (s.nv_RoomMessage) {
    FRoomMessage->SetVisible(true);
    // On a screen no wider than kNoNoticeScreen the panel is hidden again, yet it is still placed
    // and refreshed.
    if (plat::Dialogs().ScreenWidth() <= kNoNoticeScreen) FRoomMessage->SetVisible(false);
    place(*FRoomMessage, s.nv_RoomMessage->AbsDispRect());
    FRoomMessage->RefreshNotice();
  }
  if (s.R_Video && s.Rectangle0) {
    const TRect v = s.R_Video->AbsDispRect();
    const TRect top = s.Rectangle0->AbsDispRect();
    FBox->SetVisible(true);
    // The chest and the city share the strip between the top of Rectangle0 and the top of the
    // video area. With the video area at left 200, Rectangle1 at left 600 and a chest width of,
    // say, 100, the chest spans 200 to 300 and the city 300 to 599.
    place(*FBox, {v.Left, top.Top, v.Left + kChestWidth, v.Top});
    if (s.Rectangle1) {
      FCity->SetVisible(true);
      place(*FCity, {v.Left + kChestWidth, top.Top, s.Rectangle1->AbsDispRect().Left - 1, v.Top});
    }
  }
  if (root) root->EndUpdate();
  s.InvalidateAll();
}

// ---- Entering and leaving ----------------------------------------------------------

void TfrmRoomForm::EnterRoom(Integer RoomID, Cardinal ServerIP, Word ServerPort) {
  TRoomFormSkinMng& s = *FSkin;
  // The own user.
  TShortStr<30> nick;
  nick.Read(FSession.MyUser, kNickAt);
  SetLabel(s.L_NickName, plat::FromUtf8(nick.view()));
  SetLabel(s.L_UserID, Dec(FSession.UserID));
  // The face number becomes part of the resource name: 1001 gives "face\1001_2.png".
  if (s.img_Hd) s.img_Hd->Setv4ResName(u"face\\" + Dec(dbconfig::GetU16(FSession.MyUser, kFaceAt)) + u"_2.png");
  // The room server, everyone as the target, the slots' switches on.
  FSession.RoomIP = ServerIP;
  FSession.AvServerIP = ServerIP;
  SetSelUser(0);
  for (auto& v : FVideos) {
    // Checked means switched off here, as SetSendVideo shows by passing !Enabled. Clearing both
    // marks therefore turns picture and sound on.
    v->SetVideoChecked(false);
    v->SetAudioChecked(false);
  }
  // The tables as the hall last received them.
  const dbconfig::Image& image = FSession.DbConfig;
  // The tables are read again at every entry, and before the login goes out, because the handlers
  // of the answers look up groups, cars and texts in them.
  FTables.Gifts.LoadFromImage(image);
  FTables.Seals.LoadFromImage(image);
  FTables.RoomCmds.LoadFromImage(image);
  FTables.MngCmds.LoadFromImage(image);
  FTables.Groups.LoadFromImage(image);
  FTables.Cars.LoadFromImage(image);
  FTables.Vips.LoadFromImage(image);
  FTables.Config.LoadFromImage(image);
  // The data module's room, the windows made once, the parts afresh.
  if (dm) {
    dm->SetRoomForm(this);
    dm->SetLocalVideo(FHallForm, FLocalVideo);
  }
  // FSealForm stands for all three windows: they are made together once and serve every later
  // room.
  if (!FSealForm) {
    FSealForm = std::make_unique<TfrmSealForm>(this);
    FEmotionForm = std::make_unique<TEmotionForm2>(this, FTables.Users, FSession);
    FEmotionForm->LoadEmotions();
    FGiftHintForm = std::make_unique<TfrmGiftHintForm>(this);
  }
  // Users of an earlier room must be gone before the login answer adds the own user, since
  // DoUserList passes over ids the table already has.
  ResetParts();
  // The room login.
  TRoom3NetMng& net = *FRoomNet;
  net.UserID = FSession.UserID;
  net.ServerIP = ServerIP;
  net.RoomID = static_cast<Cardinal>(RoomID);
  net.ServerPort = ServerPort;
  // Switched off first, so that a client still active from an earlier room starts again with the
  // address and room set above. If it is not active afterwards, it gets one more attempt.
  net.SetActive(false);
  net.SetActive(true);
  if (!net.Active) net.SetActive(true);
  net.SendRoomLogin(FSession.UserPass, FSession.EnterHidden, FSession.IsGuest);
  // The own camera reaches this room; the layout follows once the
  // window shows, and then every new size.
  if (FLocalVideo) FLocalVideo->SetRoomIntf(this);
  if (FSession.EventMng) {
    const std::weak_ptr<bool> alive = FAlive;
    FSession.EventMng->AddEvent2(
        kEnterLayoutDelayMs, this,
        [this, alive](void*, Cardinal, Cardinal, const UnicodeString&, double) {
          // The event may fire after the window has been destroyed. The weak copy of the flag is
          // tested before the first use of this.
          if (auto a = alive.lock(); !a || !*a) return;
          if (Visible()) plat::Form::Show(plat::Activation::Activate);
          FormResize();
        },
        0, 0, UnicodeString(), 0);
  }
  // From here on Resize passes every new size to FormResize. The flag is not taken back when the
  // room is left.
  FResizeHooked = true;
}

void TfrmRoomForm::LeaveRoom() {
  // Only a session that is on has a server to say goodbye to.
  if (FRoomNet->Active) {
    // The microphone is given up before the goodbye. OwnRecord needs the user table for this, so
    // the step has to stay ahead of ResetParts.
    if (OwnRecord().MicState != kMicNone) FRoomNet->SendRoomCmd(kCmdLeaveMic, 0, 0, 0);
    FRoomNet->SendLeaveRoom();
  }
  // The client goes off only after both farewell packets are sent, and before the slots and the
  // table are emptied.
  FRoomNet->SetActive(false);
  FWinForm->SetVisible(false);
  Hide();
  for (auto& v : FVideos) v->Clear();
  if (FLocalVideo) {
    FLocalVideo->StopSend();
    FLocalVideo->Hide();
  }
  ResetParts();
  // The destructor tests this flag, so a room already left is not left a second time.
  FSession.IsInRoom = false;
  Timer_FlashTimer->SetEnabled(false);
}

void TfrmRoomForm::ResetParts() {
  for (auto& v : FVideos) v->Clear();
  FTables.Users.Clear();
  // Without a slot the camera callbacks drop their data, which fits the empty user table: no one
  // in it holds a microphone.
  FOwnSlot = kNoSlot;
  FUserList->ClearLists();
  FView->ClearViews();
  FMicSet->Reset();
  FChat->Reset();
  FGiftList->ClearTargets();
  FXiaolaba->ClearHorn();
  FWinForm->Clear();
  FPMicMng->CloseAll();
}

void TfrmRoomForm::InitParts() {
  // Runs once the login is accepted, after ResetParts has emptied the same parts in EnterRoom. It
  // needs the tables loaded there.
  FChat->LoadFont();
  FGiftList->InitGifts();
  FUserList->ShowUserTab();
  FXiaolaba->InitHorn();
  FView->InitView();
  FApp->Init();
  for (auto& v : FVideos) v->ResetUser();
}

// ---- Flashing -------------------------------------------------------------------------

void TfrmRoomForm::FlashForm() {
  // An active window needs no mark. Otherwise the mark stays until OnFlashTimer or
  // ActivationChanged finds the window active and takes it back.
  if (plat::ActiveWindow() == &GetWindow()) return;
  GetWindow().SetUrgent(true);
  FFlashPending = true;
}

void TfrmRoomForm::OnFlashTimer() {
  // Polls for the moment the user comes back to the window; the pending flag keeps it from
  // touching the mark when FlashForm has not set one.
  if (!FFlashPending || plat::ActiveWindow() != &GetWindow()) return;
  GetWindow().SetUrgent(false);
  FFlashPending = false;
}

void TfrmRoomForm::FormMoved() {
  // The window can be moved while it is still being built, before CreateParts has made FWinForm.
  if (FWinForm) FWinForm->FollowRoom();
}

void TfrmRoomForm::ActivationChanged(bool Active, plat::Form* Other) {
  plat::Form::ActivationChanged(Active, Other);
  if (!Active || !FFlashPending) return;
  // Whatever FlashForm does at this point, the two lines after it leave the mark off and nothing
  // pending.
  FlashForm();
  GetWindow().SetUrgent(false);
  FFlashPending = false;
}

// ---- The own user ---------------------------------------------------------------------

TRoomUserInfo TfrmRoomForm::OwnRecord() const {
  // The table holds the current state, but it has no entry for the own user before the login
  // answer and after ResetParts. The session's copy of the record stands in then. The result is a
  // copy; changing it changes neither source.
  TRoomUserInfo r;
  if (!FTables.Users.GetUser(FSession.UserID, r)) r = TRoomUserInfo::Read(FSession.MyUser);
  return r;
}

// Looks only at the user table, without the fallback of OwnRecord. States 2 to 4 give slots 0 to
// 2; private or no microphone gives kNoSlot. The result is worked out in a local and stored once,
// so a camera callback reading FOwnSlot meets no value from halfway through.
void TfrmRoomForm::UpdateOwnSlot() {
  TRoomUserInfo r;
  Integer slot = kNoSlot;
  if (FTables.Users.GetUser(FSession.UserID, r) && r.MicState >= kMicPublicFirst && r.MicState <= kMicPublicLast)
    slot = r.MicState - kMicPublicFirst;
  FOwnSlot = slot;
}

// ---- Packets ------------------------------------------------------------------------------

void TfrmRoomForm::DoPack(Cardinal IP, Word Port, const void* Data, Integer Len) {
  // The command is the first four bytes, so anything shorter cannot be assigned and is dropped.
  // The three stages below are guarded separately: a failure in one is logged and the next still
  // runs.
  if (!Data || Len < 4) return;
  const auto* p = static_cast<const Byte*>(Data);
  const Cardinal cmd = dbconfig::GetU32(std::span<const Byte>(p, 4), 0);
  // The window's own handlers first.
  InternalDoPack(cmd, IP, Port, p, Len);
  // Then the parts, in this order; one that fails keeps the packet from the
  // parts after it.
  Guarded("Room3Main DoPack Cmd:%d Error:%s", cmd, [&] {
    FChat->DoPack(cmd, p, Len);
    FGiftList->DoPack(cmd, p, Len);
    FMicSet->DoPack(cmd, p, Len);
    FUserList->DoPack(cmd, p, Len);
    FApp->DoPack(cmd, p, Len);
    FXiaolaba->DoPack(cmd, p, Len);
    FRunway->DoPack(cmd, p, Len);
    FCity->DoPack(cmd, p, Len);
    FBox->DoPack(cmd, p, Len);
    FView->DoPack(cmd, p, Len);
    for (auto& v : FVideos) v->DoPack(cmd, p, Len);
    FWinForm->DoPack(cmd, p, Len);
    if (dm) dm->DoPack(cmd, p, Len);
  });
  // Last, what must wait until every part saw the packet.
  InternalDoAfterPack(cmd, IP, Port, p, Len);
  // Handlers and parts may have changed the own microphone state in the table, so the slot is
  // worked out anew after every packet.
  UpdateOwnSlot();
}

void TfrmRoomForm::InternalDoPack(Cardinal Cmd, Cardinal /*IP*/, Word /*Port*/, const Byte* Data, Integer Len) {
  Guarded("Room3Main InternalDoPack Cmd:%d Error:%s", Cmd, [&] {
    switch (Cmd) {
      case kCmdLoginAnswer: DoLoginAnswer(Data, Len); break;
      case kCmdWelcome: DoWelcome(Data, Len); break;
      case kCmdUserList: DoUserList(Data, Len); break;
      case kCmdUsersArrived: DoUsersArrived(Data, Len); break;
      case kCmdMicState: DoMicState(Data, Len); break;
      // The room's other commands: the session's, then balances and goods.
      default:
        // The session's handler says whether the command was its own. The money handler sees only
        // what that one turned down.
        if (!FSessionPacks->DoPack(Cmd, Data, Len)) FMoneyPacks->DoPack(Cmd, Data, Len);
        break;
    }
  });
}

void TfrmRoomForm::InternalDoAfterPack(Cardinal Cmd, Cardinal /*IP*/, Word /*Port*/, const Byte* Data,
                                       Integer Len) {
  Guarded("InternalDoAfterPack DoPack Cmd:%d Error:%s", Cmd, [&] {
    // The user is taken out of the table only now, so the parts could still look the user up while
    // they handled the same packet.
    if (Cmd == kCmdUserLeft) DoUserLeft(Data, Len);
  });
}

void TfrmRoomForm::DoLoginAnswer(const Byte* Data, Integer Len) {
  // The fixed offsets used below hold only for exactly this length, so another one ends the login
  // here with a message.
  if (Len != kLoginAnswerSize) {
    sFunc.ShowInfoBox(u"版本错误，请重新下载");
    return;
  }
  const std::span<const Byte> p(Data, static_cast<std::size_t>(Len));
  const Byte result = p[kLoginResultAt];
  if (result != 0) {
    // A result other than 0 is a refusal. The wait display goes first, then the reason is shown,
    // and the window closes by the same way as its button.
    if (FHall) FHall->HideWait();
    sFunc.ShowInfoBox(LoginErrorText(result));
    B_CloseClick();
    return;
  }
  TRoomFormSkinMng& s = *FSkin;
  // The session, the own user and the room.
  FRoomNet->SessionKey = dbconfig::GetU32(p, kLoginKeyAt);
  FSession.IsInRoom = true;
  // The base part goes to the start of the own record and the state part to StateOffset, so that
  // TRoomUserInfo::Read finds one continuous record.
  std::copy_n(p.begin() + kLoginBaseAt, TRoomUserInfo::BaseSize, FSession.MyUser.begin());
  std::copy_n(p.begin() + kLoginStateAt, TRoomUserInfo::StateSize,
              FSession.MyUser.begin() + TRoomUserInfo::StateOffset);
  std::copy_n(p.begin() + kLoginRoomAt, TCommon::kCurRoomSize, FSession.CurRoom.begin());
  // The room's name, and its background picture.
  TShortStr<60> name;
  name.Read(FSession.CurRoom, kRoomNameAt);
  const UnicodeString roomName = plat::FromUtf8(name.view());
  SetCaption(roomName + u"(" + Dec(FSession.UserID) + u")");
  SetLabel(s.L_RoomName, roomName + u"(" + Dec(dbconfig::GetU32(FSession.CurRoom, 0)) + u")");
  FView->LoadBackImage();
  // The own user joins the user table.
  std::array<Byte, TRoomUserInfo::Size> own{};
  // A table entry takes the full record size, but only the first SharedSize bytes are copied from
  // the session. What lies behind them stays zero.
  std::copy_n(FSession.MyUser.begin(), TRoomUserInfo::SharedSize, own.begin());
  FTables.Users.AddBytes(own);
  UpdateOwnSlot();
  AnnounceEntry(FSession.UserID);
  // The slots' streams, then the start-up exchange begins.
  for (std::size_t i = 0; i < FVideos.size(); ++i)
    FVideos[i]->SetServer(FSession.RoomIP, dbconfig::GetU16(p, kLoginSlotPortsAt + 2 * i));
  // Starts the chain: DoWelcome asks for the user list, and DoUserList for the microphone state. A
  // step left out stops those after it.
  FRoomNet->SendGetWelcome();
  // The room's own welcome, with the own user filled in.
  TShortStr<200> welcome;
  welcome.Read(FSession.CurRoom, kRoomWelcomeAt);
  if (!welcome.empty()) {
    TMessageMng2& m = FTables.Messages;
    const TRoomUserInfo me = TRoomUserInfo::Read(own);
    UnicodeString text = plat::FromUtf8(welcome.view());
    // A mystery user must not appear by name or type, not even in the own greeting: the type
    // placeholders are emptied and a general name takes the place of the real one.
    if (me.Mystery) {
      text = ReplacePlaceholder(std::move(text), u"{UserTypeName}", u"");
      text = ReplacePlaceholder(std::move(text), u"{UserTypePic}", u"");
      text = ReplacePlaceholder(std::move(text), u"{NickNameIDA}", u"神秘人");
    } else {
      text = m.Replace_UserTypeName(std::move(text), me);
      text = m.Replace_UserTypePic(std::move(text), me);
      text = m.Replace_NickNameIDA(std::move(text), me);
    }
    AddPrivateHtml(WelcomeHtml(text));
  }
  // The parts start; the hall waits for the user list behind the room.
  InitParts();
  RefreshMoney();
  // This wait display stays up until DoUserList hides it.
  if (FHall) FHall->ShowWait(u"登陆成功，正在获取数据...");
  FRoomMessage->RefreshNotice();
  Timer_FlashTimer->SetEnabled(true);
  if (FHallForm) FHallForm->Hide();
  // A screen of another width than the skin's gets the whole work
  // area (once: a second room keeps it).
  if (s.WindowBg && !s.WindowBg->FormIsMaxed() &&
      plat::Dialogs().ScreenWidth() != static_cast<Integer>(s.bg->Width()))
    s.WindowBg->DoMax();
  FormResize();
  FBox->RefreshCount();
}

// Puts a text into the "WelCome" template. The time is filled in last, over a string that already
// contains the content.
UnicodeString TfrmRoomForm::WelcomeHtml(const UnicodeString& Content) {
  TMessageMng2& m = FTables.Messages;
  UnicodeString html = m.GetMsg(u"WelCome");
  html = m.Replace_Sys2(std::move(html));
  html = m.Replace_Content(std::move(html), Content);
  return m.Replace_Time(std::move(html), plat::Now());
}

void TfrmRoomForm::DoWelcome(const Byte* Data, Integer Len) {
  // A packet of another length is dropped whole. The user list is requested only at the end of
  // this handler, so it is not requested then either.
  if (Len != kWelcomeSize) return;
  const std::span<const Byte> p(Data, static_cast<std::size_t>(Len));
  for (int i = 0; i < kWelcomeEntries; ++i) {
    // Each length byte is held to its field and to the packet.
    TShortStr<250> text;
    text.Read(p, kWelcomeAt + kWelcomeStride * static_cast<std::size_t>(i));
    if (!text.empty()) AddPrivateHtml(WelcomeHtml(plat::FromUtf8(text.view())));
  }
  FRoomNet->SendGetUserList();
}

// Returns how many records may be read, never more than the packet really holds. If the header
// says 5 and there is room for 3, the result is 3 and the log notes 2 not read. Both list handlers
// rely on this to keep their subspan calls inside the packet.
Integer TfrmRoomForm::UserRecords(Cardinal Cmd, const Byte* Data, Integer Len) const {
  if (Len < kUserListHeader) return 0;
  const Integer count = dbconfig::GetU16(std::span<const Byte>(Data, static_cast<std::size_t>(Len)), 12);
  // The division drops an incomplete record at the end.
  const Integer held = (Len - kUserListHeader) / static_cast<Integer>(TRoomUserInfo::Size);
  if (count <= held) return count;
  char line[160];
  std::snprintf(line, sizeof line, "Room3Main %d: the count says %d users, the packet holds %d (%d not read)",
                static_cast<int>(Cmd), count, held, count - held);
  plat::LogLine(line);
  return held;
}

void TfrmRoomForm::DoUserList(const Byte* Data, Integer Len) {
  if (Len < kUserListHeader) return;
  const Integer n = UserRecords(kCmdUserList, Data, Len);
  const std::span<const Byte> p(Data, static_cast<std::size_t>(Len));
  TUserMng& users = FTables.Users;
  TMessageMng2& m = FTables.Messages;
  for (Integer i = 0; i < n; ++i) {
    const auto bytes = p.subspan(kUserListHeader + TRoomUserInfo::Size * static_cast<std::size_t>(i),
                                 TRoomUserInfo::Size);
    // Read as a signed number, so an id of 2147483648 or more turns negative and is refused below
    // together with 0.
    const Integer id = dbconfig::GetI32(bytes, 0);
    // The own user has been in the table since DoLoginAnswer and is normally passed over here, as
    // is an id that occurs twice in the packet.
    if (id <= 0 || users.HasUser(static_cast<Cardinal>(id))) continue;
    TRoomUserInfo u = TRoomUserInfo::Read(bytes);
    if (u.NickName.empty()) u.NickName.Set(std::to_string(id));
    users.Add(u);
    if (u.UserID == FSession.UserID) FSession.MyUser = u.Bytes();
    // From VIP type 50 on the VIP type itself is the group: type 60 asks group 60, while type 10
    // leaves the choice to UserType.
    const Byte group = u.VipType >= kVipGroupFirst ? u.VipType : u.UserType;
    if (FTables.Groups.GetShowEnterMsg(group)) AnnounceEntry(u.UserID);
    // A fixed manager opens the private video of each newly added user who does not refuse it and
    // is not in state 10. The continue then skips the microphone hint meant for everyone else.
    if (OwnRecord().MngType == kFixedManager) {
      if (!u.RefuseMic && u.MicState != kMicPrivateOther) FRoomNet->SendOpenPVideo(u.UserID);
      continue;
    }
    if (!u.Mystery && u.MicState >= kMicPrivateFirst && u.MicState <= kMicPrivateLast) {
      // The text is chosen by the private place: states 5, 6 and 7 take pMicHint1, pMicHint2 and
      // pMicHint3.
      UnicodeString html = m.GetMsg(u"pMicHint" + Dec(u.MicState - kMicPrivateFirst + 1));
      html = m.Replace_Sys4(std::move(html));
      html = m.Replace_NickName(std::move(html), u);
      html = m.Replace_UserID(std::move(html), u.UserID);
      html = m.Replace_OpenPVideo(std::move(html), u);
      if (!html.empty()) AddPrivateHtml(html);
    }
  }
  UpdateOwnSlot();
  FRoomNet->SendGetMicState();
  if (FHall) {
    FHall->ShowWait(u"获取用户数据成功");
    FHall->HideWait();
  }
  for (auto& v : FVideos) v->CheckButtons();
  if (dm) dm->SendMicControlState();
  sFunc.ClearMemory();
}

void TfrmRoomForm::DoUsersArrived(const Byte* Data, Integer Len) {
  if (Len < kUserListHeader) return;
  const Integer n = UserRecords(kCmdUsersArrived, Data, Len);
  const std::span<const Byte> p(Data, static_cast<std::size_t>(Len));
  TUserMng& users = FTables.Users;
  for (Integer i = 0; i < n; ++i) {
    const auto bytes = p.subspan(kUserListHeader + TRoomUserInfo::Size * static_cast<std::size_t>(i),
                                 TRoomUserInfo::Size);
    TRoomUserInfo u = TRoomUserInfo::Read(bytes);
    const Integer id = static_cast<Integer>(u.UserID);
    // Differs from DoUserList: a mystery user who arrives is not added and so not announced
    // either. Known ids are skipped, so a repeated packet brings no second announcement.
    if (u.Mystery || id <= 0 || users.HasUser(u.UserID)) continue;
    if (u.NickName.empty()) u.NickName.Set(std::to_string(id));
    if (u.HeaderIndex < kFirstFace) u.HeaderIndex = kFirstFace;
    users.Add(u);
    if (u.UserID == FSession.UserID) FSession.MyUser = u.Bytes();
    UpdateOwnSlot();
    AnnounceEntry(u.UserID);
  }
}

void TfrmRoomForm::DoMicState(const Byte* Data, Integer Len) {
  if (Len != kMicStateSize) return;
  const std::span<const Byte> p(Data, static_cast<std::size_t>(Len));
  for (std::size_t i = 0; i < FVideos.size(); ++i) {
    // Each slot gets its own entry, at 12, 26 and 40. Receiving starts only after the entry is
    // set.
    FVideos[i]->SetMicInfo(
        p.subspan(kMicSlotsAt + TRoomVideoSlot::kMicInfoSize * i).first<TRoomVideoSlot::kMicInfoSize>());
    FVideos[i]->StartRecv();
  }
  // The record holds 80 ids; a larger count is cut to them.
  const Cardinal count = std::min(dbconfig::GetU32(p, kMicOrderCountAt), kMicOrderMax);
  std::vector<Cardinal> order;
  order.reserve(count);
  for (Cardinal i = 0; i < count; ++i) order.push_back(dbconfig::GetU32(p, kMicOrderAt + 4 * i));
  if (dm) dm->SetMicOrderMenu(order);
}

void TfrmRoomForm::DoUserLeft(const Byte* Data, Integer Len) {
  if (Len != kUserLeftSize) return;
  const Cardinal id = dbconfig::GetU32(std::span<const Byte>(Data, static_cast<std::size_t>(Len)), 12);
  // The private microphone is closed while the user is still in the table; the entry goes
  // afterwards.
  FPMicMng->Close(id);
  FTables.Users.Del(id);
}

void TfrmRoomForm::AnnounceEntry(Cardinal UserID) {
  if (dm && dm->N_UserSet_DisableInOutMessage.Checked) return;
  TRoomUserInfo u;
  // Needs the user in the table and in the visible list. Callers therefore add the user first; an
  // unknown id ends here without a message.
  if (!FTables.Users.GetUser(UserID, u) || !FUserList->IsListed(UserID)) return;
  TMessageMng2& m = FTables.Messages;
  const Byte title = FTables.Users.GetTitleType(UserID);
  const UnicodeString titleName = FTables.Users.GetTitleName(UserID);
  UnicodeString html;
  if (u.CarID > 0) {
    // Arrivals by car show the program's own entry page.
    html = FSession.LoginShowHtml;
    // An empty template means no announcement at all, in this branch as in the other.
    if (html.empty()) return;
    html = m.Replace_UserTypePicById(std::move(html), title);
    html = m.Replace_UserTypeNameText(std::move(html), titleName);
    html = m.Replace_NickNameIDAColor(std::move(html), u);
    html = m.Replace_CarPicPath(std::move(html), u);
    html = m.Replace_CarName(std::move(html), u.CarID);
  } else {
    // The template depends on the title: type 7 takes "UserLogin7".
    html = m.GetMsg(u"UserLogin" + Dec(title));
    if (html.empty()) return;
    html = m.Replace_Sys4(std::move(html));
    html = m.Replace_UserTypePicById(std::move(html), title);
    html = m.Replace_UserTypePicB(std::move(html), title, titleName);
    html = m.Replace_UserTypeNameText(std::move(html), titleName);
    html = m.Replace_NickNameIDA(std::move(html), u);
    // Only an own user with a manager type gets the welcome part filled in. For the others the
    // placeholder is emptied, as it would otherwise stay in the text.
    if (OwnRecord().MngType != 0) html = m.Replace_Welcome(std::move(html), u);
    else html = ReplacePlaceholder(std::move(html), u"{Welcome}", u"");
    html = m.Replace_Time(std::move(html), plat::Now());
    for (int car = 1; car <= kCarPictures; ++car) html = m.Replace_CarPicN(std::move(html), static_cast<Cardinal>(car));
  }
  AddPubHtml(html);
}

// ---- IRoomInterface --------------------------------------------------------------------

void TfrmRoomForm::SetSelUser(Cardinal UserID) {
  // The selection is kept in the session and told to the three parts that show it. Change it only
  // through this method, or they fall out of step. An id of 0 stands for everyone.
  FSession.SelUserID = UserID;
  FChat->SetTarget(UserID);
  FUserList->SelectUser(UserID);
  FGiftList->SelectTarget(UserID);
}

void TfrmRoomForm::AddPubHtml(const UnicodeString& Html) { FSkin->Web_Pub->AddContent(Html); }

void TfrmRoomForm::AddPrivateHtml(const UnicodeString& Html) { FSkin->Web_Private->AddContent(Html); }

UnicodeString TfrmRoomForm::HintHtml(const UnicodeString& Text) {
  TMessageMng2& m = FTables.Messages;
  UnicodeString html = m.GetMsg(u"message_user_hint");
  html = m.Replace_Sys4(std::move(html));
  // The text passes through HtmlText first, so hints are handed in as plain text, whereas
  // AddPubHtml and AddPrivateHtml take finished markup.
  return m.Replace_Content(std::move(html), HtmlText(Text));
}

void TfrmRoomForm::AddHint(const UnicodeString& Text) { AddPrivateHtml(HintHtml(Text)); }

void TfrmRoomForm::AddPubHint(const UnicodeString& Text) { AddPubHtml(HintHtml(Text)); }

// ---- Flash pictures ------------------------------------------------------------------

void TfrmRoomForm::ShowFlash(Cardinal GiftID) {
  const std::string app = FSession.AppPath;
  // The sum is made in 64 bits, so a large gift number does not wrap round to the picture of
  // another gift.
  const Utf8String picture = plat::ResolvePath(
      app + "pic/" + std::to_string(static_cast<std::uint64_t>(GiftID) + kFlashPictureBase) + ".swf");
  std::error_code ec;
  // A gift without a picture leaves a player that is already running untouched.
  if (!std::filesystem::is_regular_file(picture, ec)) return;
  KillFlashPlayer();
  // The setting holds back only the new player. The earlier one has already been ended, and the
  // start counter below advances in both cases.
  if (!(dm && dm->N_UserSet_DisableFireWork.Checked)) {
    // The player takes the picture's path as its one argument, never
    // through a shell; only a program file of the program folder runs.
    const Utf8String player = plat::ResolvePath(app + kFlashPlayerName);
    if (plat::IsExecutableFile(player)) {
      plat::SpawnOptions options;
      options.work_dir = app;
      const plat::SpawnResult started = plat::Spawn(player, {picture}, options);
      if (started) FFlashPlayers.push_back(static_cast<int>(started.pid));
      else plat::LogLine("room: the flash player did not start: " + std::string(std::strerror(started.error)));
    }
  }
  // The stop of the latest start: an earlier start's stop finds itself
  // outdated and does nothing; nothing else of the list is touched.
  const Cardinal start = ++FFlashStarts;
  if (FSession.EventMng) {
    const std::weak_ptr<bool> alive = FAlive;
    FSession.EventMng->AddEvent2(
        kFlashStopMs, this,
        [this, alive, start](void*, Cardinal, Cardinal, const UnicodeString&, double) {
          if (auto a = alive.lock(); !a || !*a) return;
          if (start == FFlashStarts) KillFlashPlayer();
        },
        0, 0, UnicodeString(), 0);
  }
}

void TfrmRoomForm::KillFlashPlayer() {
  for (const int pid : FFlashPlayers) {
    // One that ended by itself is only collected.
    if (plat::WaitProcess(pid, 0)) continue;
    if (!plat::EndChild(pid, 0)) (void)plat::WaitProcess(pid, 0);
  }
  // A collected process number may be given to another process by the system. Emptying the list
  // keeps a later call from ending that one.
  FFlashPlayers.clear();
}

void TfrmRoomForm::OnLocalVideoFrame(void* Frame, Integer X) {
  // The slot is loaded once, so the index tested is the index used even if FOwnSlot changes
  // meanwhile. The two data callbacks below do the same.
  if (const Integer slot = FOwnSlot.load(); slot != kNoSlot)
    FVideos[static_cast<std::size_t>(slot)]->OnVideoFrame(Frame, X);
}

void TfrmRoomForm::OnLocalVideoData(const void* Buf, Integer Len) {
  if (const Integer slot = FOwnSlot.load(); slot != kNoSlot)
    FVideos[static_cast<std::size_t>(slot)]->OnVideoData(Buf, Len);
}

void TfrmRoomForm::OnLocalAudioData(const void* Buf, Integer Len) {
  if (const Integer slot = FOwnSlot.load(); slot != kNoSlot)
    FVideos[static_cast<std::size_t>(slot)]->OnAudioData(Buf, Len);
}

void TfrmRoomForm::RefreshMoney() {
  TRoomUserInfo me;
  // Reads the table only, so the labels keep their old text while the own user is not in it.
  if (!FTables.Users.GetUser(FSession.UserID, me)) return;
  TRoomFormSkinMng& s = *FSkin;
  // The C library's rounding: halves to even.
  SetLabel(s.L_UserMoney, Format("%.f", me.Money) + u"澜石币");
  // An amount of 2.5 shows as 2 and one of 3.5 as 4.
  SetLabel(s.L_UserScore, Format("%.f", me.Score) + u"积分");
  SetLabel(s.L_UserMoney2, Format("%.f", me.Gold) + u"金币");
}

void TfrmRoomForm::ClearPubView() { FSkin->Web_Pub->Clear(); }

void TfrmRoomForm::ClearPrivateView() { FSkin->Web_Private->Clear(); }

void TfrmRoomForm::ClearAllView() {
  ClearPubView();
  ClearPrivateView();
}

void TfrmRoomForm::SetAutoScroll(bool Value) {
  FSkin->Web_Pub->SetAutoScroll(Value);
  FSkin->Web_Private->SetAutoScroll(Value);
}

void TfrmRoomForm::InsertChatText(const UnicodeString& Text) { FChat->InsertText(Text); }

void TfrmRoomForm::SetRoomBackImage(bool Show) {
  UnicodeString url;
  if (Show) {
    // The length byte comes from the server and may say up to 255; it is held to the 100 bytes of
    // the field.
    const std::size_t len = std::min<std::size_t>(FSession.CurRoom[kRoomPictureAt], kRoomPictureMax);
    const auto* at = reinterpret_cast<const char*>(FSession.CurRoom.data()) + kRoomPictureAt + 1;
    const UnicodeString name = plat::FromAnsi(std::string_view(at, len));
    // Only a picture of the program's own folder.
    if (InsideProgramFolder(name)) url = u"{APPDIR}" + name;
  }
  // Set in every case: an empty url is passed when the picture is turned off or its name is
  // refused.
  FSkin->Web_Pub->SetBackImage(url);
}

void TfrmRoomForm::SetPlayVolume(Integer Value) {
  // Slots without a receiver are passed over, so the value reaches only those receiving at the
  // time of the call.
  for (auto& v : FVideos)
    if (v->HasRecv()) v->SetRecvVolume(Value);
}

void TfrmRoomForm::SetRecVolume(Integer Value) {
  if (FLocalVideo) FLocalVideo->SetVolume(Value);
}

void TfrmRoomForm::SetPlayAudio(bool On) {
  for (auto& v : FVideos)
    if (v->HasRecv()) v->SetRecvAudioEnabled(On);
}

void TfrmRoomForm::SetSendAudio(bool Enabled) {
  // Keeps four places in step. Enabled false presses the button, clears the menu mark, turns the
  // camera's sound off and checks the switch of each slot held by the own user.
  SetPressed(FSkin->B_AudioIn, !Enabled);
  if (dm) dm->N_SendAudio_Enable.Checked = Enabled;
  if (FLocalVideo) FLocalVideo->SetAudioEnabled(Enabled);
  for (auto& v : FVideos)
    if (v->UserID() == FSession.UserID) v->SetAudioChecked(!Enabled);
}

void TfrmRoomForm::SetSendVideo(bool Enabled) {
  // The same as SetSendAudio for the picture, without a button of the skin. Slots are found by
  // user id rather than through FOwnSlot.
  if (dm) dm->N_SendVideo_Enable.Checked = Enabled;
  if (FLocalVideo) FLocalVideo->SetVideoEnabled(Enabled);
  for (auto& v : FVideos)
    if (v->UserID() == FSession.UserID) v->SetVideoChecked(!Enabled);
}

void TfrmRoomForm::PasteChatText() { FChat->PasteText(); }
