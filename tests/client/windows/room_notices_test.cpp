// The room's message windows in the room window the hall makes, headless on
// the manual loop and the virtual clock, against the scripted room server
// (tests/peers/room_server.py on 127.0.0.221-229): the quick-reply list,
// the automatic-reply editor, the announcement editor, the notice strip,
// and the timed broadcasts in both generations (the scene list the
// server's 35007 opens, the layout list of the advanced settings), with
// the block the peer checks field by field.
#include <filesystem>
#include <functional>
#include <optional>

#include "loop.h"
#include "room_fixture.h"
#include "uCommon.h"
#include "uDm.h"
#include "uEmotionForm2.h"
#include "uRoomMessageForm2.h"
#include "uRoomNoticeWindows.h"
#include "uRoomOpeners.h"
#include "uRoomSessionPacks.h"
#include "uRoomSetWindows.h"
#include "uRoomTimerMessageForm.h"
#include "uTimerMessages.h"
#include "ufrmAutoReplyForm.h"
#include "ufrmFastReplyForm.h"
#include "ufrmRoomMessageForm.h"
#include "ufrmRoomMessageForm2.h"
#include "ufrmRoomTimerMessageForm.h"
#include "vg_listbox.h"
#include "vg_resmanager.h"
#include "vg_richedit.h"
#include "uv4XmlFunc.h"

using namespace roomfix;

namespace {

std::string Repeat(const std::string& s, std::size_t n) {
  std::string r;
  for (std::size_t i = 0; i < n; ++i) r += s;
  return r;
}

// A timed broadcasts answer (35007, 1476 bytes) built from the wire table:
// count at 12, entries of 292 bytes from 16 (title string[20] at 4, text
// string[255] at 25, interval i32 at 284).
struct TEntry {
  std::string Title;  // code-page bytes
  std::string Text;
  std::int32_t Interval;
};
std::vector<Byte> TimerAnswer(Cardinal count, const std::vector<TEntry>& entries) {
  std::vector<Byte> p = Packet(35007, 1476);
  PutU32(p, 12, count);
  for (std::size_t i = 0; i < entries.size() && i < 5; ++i) {
    const std::size_t at = 16 + 292 * i;
    p[at + 4] = static_cast<Byte>(entries[i].Title.size());
    std::copy(entries[i].Title.begin(), entries[i].Title.end(), p.begin() + static_cast<long>(at + 5));
    p[at + 25] = static_cast<Byte>(entries[i].Text.size());
    std::copy(entries[i].Text.begin(), entries[i].Text.end(), p.begin() + static_cast<long>(at + 26));
    PutU32(p, at + 284, static_cast<Cardinal>(entries[i].Interval));
  }
  return p;
}

class RoomNoticesTest : public RoomTest {
 protected:
  void TearDown() override {
    TRoomOpenerTable::Instance().Clear();
    peer.reset();
    dialogs().Reset();
    if (savedAppPath) v4Func.AppPath = *savedAppPath;
    RoomTest::TearDown();
  }

  static plat::HeadlessDialogs& dialogs() { return plat::HeadlessDialogBackend(); }

  // The room entered on 127.0.0.<host>; with Announce the own group (2)
  // holds room right 12.
  void EnterNoticeRoom(int host, bool Announce = true) {
    Open();
    const std::span<Byte> img(Common->DbConfig);
    dbconfig::PutU32(img, dbconfig::kRoomRights.Offset, 1);
    img[dbconfig::kRoomRights.Offset + 4] = 2;
    img[dbconfig::kRoomRights.Offset + 5] = 12;
    img[dbconfig::kRoomRights.Offset + 6] = Announce ? 1 : 0;
    OpenSkinArchive();
    peer = RoomServer(host);
    EnterAndSettle(*peer, host);
    Room().InitParts();
    dialogs().Reset();
    // An emoticon's picture in the program folder.
    const std::filesystem::path gif = std::filesystem::path(Common->AppPath) / "Emotion" / "1001.gif";
    if (!std::filesystem::exists(gif)) {
      std::filesystem::create_directories(gif.parent_path());
      std::filesystem::copy_file(std::filesystem::path(Common->AppPath) / "icon" / "u_2.gif", gif);
    }
  }
  // The layouts' archive of the program folder, as the main frame opens it.
  void OpenSkinArchive() {
    savedAppPath = v4Func.AppPath;
    v4Func.AppPath = plat::FromUtf8(Common->AppPath);
    vgResManager().InitZipSkin(u"skin\\ui\\ui.zip");
  }
  UnicodeString EmotionFile() const { return plat::FromUtf8(Common->AppPath) + u"Emotion\\1001.gif"; }

  // Runs Act once the modal loop of the window T runs.
  template <class T>
  static void WhenShown(std::function<void(T&)> Act) {
    plat::GuiLoop().Post([Act] {
      auto* f = dynamic_cast<T*>(plat::Form::ActiveForm());
      ASSERT_NE(f, nullptr) << "no window of that class is active";
      Act(*f);
    });
  }
  static void Click(TvgVisualObject* o) {
    ASSERT_NE(o, nullptr);
    ASSERT_TRUE(o->OnClick);
    o->OnClick(o);
  }
  std::vector<std::string> Boxes() {
    std::vector<std::string> r;
    for (const auto& m : dialogs().Messages()) r.push_back(Text(m.Text));
    return r;
  }
  static std::vector<std::string> ListTexts(TvgListBox& l) {
    std::vector<std::string> r;
    for (int i = 0; i < l.Count(); ++i) {
      UnicodeString t;
      l.GetItemText(i, t);
      r.push_back(Text(t));
    }
    return r;
  }
  // The n-th report of cmd (from 1), waited for.
  std::string Report(unsigned cmd, std::size_t n) {
    EXPECT_TRUE(peer->WaitReceived(cmd, n, 10000, [] { manualpump::PumpFor(10); })) << cmd;
    const auto r = peer->Received(cmd);
    return r.size() >= n ? r[n - 1] : std::string();
  }
  static bool Clean(const std::string& report) { return report.find("\"errors\": []") != std::string::npos; }
  TRoomSessionPacks& Packs() { return Room().SessionPacks(); }

  std::unique_ptr<TNetPeer> peer;
  std::optional<UnicodeString> savedAppPath;
};

// ---- Quick replies ---------------------------------------------------------------------------

TEST_F(RoomNoticesTest, TwentyFiveQuickRepliesAreCutToTwentyAndNineteenOutliveARestart) {
  EnterNoticeRoom(221);
  for (int i = 0; i < TCommon::kFastReplyCount; ++i)
    Common->FastReply[static_cast<std::size_t>(i)] = plat::FromUtf8("回复" + std::to_string(i));
  for (int i = 0; i < 5; ++i) dialogs().QueueOk(plat::FromUtf8("新" + std::to_string(i)));
  WhenShown<TfrmFastReplyForm>([](TfrmFastReplyForm& f) {
    TvgListBox& list = *f.Skin().List_Message;
    EXPECT_EQ(list.Count(), 20);
    for (int i = 0; i < 5; ++i) Click(f.Skin().B_Add);
    EXPECT_EQ(list.Count(), 25) << "the list itself has no limit";
    Click(f.Skin().B_OK);
  });
  // Through the room menus' hook, as their "edit" item opens it.
  ASSERT_TRUE(DmWindows().EditFastReply);
  EXPECT_TRUE(DmWindows().EditFastReply());
  ASSERT_EQ(dialogs().Requests().size(), 5u);
  EXPECT_EQ(Text(dialogs().Requests()[0].Caption), "快捷回复");
  EXPECT_EQ(Text(dialogs().Requests()[0].Prompt), "内容：");
  EXPECT_EQ(Text(dialogs().Requests()[0].Text), "我的快捷回复");
  EXPECT_EQ(Text(Common->FastReply[19]), "回复19") << "the five new ones are past the twentieth";
  // A restart: the settings written and read again.
  Common->SaveFastReply();
  Common->FastReply = {};
  Common->LoadFastReply();
  EXPECT_EQ(Text(Common->FastReply[18]), "回复18");
  EXPECT_TRUE(Common->FastReply[19].empty()) << "the settings keep nineteen";
}

TEST_F(RoomNoticesTest, ABlankQuickReplyAddsOrChangesNothingAndCloseKeepsTheReplies) {
  EnterNoticeRoom(222);
  Common->FastReply = {};
  for (int i = 0; i < 8; ++i) Common->FastReply[static_cast<std::size_t>(i)] = plat::FromUtf8("句" + std::to_string(i));
  Common->FastReply[3].clear();  // the list ends here
  const auto before = Common->FastReply;
  {
    TfrmFastReplyForm f(nullptr, *Common);
    TvgListBox& list = *f.Skin().List_Message;
    EXPECT_EQ(ListTexts(list), (std::vector<std::string>{"句0", "句1", "句2"}));
    dialogs().QueueOk(u"   ");  // blank: added as nothing
    Click(f.Skin().B_Add);
    list.SetItemIndex(1);
    dialogs().QueueOk(u"");  // blank: the reply stays
    Click(f.Skin().B_Edit);
    dialogs().QueueCancel();
    Click(f.Skin().B_Edit);
    dialogs().QueueOk(u"改过");
    Click(f.Skin().B_Edit);
    list.SetItemIndex(-1);
    dialogs().QueueOk(u"没选中");  // Edit without a selection adds
    Click(f.Skin().B_Edit);
    list.SetItemIndex(0);
    Click(f.Skin().B_Del);
    EXPECT_EQ(ListTexts(list), (std::vector<std::string>{"改过", "句2", "没选中"}));
    EXPECT_EQ(Text(dialogs().Requests()[2].Text), "句1") << "Edit starts with the selected text";
    Click(f.Skin().B_Close);
  }
  EXPECT_EQ(Common->FastReply, before) << "Close keeps the replies as they were";
  TfrmFastReplyForm f(nullptr, *Common);
  f.Skin().List_Message->SetItemIndex(0);
  Click(f.Skin().B_Del);
  Click(f.Skin().B_OK);
  EXPECT_EQ(Text(Common->FastReply[0]), "句1");
  EXPECT_EQ(Text(Common->FastReply[1]), "句2");
  EXPECT_TRUE(Common->FastReply[2].empty());
  EXPECT_TRUE(Common->FastReply[4].empty()) << "OK empties every entry first";
}

// ---- The automatic reply --------------------------------------------------------------------

TEST_F(RoomNoticesTest, TheAutomaticReplyStopsTypingAtOneHundredButTakesEmoticonsAndBackspace) {
  EnterNoticeRoom(223);
  Common->AutoReplyStr.clear();
  const UnicodeString file = EmotionFile();
  WhenShown<TfrmAutoReplyForm>([file](TfrmAutoReplyForm& f) {
    TvgVclRichEdit& ed = f.Editor();
    plat::RichEdit& e = ed.Edit();
    e.InsertText(plat::FromUtf8(Repeat("字", 98)));
    EXPECT_EQ(Text(f.Skin().L_Num->Text()), "2");
    Click(f.Skin().B_Emotion);
    TEmotionForm2* picker = dynamic_cast<TfrmRoomForm*>(f.OwnerForm())->EmotionForm();
    ASSERT_TRUE(picker->Visible());
    // Half its width left of the button (14, 234 in the skin), its bottom
    // 10 pixels above the button's top.
    EXPECT_EQ(picker->Left(), f.Left() + 14 - picker->Width() / 2);
    EXPECT_EQ(picker->Top() + picker->Height(), f.Top() + 234 - 10);
    picker->OnSelEmotion()(picker, 1001, file);
    EXPECT_EQ(ed.WordLength(), 100);
    EXPECT_EQ(Text(f.Skin().L_Num->Text()), "0");
    e.Key('X', u'x');
    e.Key(13, 13);
    EXPECT_EQ(ed.WordLength(), 100) << "typing is swallowed at 100";
    e.Key(8, 8);
    EXPECT_EQ(ed.WordLength(), 98) << "Backspace still works";
    e.Key(13, 13);
    EXPECT_EQ(ed.WordLength(), 98) << "plain Enter makes no line break";
    e.Key('Y', u'y');
    EXPECT_EQ(ed.WordLength(), 99);
    picker->OnSelEmotion()(picker, 1001, file);
    picker->OnSelEmotion()(picker, 1001, file);
    EXPECT_EQ(ed.WordLength(), 103) << "emoticons still go in";
    EXPECT_EQ(Text(f.Skin().L_Num->Text()), "0");
    Click(f.Skin().B_OK);
  });
  TvgCheckBox& box = *Room().Chat().AutoRepBox();
  ASSERT_FALSE(box.IsChecked());
  Skin().C_Chat_AutoRep->Click();
  EXPECT_TRUE(box.IsChecked());
  EXPECT_TRUE(Common->AutoReplyEnabled);
  const std::string xml = Text(Common->AutoReplyStr);
  EXPECT_NE(xml.find(Repeat("字", 98) + "y"), std::string::npos) << xml;
  EXPECT_NE(xml.find("1001.gif"), std::string::npos) << xml;
}

TEST_F(RoomNoticesTest, CancellingTheAutomaticReplyKeepsTheReplyAndATooLongOneIsRefused) {
  EnterNoticeRoom(224);
  const UnicodeString kept = u"<Chat><0 Class=\"TEXT\" Text=\"我不在\"/></Chat>";
  Common->AutoReplyStr = kept;
  const UnicodeString file = EmotionFile();
  WhenShown<TfrmAutoReplyForm>([file, this](TfrmAutoReplyForm& f) {
    EXPECT_EQ(Text(f.Editor().Text2()), "我不在") << "the stored reply";
    EXPECT_EQ(Text(f.Skin().L_Num->Text()), "97");
    TEmotionForm2* picker = Room().EmotionForm();
    Click(f.Skin().B_Emotion);
    // Emoticons past what any chat message holds.
    for (int i = 0; i < 30; ++i) picker->OnSelEmotion()(picker, 1001, file);
    ASSERT_GT(f.Editor().XmlStr().size(), TfrmAutoReplyForm::kMaxXml);
    Click(f.Skin().B_OK);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"消息太长"}));
    EXPECT_TRUE(f.Visible()) << "the editor stays";
    EXPECT_EQ(f.ModalResult(), plat::mrNone);
    Click(f.Skin().B_Cancel);
  });
  Skin().C_Chat_AutoRep->Click();
  EXPECT_FALSE(Room().Chat().AutoRepBox()->IsChecked());
  EXPECT_FALSE(Common->AutoReplyEnabled);
  EXPECT_EQ(Common->AutoReplyStr, kept);
}

// ---- The announcement --------------------------------------------------------------------------

TEST_F(RoomNoticesTest, AnnouncementsBlankOrTooLongAreRefusedAndCtrlEnterSends) {
  EnterNoticeRoom(225);
  struct Case {
    const char* what;
    std::string typed;
    const char* box;  // null: sent
  };
  const Case cases[] = {
      {"blanks only", "   ", "消息不能为空"},
      {"nothing", "", "消息不能为空"},
      // 801 code-page bytes once it is HTML.
      {"over 800 bytes", Repeat("公", 401), "消息太长"},
      {"at most 800 bytes", Repeat("公", 300), nullptr},
  };
  std::size_t sent = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dialogs().Reset();
    Click(Skin().B_Chat_RoomMessage);
    ASSERT_FALSE(RoomMessageWindows().empty());
    TfrmRoomMessageForm& f = *RoomMessageWindows().back();
    ASSERT_TRUE(f.Visible());
    plat::RichEdit& e = f.Editor().Edit();
    e.InsertText(plat::FromUtf8(c.typed));
    e.Key(13, 13);  // plain Enter: no break, nothing sent
    EXPECT_TRUE(Boxes().empty());
    e.Key(13, 13, false, true);  // Ctrl+Enter sends
    if (c.box) {
      EXPECT_EQ(Boxes(), (std::vector<std::string>{c.box}));
      EXPECT_TRUE(f.Visible()) << "the editor stays";
      Click(f.Skin().B_Close);
    } else {
      EXPECT_TRUE(Boxes().empty());
      EXPECT_FALSE(f.Visible());
      ++sent;
      const std::string r = Report(20113, sent);
      EXPECT_TRUE(Clean(r)) << r;
      EXPECT_NE(r.find(Repeat("公", 300)), std::string::npos) << r;
      EXPECT_EQ(r.find("<br"), std::string::npos) << r;
    }
  }
  EXPECT_EQ(peer->Received(20113).size(), sent);
}

TEST_F(RoomNoticesTest, TheAnnouncementsPickerOpensBelowItsButtonAndItsFontIsTheChatSetting) {
  EnterNoticeRoom(227);
  Click(Skin().B_Chat_RoomMessage);
  ASSERT_EQ(RoomMessageWindows().size(), 1u);
  TfrmRoomMessageForm& f = *RoomMessageWindows().back();
  Click(f.Skin().B_Emotion);
  TEmotionForm2* picker = Room().EmotionForm();
  ASSERT_TRUE(picker->Visible());
  // Half its width left of the button (76, 260, 26 high in the skin), its
  // top 10 pixels below the button's bottom.
  EXPECT_EQ(picker->Left(), f.Left() + 76 - picker->Width() / 2);
  EXPECT_EQ(picker->Top(), f.Top() + 260 + 26 + 10);
  picker->OnSelEmotion()(picker, 1001, EmotionFile());
  EXPECT_NE(Text(f.Editor().XmlStr()).find("1001.gif"), std::string::npos);
  // The font dialog starts with the editor's font; its choice goes to the
  // editor and to the user settings' "Chat".
  plat::RichFont chosen;
  chosen.Name = u"黑体";
  chosen.Size = 14;
  chosen.Color = 0x0000FF;
  chosen.Bold = true;
  dialogs().QueueFont(chosen);
  Click(f.Skin().B_Font);
  ASSERT_EQ(dialogs().FontRequests().size(), 1u);
  plat::RichFont now;
  f.Editor().GetFont(now);
  EXPECT_EQ(Text(now.Name), "黑体");
  EXPECT_EQ(now.Size, 14);
  TXmlFont stored;
  XmlFunc.PathGetAttAsFont(*Common->UserSetXml, u"\\Chat", stored);
  EXPECT_EQ(Text(stored.Name), "黑体");
  EXPECT_EQ(stored.Size, 14);
  EXPECT_NE(stored.Style & fsBold, 0);
  // A second window of its own; closing frees the first at the next opening.
  Click(f.Skin().B_Close);
  Click(Skin().B_Chat_RoomMessage);
  EXPECT_EQ(RoomMessageWindows().size(), 1u);
  EXPECT_TRUE(RoomMessageWindows().back()->Visible());
}

TEST_F(RoomNoticesTest, APrefilledThankYouIsReadOnlyWithoutTheRightAndIsSentAsItStands) {
  EnterNoticeRoom(226, false);
  TRoomOpenArgs link;
  link.Title = u"临时公告-感谢！";
  link.Text = u"感谢小红送的礼物";
  ASSERT_TRUE(TRoomOpenerTable::Instance().Open(RoomOpeners::kOpenRoomMessage, link));
  ASSERT_EQ(RoomMessageWindows().size(), 1u);
  TfrmRoomMessageForm& f = *RoomMessageWindows().back();
  EXPECT_TRUE(f.ReadOnly());
  EXPECT_EQ(Text(f.Skin().Lable1->Text()), "临时公告-感谢！");
  plat::RichEdit& e = f.Editor().Edit();
  e.Key('X', u'x');
  e.Key(8, 8);
  e.Key(plat::kVkDelete, 0);
  e.Key('V', 0, false, true);
  EXPECT_EQ(Text(f.Editor().Text2()), "感谢小红送的礼物") << "nothing edits a read-only text";
  Click(f.Skin().B_Send);
  const std::string r = Report(20113, 1);
  EXPECT_TRUE(Clean(r)) << r;
  EXPECT_NE(r.find("感谢小红送的礼物"), std::string::npos) << r;
  EXPECT_FALSE(f.Visible());
}

// ---- The notice ------------------------------------------------------------------------------

TEST_F(RoomNoticesTest, TheNoticeShowsTheRoomRecordsTextInRedAndAnEmptyOneEmpty) {
  EnterNoticeRoom(227);
  TfrmRoomMessage3Form& n = Room().RoomMessage();
  ASSERT_NE(n.Skin(), nullptr);
  TvgText& text = *n.Skin()->Text0;
  EXPECT_EQ(text.Fill()->Color(), "#FFFF0000");
  struct Case {
    const char* what;
    std::vector<Byte> field;  // the length byte and what follows
    std::string shown;
  };
  const std::string abc = "欢迎光临";
  std::vector<Byte> cut(1, 4);
  cut.insert(cut.end(), {0xE6, 0xAC, 0xA2, 0xE8});  // a character and a part of the next
  const Case cases[] = {
      {"text", [&] {
         std::vector<Byte> v(1, static_cast<Byte>(abc.size()));
         v.insert(v.end(), abc.begin(), abc.end());
         return v;
       }(), abc},
      {"empty", {0}, ""},
      {"cut inside a character", cut, "欢"},
      {"length byte past the field", std::vector<Byte>(1, 255), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::fill(Common->CurRoom.begin() + 469, Common->CurRoom.begin() + 670, Byte(0));
    std::copy(c.field.begin(), c.field.end(), Common->CurRoom.begin() + 469);
    n.RefreshNotice();
    EXPECT_EQ(Text(text.Text()), c.shown);
    EXPECT_EQ(text.Fill()->Color(), "#FFFF0000");
  }
}

// ---- Timed broadcasts: the block -------------------------------------------------------------

TEST_F(RoomNoticesTest, ReceivedBlocksAreReadAtMostFiveEntriesAndTextsCutOnCharacters) {
  const std::string cjk = plat::Utf8ToAnsi(Repeat("广", 10));
  struct Case {
    const char* what;
    Cardinal count;
    std::vector<TEntry> entries;
    std::vector<TTimerMessageItem> rows;
  };
  const std::vector<TEntry> six = {{"t0", "x0", 1}, {"t1", "x1", 2}, {"t2", "x2", 3},
                                   {"t3", "x3", 4}, {"t4", "x4", -5}};
  const Case cases[] = {
      {"count 3 of five filled", 3, six, {{u"t0", u"1", u"x0"}, {u"t1", u"2", u"x1"}, {u"t2", u"3", u"x2"}}},
      {"count 9", 9, six,
       {{u"t0", u"1", u"x0"}, {u"t1", u"2", u"x1"}, {u"t2", u"3", u"x2"}, {u"t3", u"4", u"x3"}, {u"t4", u"-5", u"x4"}}},
      {"count 0", 0, six, {}},
      // A title's length byte of 21 reads 20 bytes: "a" and nine whole characters.
      {"title over its field", 1, {{"a" + cjk, "t", 10}}, {{plat::FromUtf8("a" + Repeat("广", 9)), u"10", u"t"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Byte> p = TimerAnswer(c.count, c.entries);
    const auto rows = TTimerMessages::Read(std::span<const Byte, 1464>(p.data() + 12, 1464));
    EXPECT_EQ(rows, c.rows);
  }
}

// ---- Timed broadcasts: the scene list ------------------------------------------------------

TEST_F(RoomNoticesTest, TheServersListOpensTheSceneListAndOkSendsWhatThePeerStoresAndPlays) {
  EnterNoticeRoom(228);
  const std::string cjk = Repeat("广", 10);
  // The stored list, as a manager edited it on the server.
  peer->Control(R"({"push": "timers", "send": false, "items": [{"title": "整点", "text": "第一条", "interval": 30},)"
                R"( {"title": "二", "text": "第二条", "interval": 20}, {"title": "三", "text": "第三条", "interval": 40}]})");
  // Stored before the request can come.
  ASSERT_TRUE(Pump([&] { return !peer->Find({"STORED {\"push\": \"timers\""}).empty(); }));
  Room().RoomNet().SendGetTimerMessages();
  ASSERT_TRUE(Pump([&] { return !Packs().TimerMessageForms().empty(); }));
  TfrmRoomTimerMessageForm& f = *Packs().TimerMessageForms().back();
  EXPECT_TRUE(f.Visible());
  plat::NativeListView& lv = *f.Skin().LV->Obj();
  ASSERT_EQ(lv.Columns().size(), 3u);
  EXPECT_EQ(Text(lv.Columns()[0].Caption), "标题");
  EXPECT_EQ(lv.Columns()[2].Width, 260);
  ASSERT_EQ(lv.Count(), 3);
  EXPECT_EQ(Text(lv.Items(0).Caption), "整点");
  EXPECT_EQ(Text(lv.Items(0).SubItems[0]), "30");
  EXPECT_EQ(Text(lv.Items(2).SubItems[1]), "第三条");
  // A fourth: "a" and ten characters (21 bytes) as its title, "abc" as
  // its interval, an emoticon in its text.
  WhenShown<TfrmRoomMessageForm2>([&](TfrmRoomMessageForm2& e) {
    EXPECT_EQ(Text(e.Item().Title), "标题");
    EXPECT_EQ(Text(e.Item().Interval), "10");
    EXPECT_EQ(Text(e.Item().Text), "请输入内容");
    e.SetItem({plat::FromUtf8("a" + cjk), u"abc", u"<b>四</b>"});
    Click(e.Skin().B_Emotion);
    TEmotionForm2* picker = Room().EmotionForm();
    ASSERT_TRUE(picker->Visible());
    // At the editor's client origin, 10 pixels lower.
    EXPECT_EQ(picker->Left(), e.Left());
    EXPECT_EQ(picker->Top(), e.Top() + 10);
    picker->OnSelEmotion()(picker, 1001, EmotionFile());
    Click(e.Skin().B_OK);
  });
  Click(f.Skin().B_Add);
  ASSERT_EQ(lv.Count(), 4);
  // Four: Add refuses, no editor.
  Click(f.Skin().B_Add);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"定时广播已超过上限"}));
  EXPECT_EQ(lv.Count(), 4);
  // Edit the second, Delete the first.
  lv.SetItemIndex(1);
  WhenShown<TfrmRoomMessageForm2>([](TfrmRoomMessageForm2& e) {
    EXPECT_EQ(Text(e.Item().Title), "二");
    e.SetItem({u"二改", u"25", u"改过"});
    Click(e.Skin().B_OK);
  });
  Click(f.Skin().B_Edit);
  lv.SetItemIndex(0);
  Click(f.Skin().B_Del);
  Click(f.Skin().B_OK);
  EXPECT_FALSE(f.Visible());
  const std::string r = Report(35008, 1);
  EXPECT_TRUE(Clean(r)) << r;
  EXPECT_NE(r.find("\"size\": 1484,"), std::string::npos) << r;
  EXPECT_NE(r.find("\"count\": 3,"), std::string::npos) << r;
  EXPECT_NE(r.find("\"title0\": \"二改\", \"text0\": \"改过\", \"interval0\": 25"), std::string::npos) << r;
  EXPECT_NE(r.find("\"title2\": \"a" + Repeat("广", 9) + "\""), std::string::npos) << "19 bytes kept: " << r;
  EXPECT_NE(r.find("\"interval2\": 10"), std::string::npos) << "\"abc\" goes as 10: " << r;
  EXPECT_NE(r.find("<b>四</b>\\n<img src=\\\"{APPDIR}/Emotion/1001.gif\\\">"), std::string::npos) << r;
  // The server stored it, says so, and plays the texts.
  EXPECT_TRUE(PrivateHas("房间定时广播已设置成功") || PublicHas("房间定时广播已设置成功"));
  EXPECT_TRUE(PublicHas("改过") || PrivateHas("改过"));
  // The next list is the stored one (in a new window).
  Room().RoomNet().SendGetTimerMessages();
  ASSERT_TRUE(Pump([&] {
    const auto& w = Packs().TimerMessageForms();
    return !w.empty() && w.back()->Visible() && w.back()->List().Items().size() == 3 &&
           w.back()->List().Items()[0].Title == u"二改";
  }));
}

TEST_F(RoomNoticesTest, AnEmptySceneListSendsCountZeroAndEveryEntryZero) {
  EnterNoticeRoom(229);
  PushRaw(*peer, TimerAnswer(0, {}));
  ASSERT_TRUE(Pump([&] { return !Packs().TimerMessageForms().empty(); }));
  TfrmRoomTimerMessageForm& f = *Packs().TimerMessageForms().back();
  EXPECT_EQ(f.Skin().LV->Obj()->Count(), 0);
  Click(f.Skin().B_OK);
  const std::string r = Report(35008, 1);
  EXPECT_TRUE(Clean(r)) << r;
  EXPECT_NE(r.find("\"size\": 1484,"), std::string::npos) << r;
  EXPECT_NE(r.find("\"count\": 0,"), std::string::npos) << r;
  // Cancel and Close send nothing.
  PushRaw(*peer, TimerAnswer(0, {}));
  ASSERT_TRUE(Pump([&] { return Packs().TimerMessageForms().size() == 1 && Packs().TimerMessageForms()[0]->Visible(); }));
  Click(Packs().TimerMessageForms().back()->Skin().B_Cancel);
  EXPECT_FALSE(Packs().TimerMessageForms().back()->Visible());
  // A round trip of another request: still one 35008.
  const std::size_t mics = peer->Received(31022).size();
  Room().RoomNet().SendGetMicState();
  ASSERT_TRUE(peer->WaitReceived(31022, mics + 1, 30000, [] { manualpump::PumpFor(10); }));
  EXPECT_EQ(peer->Received(35008).size(), 1u);
}

// ---- Timed broadcasts: the layout list ------------------------------------------------------

TEST_F(RoomNoticesTest, TheLayoutListAsksFirstAndKeepsOkUntilTheServersListFillsIt) {
  EnterNoticeRoom(221);
  ASSERT_TRUE(TimerMessagesWindowHook());
  const std::size_t asked = peer->Received(35006).size();
  TimerMessagesWindowHook()(hall.get());
  TRoomTimerMessageForm* f = LayoutTimerList();
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->Waiting());
  // OK before the answer: nothing goes out.
  f->OkClick();
  EXPECT_TRUE(f->Visible());
  ASSERT_TRUE(peer->WaitReceived(35006, asked + 1, 30000, [] { manualpump::PumpFor(10); }));
  ASSERT_TRUE(Pump([&] { return !f->Waiting(); }));
  EXPECT_TRUE(Packs().TimerMessageForms().empty()) << "the answer filled the waiting list, no scene list";
  ASSERT_EQ(f->List().Items().size(), 1u);
  EXPECT_EQ(Text(f->List().Items()[0].Title), "整点广播");
  WhenShown<TRoomMessageForm2>([this](TRoomMessageForm2& e) {
    EXPECT_EQ(Text(e.Item().Interval), "10");
    e.SetItem({u"夜", u"abc", u"晚安"});
    // A picker of its own: half its width left of the button (12 from the
    // left, its bottom 12 above the layout's 280), its top 10 below it.
    e.EmotionClick();
    TEmotionForm2* picker = e.Picker();
    ASSERT_NE(picker, nullptr);
    EXPECT_NE(picker, Room().EmotionForm());
    EXPECT_TRUE(picker->Visible());
    EXPECT_EQ(picker->Left(), e.Left() + 12 - picker->Width() / 2);
    EXPECT_EQ(picker->Top(), e.Top() + 280 - 12 + 10);
    picker->OnSelEmotion()(picker, 1002, EmotionFile());
    EXPECT_EQ(Text(e.Item().Text), "晚安\n<img src=\"{APPDIR}/Emotion/1002.gif\">");
    e.OkClick();
  });
  f->AddClick();
  ASSERT_EQ(f->List().Items().size(), 2u);
  f->OkClick();
  EXPECT_FALSE(f->Visible());
  const std::string r = Report(35008, 1);
  EXPECT_TRUE(Clean(r)) << r;
  EXPECT_NE(r.find("\"title0\": \"整点广播\""), std::string::npos) << "the stored one kept: " << r;
  EXPECT_NE(r.find("\"title1\": \"夜\", \"text1\": \"晚安\\n<img src=\\\"{APPDIR}/Emotion/1002.gif\\\">\", \"interval1\": 10"),
            std::string::npos)
      << r;
  // With no list waiting, the next answer opens a scene list.
  Room().RoomNet().SendGetTimerMessages();
  ASSERT_TRUE(Pump([&] { return !Packs().TimerMessageForms().empty(); }));
  // Four stored: the layout list's Add refuses too, and opens no editor.
  peer->Control(R"({"push": "timers", "send": false, "items": [{"title": "1"}, {"title": "2"}, {"title": "3"},)"
                R"( {"title": "4"}]})");
  ASSERT_TRUE(Pump([&] { return peer->Find({"STORED {\"push\": \"timers\", \"count\": 4"}).size() == 1; }));
  TimerMessagesWindowHook()(hall.get());
  f = LayoutTimerList();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(Pump([&] { return !f->Waiting(); }));
  ASSERT_EQ(f->List().Items().size(), 4u);
  dialogs().Reset();
  f->AddClick();
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"定时广播已超过上限"}));
  EXPECT_EQ(TRoomTimerMessageForm::OpenEditor(), nullptr);
  EXPECT_EQ(f->List().Items().size(), 4u);
  f->CancelClick();
  EXPECT_FALSE(f->Visible());
  EXPECT_EQ(LayoutTimerList(), nullptr);
}

// A layout without B_Cancel (the own camera's, through AdjustSkinPath).
class TWrongLayoutList : public TRoomTimerMessageFormBase {
 public:
  TWrongLayoutList() : TRoomTimerMessageFormBase(nullptr) { FormCreate(); }

 protected:
  void AdjustSkinPath(UnicodeString& Path) override { Path = u"skin\\ui\\LocalVideoForm.xml"; }
};

TEST_F(RoomNoticesTest, ALayoutWithoutAButtonIsToldByName) {
  Open();
  OpenSkinArchive();
  dialogs().Reset();
  TWrongLayoutList f;
  const auto boxes = Boxes();
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes[0], "not Find obj B_Cancel");
  EXPECT_EQ(boxes, (std::vector<std::string>{"not Find obj B_Cancel", "not Find obj B_Add", "not Find obj B_Edit",
                                             "not Find obj B_Del", "not Find obj B_Ok"}));
  // The real layouts have every object.
  dialogs().Reset();
  TRoomTimerMessageForm list(nullptr, nullptr, nullptr, nullptr);
  TRoomMessageForm2 editor(nullptr, nullptr, nullptr);
  EXPECT_TRUE(Boxes().empty()) << Boxes()[0];
}

}  // namespace
