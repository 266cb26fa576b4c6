/*
 * Wires the skin's game and tool buttons to their actions and opens the windows behind them. The
 * constructor binds whichever buttons the skin has, and Init registers two openers through which
 * other room code can show a challenge or a result. A click starts an outside game, opens a child
 * window, or sends a request through the room window's network client. Child windows are made on
 * first use and then kept, and the dig and egg windows see packets only from then on. Balances and
 * seals are read from the shared user table at the moment of the click.
 */
#include "uRoom3VclApp.h"

#include <cfenv>
#include <cmath>
#include <string>

#include "log.h"
#include "text.h"
#include "uCommon.h"
#include "uGameLauncher.h"
#include "uQuillet_Intf.h"
#include "uRoom3NetMng.h"
#include "uRoomFormSkinMng.h"
#include "uRoomOpeners.h"
#include "uRoomTables.h"
#include "uUserMng.h"
#include "ufrmAcceptGuessForm.h"
#include "ufrmGiftHintForm.h"
#include "ufrmGoldEggForm.h"
#include "ufrmGuessWinForm.h"
#include "ufrmHall.h"
#include "ufrmRoomForm.h"
#include "ufrmStartGuessForm.h"
#include "ufrmWbForm.h"
#include "vg_visual.h"
#include "window.h"

namespace {

// One outside game: the skin button that starts it, the program looked for locally, and the values
// for the link used when that program is not found.
struct TGameButton {
  const char* Name;
  const char16_t* Exe;
  Integer ID, Type;
  const char* Params;
  Integer Port, LinkPort;
};

// In each row Port is 40000 plus ID, for example 4014 gives 44014. Type can differ from ID, as in
// the first row.
constexpr TGameButton kGameButtons[] = {
    {"B_App_Car", u"pelu.exe", 4014, 4008, "wex", 44014, 8014},
    {"B_App_Tarnel", u"Tarnel_Client.exe", 4004, 4004, "rallomo", 44004, 8014},
    {"B_App_Vokta", u"vokta.exe", 4009, 4009, "vokta", 44009, 8014},
    {"B_App_NN", u"Hornfray.exe", 4015, 4015, "vokta", 44015, 8014},
    {"B_App_Sumbo", u"rolfe.exe", 4014, 4014, "rolfe", 44014, 8009},
};

}  // namespace

TRoom3VclApp::TRoom3VclApp(plat::Form& Owner, IRoomInterface* Room, TRoomFormSkinMng* Skin, const TRoomTables& Tables)
    : TRoomSkinPart("TRoom3VclApp", Owner, Room, Skin, Tables) {
  // Supplies the dice roll's fraction, at least 0 and below 1.
  Random = [this] { return std::uniform_real_distribution<double>(0.0, 1.0)(FRandom); };
  for (const TGameButton& g : kGameButtons)
    if (TvgVisualObject* b = Button(g.Name))
      b->OnClick = [this, g](TvgObject*) { GameClick(g.Exe, g.ID, g.Type, g.Params, g.Port, g.LinkPort); };
  if (TvgVisualObject* b = Button("B_App_Dice")) b->OnClick = [this](TvgObject*) { B_App_DiceClick(); };
  if (TvgVisualObject* b = Button("B_App_Guess")) b->OnClick = [this](TvgObject*) { B_App_GuessClick(); };
  if (TvgVisualObject* b = Button("B_App_WB")) b->OnClick = [this](TvgObject*) { B_App_WBClick(); };
  if (TvgVisualObject* b = Button("B_App_Egg")) b->OnClick = [this](TvgObject*) { B_App_EggClick(); };
  if (TvgVisualObject* b = Button("B_App_UserCenter")) b->OnClick = [this](TvgObject*) { B_App_UserCenterClick(); };
  if (TvgVisualObject* b = Button("B_App_Score2Money")) b->OnClick = [this](TvgObject*) { B_App_Score2MoneyClick(); };
  if (TvgVisualObject* b = Button("B_App_Eraser")) {
    b->OnClick = [this](TvgObject*) { B_App_EraserClick(); };
    b->OnMouseEnter = [this](TvgObject*) { B_App_EraserEnter(); };
    b->OnMouseLeave = [this](TvgObject*) { B_App_EraserLeave(); };
  }
}

TRoom3VclApp::~TRoom3VclApp() {
  // The opener table is a shared instance and its entries capture this object, so they must go
  // before the object does.
  TRoomOpenerTable::Instance().Unregister(RoomOpeners::kShowGuess);
  TRoomOpenerTable::Instance().Unregister(RoomOpeners::kShowResult);
}

void TRoom3VclApp::Init() {
  Note("Init");
  // The chat view's challenge link and result broadcasts open these.
  TRoomOpenerTable::Instance().Register(RoomOpeners::kShowGuess, [this](const TRoomOpenArgs& a) {
    // The amount is set before the window is placed at the caller's position; later challenges
    // reuse the same window.
    if (!FAcceptGuess) FAcceptGuess = std::make_unique<TfrmAcceptGuessForm>(&FOwner, FTables);
    FAcceptGuess->ShowGuess(a.Amount);
    FAcceptGuess->ShowAt(a.X, a.Y);
    return true;
  });
  TRoomOpenerTable::Instance().Register(RoomOpeners::kShowResult, [this](const TRoomOpenArgs& a) {
    GuessWin().ShowResult(a.Won, a.Amount);
    GuessWin().ShowPart();
    return true;
  });
}

void TRoom3VclApp::DoPack(Cardinal Cmd, const Byte* Data, Integer Len) {
  TRoomPartLog::DoPack(Cmd, Data, Len);
  // A packet that arrives before the first click on the matching button does not reach that
  // window, because it does not exist yet.
  if (FWb) FWb->DoPack(Cmd, Data, Len);
  if (FEgg) FEgg->DoPack(Cmd, Data, Len);
}

TfrmGuessWinForm& TRoom3VclApp::GuessWin() {
  if (!FGuessWin) FGuessWin = std::make_unique<TfrmGuessWinForm>(&FOwner);
  return *FGuessWin;
}

void TRoom3VclApp::B_App_GuessClick() {
  if (!FStartGuess) FStartGuess = std::make_unique<TfrmStartGuessForm>(&FOwner, FRoom, FTables);
  TfrmStartGuessForm& w = *FStartGuess;
  // Centred on the button, its bottom 10 pixels above the button.
  if (TvgVisualObject* b = Button("B_App_Guess")) {
    // The offset is in the button's own coordinates, then converted to the skin's and to the
    // screen's. A window 200 high gets y = -210, which leaves the 10 pixel gap. Without the button
    // the window keeps its earlier position.
    const TvgPoint at = FSkin->LocalToScreen(
        b->LocalToAbsolute({static_cast<Single>(-(w.Width() / 2)), static_cast<Single>(-w.Height() - 10)}));
    w.SetBounds(static_cast<int>(at.X), static_cast<int>(at.Y), w.Width(), w.Height());
  }
  if (FSkin->E_Chat_Content) FSkin->E_Chat_Content->SetFocus();
  w.ShowPart();
}

TvgVisualObject* TRoom3VclApp::Button(const char* Name) { return FSkin ? FSkin->FindObj(Name, false) : nullptr; }

double TRoom3VclApp::OwnMoney() const { return FTables.Users.GetUserMoney(FTables.Session.UserID); }

// Turns a fraction into the dice value sent to the server: scaled by 216, rounded, plus 1. For
// 0.1875 the product 40.5 rounds to 40 and gives 41; for 0.3125 the product 67.5 rounds to 68 and
// gives 69.
Cardinal TRoom3VclApp::DiceValue(double R) {
  // The default rounding mode rounds halves to even.
  const int old = std::fegetround();
  std::fesetround(FE_TONEAREST);
  const double v = std::nearbyint(R * 216);
  // The rounding mode belongs to the whole thread, so the caller's mode is put back.
  std::fesetround(old);
  return static_cast<Cardinal>(v) + 1;
}

// A game found under the program folder is started directly and the hall is not involved.
// Otherwise the hall gets a link ending, for the first table row, in
// ID=4014&type=4008&Params=wex&Port=44014.
void TRoom3VclApp::GameClick(const char16_t* Exe, Integer ID, Integer Type, const char* Params, Integer Port,
                             Integer LinkPort) {
  TCommon& c = FTables.Session;
  if (const auto path = gamelaunch::FindGame(c.AppPath, Exe)) {
    gamelaunch::StartGame(*path, gamelaunch::OrdinaryCommandLine(c), c.AppPath);
    return;
  }
  // The launcher reads only the type; the rest is the form the pages use.
  const std::string link = "http://127.0.0.1:" + std::to_string(LinkPort) + "/ID=" + std::to_string(ID) +
                           "&type=" + std::to_string(Type) + "&Params=" + Params + "&Port=" + std::to_string(Port);
  if (!frmHall) return;
  frmHall->RunGame(plat::FromUtf8(link));
  if (frmHall->Minimized()) frmHall->Show();
  frmHall->Show();
}

void TRoom3VclApp::B_App_DiceClick() {
  // The balance must exceed the minimum; a balance equal to it gets the hint. The dig game below
  // accepts equality.
  if (OwnMoney() > kDiceMinMoney) {
    auto* room = dynamic_cast<TfrmRoomForm*>(&FOwner);
    if (room) room->RoomNet().SendDice(DiceValue(Random()), kDiceStake);
  } else if (FRoom) {
    FRoom->AddHint(u"虚拟币不足，请充值");
  }
}

void TRoom3VclApp::B_App_WBClick() {
  if (OwnMoney() >= kDigMinMoney) {
    Note("ShowWb");
    if (!FWb) FWb = std::make_unique<TfrmWbForm>(&FOwner, FRoom, FTables);
    FWb->ShowPart();
    // Runs on every click, so a kept window starts afresh each time it is opened.
    FWb->Reset();
  } else if (FRoom) {
    FRoom->AddHint(u"虚拟币不足，请充值...");
  }
}

void TRoom3VclApp::B_App_EggClick() {
  TRoomUserInfo me;
  // Without the own user's record there is no balance to hand to the egg window, so the click does
  // nothing.
  if (!FTables.Users.FindUser(FTables.Session.UserID, me)) return;
  if (!FEgg) FEgg = std::make_unique<TfrmGoldEggForm>(&FOwner, FRoom, FTables);
  FEgg->Init(OwnMoney());
  FEgg->ShowPart();
}

void TRoom3VclApp::B_App_EraserClick() {
  TCommon& c = FTables.Session;
  if (c.SelUserID == 0) {
    if (FRoom) FRoom->AddHint(u"请选择您想擦除的用户!");
    return;
  }
  TRoomUserInfo target;
  // The selected id may have no record in the user table, for instance after that user left; the
  // click then ends without a hint.
  if (!FTables.Users.FindUser(c.SelUserID, target)) return;
  if (target.SealID == 0) {
    if (FRoom) FRoom->AddHint(u"用户身上没有印章不能擦除!");
    return;
  }
  // Both ids are stored before the request goes out, so they are already set when an answer
  // arrives.
  FEraseFrom = c.UserID;
  FEraseTarget = c.SelUserID;
  auto* room = dynamic_cast<TfrmRoomForm*>(&FOwner);
  if (room) room->RoomNet().SendClearSeal(FEraseFrom, FEraseTarget);
}

void TRoom3VclApp::B_App_UserCenterClick() {
  TCommon& c = FTables.Session;
  UnicodeString q = u"?uid=" + plat::FromUtf8(std::to_string(c.UserID)) + u"&pas=" + v4Func.Md5(c.UserPass) +
                    u"&ctype=center";
  v4Func.ShellExecute(c.CurLine.UserCenterUrl + q);
}

void TRoom3VclApp::B_App_Score2MoneyClick() {
  if (auto* room = dynamic_cast<TfrmRoomForm*>(&FOwner)) room->B_Score2MoneyClick();
}

void TRoom3VclApp::B_App_EraserEnter() {
  auto* room = dynamic_cast<TfrmRoomForm*>(&FOwner);
  // The hint window is null until the first room entry, so hovering before that shows nothing.
  TfrmGiftHintForm* hint = room ? room->GiftHintForm() : nullptr;
  if (!hint) return;
  hint->ShowItem(TfrmGiftHintForm::kEraserID);
  hint->ShowBesidePointer();
}

void TRoom3VclApp::B_App_EraserLeave() {
  auto* room = dynamic_cast<TfrmRoomForm*>(&FOwner);
  if (TfrmGiftHintForm* hint = room ? room->GiftHintForm() : nullptr) hint->SetVisible(false);
}
