/*
 * Runs the room's chat input bar: it turns what the skin's editor, target box and check boxes hold
 * into chat requests, and opens the tool windows around them. The constructor ties the skin
 * objects to the click handlers, and Send puts a message through a chain of checks before it shows
 * the own line and hands the XML to the network object. DoPack brings the room's packets back in:
 * a user who left is taken out of the target box, and car packets refresh the car window once
 * CarClick has opened it. Skin objects are looked up at the time of use and may be null.
 */
#include "uRoom3VclChat.h"

#include <exception>
#include <functional>
#include <span>

#include "clock.h"
#include "dialogs.h"
#include "log.h"
#include "stdctls.h"
#include "text.h"
#include "uCommon.h"
#include "uDataMng.h"
#include "uDbConfig.h"
#include "uEmotionForm2.h"
#include "ufrmHornForm.h"
#include "uMessageMng2.h"
#include "uRoom3NetMng.h"
#include "uRoomFormSkinMng.h"
#include "uRoomGuard.h"
#include "uRoomOpeners.h"
#include "uRoomTables.h"
#include "uUserMng.h"
#include "ufrmRoomForm.h"
#include "vg_buttons.h"
#include "vg_objects.h"
#include "vg_richedit.h"
#include "vg_vclhosts.h"
#include "uRoomShared.h"

namespace {

// Sizes of the car packets the bar follows (the numbers: uRoomShared.h).
constexpr Integer kCarBoughtSize = 25;
constexpr Integer kCarSoldSize = 21;

// Flags of the current room record.
constexpr std::size_t kRoomNoPublicChat = 678;
// These are byte offsets into Session.CurRoom. RoomForbids takes a byte other than 0 there as
// "forbidden".
constexpr std::size_t kRoomNoPrivateChat = 679;
constexpr std::size_t kRoomNoFlowers = 680;
constexpr std::size_t kRoomNoHorn = 685;

// Who may use the noble broadcast.
constexpr Byte kNobleVip = 50;
constexpr Byte kNobleRole = 18;
// Two closed ranges, so 58 and 63 count while 59 to 62 do not. VipRoomMessageClick accepts this as
// one of three ways to qualify.
bool IsNobleType(Byte t) { return (t >= 53 && t <= 58) || (t >= 63 && t <= 68); }

// The name an anonymous user shows in chat lines.
constexpr const char16_t* kMysteryName = u"神秘人";

// The target box as the session's combo helpers see it.
class TTargetItems final : public TComboObjects {
 public:
  // Holds a plain reference, so the adapter must not outlive the box. DoPack makes one on the
  // stack for a single packet.
  explicit TTargetItems(plat::NativeComboBox& Box) : FBox(Box) {}
  int Count() const override { return FBox.Count(); }
  std::intptr_t Object(int Index) const override { return FBox.ItemId(Index); }
  int ItemIndex() const override { return FBox.ItemIndex(); }
  void SetItemIndex(int Index) override { FBox.SetItemIndex(Index); }
  void Delete(int Index) override { FBox.Delete(Index); }

 private:
  plat::NativeComboBox& FBox;
};

// A tool's work: what it throws is logged, never carried into the scene.
std::function<void(TvgObject*)> Action(const char* Name, std::function<void()> Work) {
  return roomguard::Action("chat bar", Name, std::move(Work));
}

// Lays the stored font over f: an empty name or a size of 0 or less keeps what f had, while colour
// and the three style flags are replaced in each case.
plat::RichFont FromXmlFont(const TXmlFont& x, plat::RichFont f) {
  if (!x.Name.empty()) f.Name = x.Name;
  if (x.Size > 0) f.Size = x.Size;
  // Keeps the low 24 bits: 0x80000008 becomes 0x000008.
  f.Color = static_cast<std::uint32_t>(x.Color) & 0xFFFFFF;
  f.Bold = (x.Style & fsBold) != 0;
  f.Italic = (x.Style & fsItalic) != 0;
  f.Underline = (x.Style & fsUnderline) != 0;
  return f;
}

TXmlFont ToXmlFont(const plat::RichFont& f) {
  TXmlFont x;
  x.Name = f.Name;
  x.Size = f.Size;
  x.Color = static_cast<TColor>(f.Color);
  // Packs the three flags into the bit set that FromXmlFont takes apart again, so a font survives
  // being stored and loaded.
  x.Style = static_cast<TFontStyles>((f.Bold ? fsBold : 0) | (f.Italic ? fsItalic : 0) | (f.Underline ? fsUnderline : 0));
  return x;
}

}  // namespace

TRoom3VclChat::TRoom3VclChat(plat::Form& Owner, IRoomInterface* Room, TRoomFormSkinMng* Skin, const TRoomTables& Tables)
    : TRoomSkinPart("TRoom3VclChat", Owner, Room, Skin, Tables) {
  BindEvents();
  // The horn editor: one window, made on the first use of the horn button.
  TRoomOpenerTable::Instance().Register(RoomOpeners::kHornEditor, [this](const TRoomOpenArgs&) {
    // Only a TfrmRoomForm can supply the network object and the emotion picker. With another kind
    // of owner the opener answers false and makes no editor.
    auto* room = dynamic_cast<TfrmRoomForm*>(&FOwner);
    if (!room) return false;
    // The emotion form is passed as a function, so it is fetched from the room when it is needed
    // and not when the editor is made.
    if (!FHornForm)
      FHornForm = std::make_unique<TfrmHornForm>(&FOwner, FTables, room->RoomNet(), [room] { return room->EmotionForm(); });
    FHornForm->ShowEditor();
    return true;
  });
  if (plat::NativeComboBox* box = TargetBox()) {
    // Id 0 means everybody. Send and FlowerClick test for exactly this value.
    box->Add(kEveryone, 0);
    box->SetItemIndex(0);
  }
}

// ---- The skin -------------------------------------------------------------------------

TvgVclRichEdit* TRoom3VclChat::Editor() const {
  auto* e = FSkin ? dynamic_cast<TvgRichEdit*>(FSkin->E_Chat_Content) : nullptr;
  return e ? e->Obj() : nullptr;
}

plat::NativeComboBox* TRoom3VclChat::TargetBox() const {
  auto* c = FSkin ? dynamic_cast<TvgCombobox4*>(FSkin->C_Chat_dUser2) : nullptr;
  return c ? c->Obj() : nullptr;
}

TvgCheckBox* TRoom3VclChat::SilentBox() const {
  return FSkin ? dynamic_cast<TvgCheckBox*>(FSkin->C_Chat_Silent) : nullptr;
}

TvgCheckBox* TRoom3VclChat::AutoRepBox() const {
  return FSkin ? dynamic_cast<TvgCheckBox*>(FSkin->C_Chat_AutoRep) : nullptr;
}

// Null when the owner is not the room window; callers test for it and then skip the sending.
TRoom3NetMng* TRoom3VclChat::Net() const {
  auto* room = dynamic_cast<TfrmRoomForm*>(&FOwner);
  return room ? &room->RoomNet() : nullptr;
}

TEmotionForm2* TRoom3VclChat::Picker() const {
  auto* room = dynamic_cast<TfrmRoomForm*>(&FOwner);
  return room ? room->EmotionForm() : nullptr;
}

void TRoom3VclChat::BindEvents() {
  if (!FSkin) return;
  TRoomFormSkinMng& s = *FSkin;
  if (TvgVclRichEdit* ed = Editor()) {
    // Enter sends; the key never reaches the editor.
    ed->Edit().OnKeyPress = [this](char16_t& Key) {
      if (Key != 13) return;
      Key = 0;
      // Run through Action so that an exception from Send is logged here just as it is for the
      // send button.
      Action("Enter", [this] { Send(); })(nullptr);
    };
  }
  // A button the skin lacks is passed over. The handlers capture this, so the bar must still exist
  // whenever a click arrives.
  const auto bind = [](TvgVisualObject* Obj, const char* Name, std::function<void()> Work) {
    if (Obj) Obj->OnClick = Action(Name, std::move(Work));
  };
  bind(s.B_Chat_Send, "B_Chat_Send", [this] { Send(); });
  bind(s.B_Chat_Sends, "B_Chat_Sends", [this] { SendsClick(); });
  bind(s.B_Chat_Font, "B_Chat_Font", [this] { FontClick(); });
  bind(s.B_Chat_Emotion, "B_Chat_Emotion", [this] { EmotionClick(); });
  bind(s.B_Chat_Flower, "B_Chat_Flower", [this] { FlowerClick(); });
  bind(s.B_Chat_Seal, "B_Chat_Seal", [this] { SealClick(); });
  bind(s.B_Chat_Horn, "B_Chat_Horn", [this] { HornClick(); });
  bind(s.B_Chat_Car, "B_Chat_Car", [this] { CarClick(); });
  bind(s.B_Chat_RoomMessage, "B_Chat_RoomMessage", [this] { RoomMessageClick(); });
  bind(s.B_Chat_VipRoomMessage, "B_Chat_VipRoomMessage", [this] { VipRoomMessageClick(); });
  bind(s.B_Chat_Set, "B_Chat_Set", [this] { SetClick(); });
  bind(s.C_Chat_AutoRep, "C_Chat_AutoRep", [this] { AutoRepClick(); });
}

TRoom3VclChat::~TRoom3VclChat() {
  // The registered function captures this; left in the table, a later Open would call into a
  // destroyed object.
  TRoomOpenerTable::Instance().Unregister(RoomOpeners::kHornEditor);
  // Destroyed in the body, while the bar's other members still exist.
  FHornForm.reset();
}

// ---- Entering a room --------------------------------------------------------------------

void TRoom3VclChat::Reset() {
  Note("Reset");
  // Drops the users SetTarget appended earlier, so that no message in the new room goes to a
  // target left over from the old one.
  if (plat::NativeComboBox* box = TargetBox()) {
    box->Clear();
    box->Add(kEveryone, 0);
    box->SetItemIndex(0);
  }
  if (TvgVclRichEdit* ed = Editor()) ed->Clear2();
}

void TRoom3VclChat::LoadFont() {
  Note("LoadFont");
  TvgVclRichEdit* ed = Editor();
  if (!ed) return;
  plat::RichFont f;
  ed->GetFont(f);
  // Tahoma doubles as the mark for "nothing chosen". It stays when no font or a nameless one is
  // stored, and the test below then puts in the default name, size and colour. A stored Tahoma is
  // treated the same way.
  f.Name = u"Tahoma";
  TCommon& c = FTables.Session;
  if (c.UserSetXml && XmlFunc.PathFind(*c.UserSetXml, u"\\Chat")) {
    TXmlFont stored;
    XmlFunc.PathGetAttAsFont(*c.UserSetXml, u"\\Chat", stored);
    f = FromXmlFont(stored, f);
  }
  // Nothing stored, or the old default: the chat font.
  if (f.Name == u"Tahoma") {
    // Bold, italic and underline are not reset here; they stay as the editor or the stored font
    // had them.
    f.Name = kDefaultFontName;
    f.Size = kDefaultFontSize;
    f.Color = 0;
  }
  // A size of 9 becomes 12, while 10 is kept.
  if (f.Size < 10) f.Size = kDefaultFontSize;
  ed->SetFont(f);
}

// ---- The target ---------------------------------------------------------------------------

Cardinal TRoom3VclChat::SelectedTarget() const {
  plat::NativeComboBox* box = TargetBox();
  if (!box) return 0;
  // The sign is tested before the cast: an id of -1 cast directly would become 4294967295 and pass
  // for a real user.
  const int id = box->ItemId(box->ItemIndex());
  return id < 0 ? 0 : static_cast<Cardinal>(id);
}

void TRoom3VclChat::SetTarget(Cardinal UserID) {
  Note("SetTarget " + std::to_string(UserID));
  // The own user cannot become the target; the selection stays as it was.
  if (UserID == FTables.Session.UserID) return;
  plat::NativeComboBox* box = TargetBox();
  if (!box) return;
  // Items carry their id as int, so the same conversion serves the search and the new item.
  // Comparing converted values also finds ids above 2147483647.
  const int id = static_cast<int>(UserID);
  for (int i = 0; i < box->Count(); ++i) {
    if (box->ItemId(i) == id) {
      box->SetItemIndex(i);
      return;
    }
  }
  box->Add(FTables.Users.GetNickName(UserID), id);
  box->SetItemIndex(box->Count() - 1);
}

// ---- The editor ---------------------------------------------------------------------------

void TRoom3VclChat::InsertText(const UnicodeString& Text) {
  if (TvgVclRichEdit* ed = Editor()) ed->Edit().InsertText(Text);
}

void TRoom3VclChat::PasteText() {
  if (TvgVclRichEdit* ed = Editor()) ed->Edit().PasteFromClipboard();
}

void TRoom3VclChat::FocusEditor() {
  auto* e = FSkin ? dynamic_cast<TvgRichEdit*>(FSkin->E_Chat_Content) : nullptr;
  if (e && e->Control()) e->Control()->SetFocus();
}

// ---- Sending --------------------------------------------------------------------------------

bool TRoom3VclChat::Whisper() const {
  const TvgCheckBox* c = SilentBox();
  return c && c->IsChecked();
}

bool TRoom3VclChat::RoomForbids(std::size_t Offset) const { return FTables.Session.CurRoom[Offset] != 0; }

bool TRoom3VclChat::OwnCanChat() const { return FTables.Users.CanChat(FTables.Session.UserID); }

// Prefix selects the placeholder family: 's' builds names like {sNickNameA} for the sender, 'd'
// names like {dNickNameA} for the target. An anonymous user gets blank pictures and one fixed word
// for both names, so nothing of the record reaches the line.
UnicodeString TRoom3VclChat::FillUser(UnicodeString Html, char16_t Prefix, Cardinal UserID) const {
  TMessageMng2& m = FTables.Messages;
  TRoomUserInfo r;
  // The result is not tested: Send has already made sure through HasUser that both users are in
  // the table.
  FTables.Users.GetUser(UserID, r);
  const UnicodeString p(1, Prefix);
  if (r.Mystery != 0) {
    for (const char16_t* pic : {u"UserTypePic}", u"MngPic}", u"UserSealPic}"})
      Html = ReplacePlaceholder(std::move(Html), u"{" + p + pic, u"");
    for (const char16_t* name : {u"NickNameA}", u"NickNameIDA}"})
      Html = ReplacePlaceholder(std::move(Html), u"{" + p + name, kMysteryName);
    return Html;
  }
  if (Prefix == u's') {
    Html = m.Replace_sUserTypePic(std::move(Html), r);
    Html = m.Replace_sMngPic(std::move(Html), r);
    Html = m.Replace_sUserSealPic(std::move(Html), r);
    Html = m.Replace_sNickNameA(std::move(Html), r);
    return m.Replace_sNickNameIDA(std::move(Html), r);
  }
  Html = m.Replace_dUserTypePic(std::move(Html), r);
  Html = m.Replace_dMngPic(std::move(Html), r);
  Html = m.Replace_dUserSealPic(std::move(Html), r);
  Html = m.Replace_dNickNameA(std::move(Html), r);
  return m.Replace_dNickNameIDA(std::move(Html), r);
}

// Each refusal returns before the editor is cleared and the tick is set, so the user keeps the
// text and a failed try does not prolong the waiting time.
void TRoom3VclChat::Send() {
  TvgVclRichEdit* ed = Editor();
  if (!ed || !FRoom) return;
  TCommon& c = FTables.Session;
  const bool whisper = Whisper();
  // The checks, in this order; the first that fails says why.
  if (whisper && !FTables.RoomCmds.CanDo(kRightWhisper)) {
    FRoom->AddHint(u"您没有说悄悄话的权限，请升级到更高级别");
    return;
  }
  if (c.IsGuest) {
    FRoom->AddHint(u"您是游客不能发言，请先注册");
    return;
  }
  const std::uint32_t now = plat::GetTickCount();
  // The unsigned difference stays right when the tick counter wraps: a last tick of 0xFFFFFF00 and
  // a present one of 0x00000100 give 512 ms, which is still too soon.
  if (static_cast<std::uint32_t>(now - FLastSendTick) < kSendIntervalMs) {
    FRoom->AddHint(u"您发言太快");
    return;
  }
  if (!OwnCanChat()) {
    FRoom->AddHint(u"您已被禁言");
    return;
  }
  // Each ban covers its own mode: a whisper passes the public ban here, and a public message
  // passes the private ban below.
  if (RoomForbids(kRoomNoPublicChat) && !whisper) {
    FRoom->AddHint(u"该房间禁止公聊");
    return;
  }
  if (RoomForbids(kRoomNoPrivateChat) && whisper) {
    FRoom->AddHint(u"该房间禁止私聊");
    return;
  }
  const Cardinal target = SelectedTarget();
  if (target == 0 && whisper) {
    // Whisper mode is switched off along with the hint, so pressing send again goes out as a
    // public message.
    if (TvgCheckBox* s = SilentBox()) s->SetIsChecked(false);
    FRoom->AddHint(u"你不能对大家说悄悄话");
    return;
  }
  if (FTables.Users.IsMystery(target) != 0) {
    FRoom->AddHint(u"对方在隐身状态，你不能给他发送消息");
    return;
  }
  const UnicodeString xml = ed->XmlStr();
  // An empty message is dropped without a hint.
  if (xml.empty()) return;
  if (xml.size() > kMaxChatXml) {
    FRoom->AddHint(u"消息太长");
    return;
  }
  // The own line in the private view.
  const UnicodeString html = XmlFunc.XmlToHtmlS(xml);
  // This covers target 0 too: a message to everybody is sent only if the user table has an entry
  // for id 0.
  if (!FTables.Users.HasUser(c.UserID) || !FTables.Users.HasUser(target)) return;
  TMessageMng2& m = FTables.Messages;
  UnicodeString line = m.GetMsg(whisper ? u"chat_private_to_user" : u"chat_public_to_user");
  line = FillUser(std::move(line), u's', c.UserID);
  line = FillUser(std::move(line), u'd', target);
  line = m.Replace_Time(std::move(line), plat::Now());
  // The message itself goes in last, so nothing in it is taken for a
  // placeholder.
  line = m.Replace_Content(std::move(line), html);
  // The own line is built from the local text and added at once, without waiting for an answer
  // from the server.
  FRoom->AddPrivateHtml(line);
  // The third argument is 1 for a public message and the fifth is 1 for a whisper, so exactly one
  // of them is set. The automatic reply in TRoom3VclView::DoChat passes 1 as the last argument,
  // where this passes 0.
  if (TRoom3NetMng* net = Net()) net->SendChat(target, xml, whisper ? 0 : 1, 0, whisper ? 1 : 0, 0);
  ed->Clear2();
  FocusEditor();
  FLastSendTick = plat::GetTickCount();
}

// ---- Room packets ---------------------------------------------------------------------------

void TRoom3VclChat::DoPack(Cardinal Cmd, const Byte* Data, Integer Len) {
  TRoomPartLog::DoPack(Cmd, Data, Len);
  // Has to precede the span: a negative length cast to size_t would describe a huge buffer.
  if (!Data || Len < 0) return;
  const std::span<const Byte> p(Data, static_cast<std::size_t>(Len));
  switch (Cmd) {
    case kCmdUserLeft: {
      if (Len != kUserLeftSize) return;
      plat::NativeComboBox* box = TargetBox();
      if (!box) return;
      TTargetItems items(*box);
      // The selected id is remembered before the deletion, because removing an item shifts the
      // ones behind it. With index 3 selected and the user at index 2 leaving, the same target
      // sits at index 2 afterwards and is found again by its id.
      const Integer kept = TCommon::ComboGetObject(items);
      TCommon::ComboDelObject(items, static_cast<Integer>(dbconfig::GetU32(p, 12)));
      TCommon::ComboSelectObject(items, kept, 0);
      return;
    }
    case kCmdCarBought: {
      // Car packets matter only after CarClick has opened the car window; until then they are
      // ignored here.
      if (Len != kCarBoughtSize || !FCarOpened) return;
      TRoomUserInfo r;
      if (!FTables.Users.GetUser(dbconfig::GetU32(p, 12), r)) return;
      // Result 0 is a successful purchase. The user record is a copy, so the new date and term
      // must be written back with SetUserInfo. The car window is refreshed for a failed purchase
      // as well.
      if (p[16] == 0) {
        r.CarDate = plat::Now();
        r.CarDays = kCarDays;
        FTables.Users.SetUserInfo(r);
      }
      Note("RefreshCar");
      TRoomOpenerTable::Instance().Open(RoomOpeners::kCarRefresh);
      return;
    }
    case kCmdCarSold:
      if (Len == kCarSoldSize && FCarOpened) {
        Note("RefreshCar");
        TRoomOpenerTable::Instance().Open(RoomOpeners::kCarRefresh);
      }
      return;
    case kCmdLoginAnswer:
    default:
      return;
  }
}

// ---- Tools ------------------------------------------------------------------------------------

void TRoom3VclChat::ButtonScreenPoint(TvgVisualObject* Button, int Dx, int Dy, int& X, int& Y) const {
  // Set first, so a missing button or skin leaves the point at 0, 0 and not undefined.
  X = Y = 0;
  if (!Button || !FSkin) return;
  // The offset is added in the button's own coordinates, then carried to the scene and from there
  // to the screen. The casts below drop the fraction.
  const TvgPoint at = FSkin->LocalToScreen(
      Button->LocalToAbsolute({static_cast<Single>(Dx), static_cast<Single>(Dy)}));
  X = static_cast<int>(at.X);
  Y = static_cast<int>(at.Y);
}

void TRoom3VclChat::FontClick() {
  TvgVclRichEdit* ed = Editor();
  if (!ed) return;
  plat::RichFont f;
  ed->GetFont(f);
  const bool ok = plat::Dialogs().ShowFont(f);
  if (!ok) return;
  ed->ApplyFontDialog(true, f);
  plat::RichFont now;
  // Read back after applying, so the settings store the font the editor really has, under the same
  // path LoadFont reads.
  ed->GetFont(now);
  TCommon& c = FTables.Session;
  if (c.UserSetXml) XmlFunc.PathSetAttAsFont(*c.UserSetXml, u"\\Chat", ToXmlFont(now));
}

void TRoom3VclChat::EmotionClick() {
  TEmotionForm2* picker = Picker();
  TvgVclRichEdit* ed = Editor();
  if (!picker || !ed || !FSkin) return;
  int x = 0, y = 0;
  // Centres the picker on the button's left edge and keeps its lower edge 10 above the button: a
  // picker of 200 by 150 gets the offset -100, -160.
  ButtonScreenPoint(FSkin->B_Chat_Emotion, -picker->Width() / 2, -picker->Height() - kPickerGapY, x, y);
  picker->SetBounds(x, y, picker->Width(), picker->Height());
  // The chosen picture goes into this bar's editor.
  picker->SetOnSelEmotion([this](TEmotionForm2*, Integer, const UnicodeString& FileName) {
    // The horn editor draws on the same picker, so the handler is set again at each opening. The
    // editor is looked up when a picture is chosen, not captured.
    if (TvgVclRichEdit* e = Editor()) e->InsertEmotion(FileName);
  });
  FocusEditor();
  picker->Show();
}

void TRoom3VclChat::FlowerClick() {
  const Cardinal target = SelectedTarget();
  if (target == 0) {
    FRoom->AddHint(u"不允许对所有人刷彩条");
    return;
  }
  // The same wrap-proof subtraction as in Send, with 6000 ms.
  if (static_cast<std::uint32_t>(plat::GetTickCount() - FLastFlowerTick) < kFlowerIntervalMs) {
    FRoom->AddHint(u"献花太快，请稍侯");
    return;
  }
  if (RoomForbids(kRoomNoFlowers)) {
    FRoom->AddHint(u"该房间禁止献花");
    return;
  }
  if (!OwnCanChat()) {
    FRoom->AddHint(u"您已被禁言");
    return;
  }
  // The target is left in the session as well as in the opener's arguments, and must be set before
  // the menu opens.
  FTables.Session.FlowerToUserID = target;
  // The waiting time starts when the menu is opened, whether or not a flower is then chosen.
  FLastFlowerTick = plat::GetTickCount();
  TRoomOpenArgs a;
  a.UserID = static_cast<Integer>(target);
  ButtonScreenPoint(FSkin ? FSkin->B_Chat_Flower : nullptr, 0, 0, a.X, a.Y);
  TRoomOpenerTable::Instance().Open(RoomOpeners::kPopFlower, a);
}

void TRoom3VclChat::SealClick() {
  TCommon& c = FTables.Session;
  if (c.UserID == 0) return;
  FocusEditor();
  // The seal goes to the user selected in the room, not to the one in the target box.
  const Cardinal target = c.SelUserID;
  if (target == 0) {
    FRoom->AddHint(u"请选择您想盖的用户！");
    return;
  }
  if (FTables.Users.IsMystery(target) != 0) {
    FRoom->AddHint(u"不能对隐身用户使用印章！");
    return;
  }
  TRoomOpenArgs a;
  a.UserID = static_cast<Integer>(target);
  TRoomOpenerTable::Instance().Open(RoomOpeners::kSealForm, a);
}

void TRoom3VclChat::HornClick() {
  // Super managers may use the horn even where the room forbids it.
  if (RoomForbids(kRoomNoHorn) && !FTables.Users.IsSuperMng(FTables.Session.UserID)) {
    FRoom->AddHint(u"该房间禁止发送小喇叭");
    return;
  }
  TRoomOpenerTable::Instance().Open(RoomOpeners::kHornEditor);
}

void TRoom3VclChat::CarClick() {
  FocusEditor();
  TRoomOpenArgs a;
  a.UserID = static_cast<Integer>(FTables.Session.UserID);
  // Set only if the opener succeeds and not cleared afterwards; from then on DoPack acts on car
  // packets.
  if (TRoomOpenerTable::Instance().Open(RoomOpeners::kCarForm, a)) FCarOpened = true;
}

void TRoom3VclChat::RoomMessageClick() { TRoomOpenerTable::Instance().Open(RoomOpeners::kRoomMessage); }

void TRoom3VclChat::VipRoomMessageClick() {
  TCommon& c = FTables.Session;
  TRoomUserInfo me;
  if (!FTables.Users.GetUser(c.UserID, me)) return;
  // One of the three is enough: the VIP level, the room role or the user type.
  if (!(me.VipType >= kNobleVip || me.RoomRole >= kNobleRole || IsNobleType(me.UserType))) {
    FRoom->AddHint(u"您不是贵族!不能使用贵族喇叭!请升级您的身份!");
    return;
  }
  UnicodeString text;
  if (!c.InputMemo(u"贵族广播", u"内容(可使用Html代码)", text)) return;
  // The room server takes at most 800 code-page bytes; a longer text is
  // refused here with the length hint instead of being dropped unsent.
  const AnsiString bytes = plat::ToAnsi(text);
  // Both limits are needed: 500 Chinese characters are well below 1200, but take 1000 bytes in a
  // double-byte code page and are refused.
  if (text.size() > kMaxBroadcastChars || bytes.size() > kMaxBroadcastBytes) {
    FRoom->AddHint(u"信息过长发送失败！最多可以输入1200个字符");
    return;
  }
  if (TRoom3NetMng* net = Net()) net->SendRoomBroadcast(bytes);
}

void TRoom3VclChat::SendsClick() {
  TRoomOpenArgs a;
  ButtonScreenPoint(FSkin ? FSkin->B_Chat_Sends : nullptr, kFastReplyMenuX, 0, a.X, a.Y);
  TRoomOpenerTable::Instance().Open(RoomOpeners::kPopFastReply, a);
}

void TRoom3VclChat::SetClick() {
  TRoomOpenArgs a;
  ButtonScreenPoint(FSkin ? FSkin->B_Chat_Set : nullptr, 0, 0, a.X, a.Y);
  TRoomOpenerTable::Instance().Open(RoomOpeners::kPopUserSet, a);
}

void TRoom3VclChat::AutoRepClick() {
  TvgCheckBox* box = AutoRepBox();
  if (!box || !FRoom) return;
  TCommon& c = FTables.Session;
  // The state is read as it stands after the click, so an unchecked box means the user has just
  // switched the reply off.
  if (!box->IsChecked()) {
    c.AutoReplyEnabled = false;
    FRoom->AddHint(u"停用自动回复");
    return;
  }
  // The reply is switched on only when the editor's opener answers true.
  if (TRoomOpenerTable::Instance().Open(RoomOpeners::kAutoReplyEditor)) {
    c.AutoReplyEnabled = true;
    FRoom->AddHint(u"启用自动回复");
    return;
  }
  // Takes the user's tick back, so the box does not show a reply that is off.
  box->SetIsChecked(false);
  c.AutoReplyEnabled = false;
  FRoom->AddHint(u"停用自动回复");
}
