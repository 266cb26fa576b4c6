// The room window as the hall makes it, on the manual loop and the virtual
// clock with headless windows: its skin by the screen's width, its parts'
// creation and reset, the session against the scripted room server
// (tests/peers/room_server.py on 127.0.0.91-99) from the login to leaving,
// the user lists and arrivals, the dispatcher's guards, the buttons, the
// splitter, flashing and the services the parts call.
#include "clipboard.h"
#include "room_fixture.h"
#include "vg_richedit.h"
#include "vg_vcltree.h"

using namespace roomfix;

namespace {

// ---- The skin and the parts -------------------------------------------------------

TEST_F(RoomTest, TheScreensWidthChoosesSkinSlotLayoutAndTheNoticeStrip) {
  struct Case {
    int width;
    const char* skin;
    const char* layout;
    bool notice;
  };
  // The widths stand on both sides of two limits. 1440 takes the B skin and the VideoForm2 layout,
  // while 1439 down to 1225 take the M skin with VideoForm. From 1224 on down it is the S skin,
  // the only row where the notice strip stays hidden.
  const Case cases[] = {
      {1440, "Skin\\ui\\RoomFormH3_B.ui", "skin\\ui\\VideoForm2.xml", true},
      {1439, "Skin\\ui\\RoomFormH3_M.ui", "skin\\ui\\VideoForm.xml", true},
      {1225, "Skin\\ui\\RoomFormH3_M.ui", "skin\\ui\\VideoForm.xml", true},
      {1224, "Skin\\ui\\RoomFormH3_S.ui", "skin\\ui\\VideoForm.xml", false},
  };
  // Each width needs a hall and a room of its own, because the skin is already chosen when Open
  // returns. The round therefore ends by freeing the hall and stopping the fixture.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    Open(c.width, 900);
    TRoomFormSkinMng& s = Skin();
    EXPECT_EQ(s.SkinFile(), c.skin);
    EXPECT_EQ(Room().Width(), static_cast<int>(s.bg->Width()));
    // The background's round corners shape the window: the top row is
    // inset, a row in the middle is whole.
    const auto& shape = dynamic_cast<const plat::WindowBase&>(Room().GetWindow()).Shape();
    ASSERT_FALSE(shape.empty());
    EXPECT_GT(shape.front().Left, 0);
    // The rectangles are half open, so one covers the middle row when Top <= Height/2 < Bottom. It
    // must also run from column 0 to the window's full width.
    EXPECT_TRUE(std::any_of(shape.begin(), shape.end(), [&](const plat::Rect& r) {
      return r.Left == 0 && r.Right >= Room().Width() && r.Top <= Room().Height() / 2 && r.Bottom > Room().Height() / 2;
    }));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Has(Room().Video(i).SlotCalls().Calls(), std::string("LoadLayout ") + c.layout));
    // The layout pass is run by hand because this test enters no room. After an entry it comes 50
    // ms later, and again with each new size.
    Room().FormResize();
    // Each slot lies over its place, shown.
    TvgVisualObject* places[] = {s.V0, s.V1, s.V2};
    for (int i = 0; i < 3; ++i) {
      ASSERT_NE(places[i], nullptr);
      const TRect r = places[i]->AbsDispRect();
      const plat::Control& v = Room().Video(i).SlotControl();
      EXPECT_EQ(v.BoundsRect(), (plat::Rect{r.Left, r.Top, r.Right, r.Bottom})) << i;
      EXPECT_TRUE(v.Visible());
    }
    const TRect run = s.nv_Runway->AbsDispRect();
    EXPECT_EQ(Room().Runway().BoundsRect(), (plat::Rect{run.Left, run.Top, run.Right, run.Bottom}));
    EXPECT_TRUE(Room().Runway().Visible());
    EXPECT_EQ(Room().RoomMessage().Visible(), c.notice);
    EXPECT_EQ(Room().RoomMessage().CallsOf("RefreshNotice").size(), 1u);
    // The chest panel: 306 wide from the video area's left, between the
    // middle column's top and the video area; the city panel beside it up
    // to the right column.
    const TRect video = s.R_Video->AbsDispRect(), mid = s.Rectangle0->AbsDispRect(),
                right = s.Rectangle1->AbsDispRect();
    // With the video area's left at 300, the chest panel would span 300 to 606 and the city panel
    // would begin at 606. Its right edge then stays one pixel short of the right column.
    EXPECT_EQ(Room().Box().BoundsRect(), (plat::Rect{video.Left, mid.Top, video.Left + 306, video.Top}));
    EXPECT_EQ(Room().City().BoundsRect(), (plat::Rect{video.Left + 306, mid.Top, right.Left - 1, video.Top}));
    EXPECT_TRUE(Room().Box().Visible());
    EXPECT_TRUE(Room().City().Visible());
    hall.reset();
    Stop();
  }
}

TEST_F(RoomTest, TheBinderKnowsEachObjectOnceAndRefusesASkinWithoutARequiredOne) {
  // The set drops repeats, so its size equals the sum of the two counts only if no name stands
  // twice in a list or in both lists. A new name has to go into exactly one of them.
  std::set<std::string> names;
  for (const char* n : TRoomFormSkinMng::kRequired) names.insert(n);
  for (const char* n : TRoomFormSkinMng::kOptional) names.insert(n);
  EXPECT_EQ(names.size(), TRoomFormSkinMng::kRequiredCount + TRoomFormSkinMng::kOptionalCount);
  vgRegisterV4Classes();
  Start({{"一线", "127.0.0.92"}});
  {
    // The form is declared before the binder and so is destroyed after it. The skin's objects are
    // bound for this form, which has to outlast them.
    plat::Form f;
    TRoomFormSkinMng s;
    // 1300 lies between 1225 and 1439 and so loads the middle skin, the same file that is cut down
    // further below.
    s.LoadRoomSkin(f, 1300);
    for (const char* n : TRoomFormSkinMng::kRequired) EXPECT_NE(s.Obj(n), nullptr) << n;
    // Our skins hold the optional objects too (the effects are no visual
    // objects), the one named in Chinese among them.
    for (const char* n : TRoomFormSkinMng::kOptional) {
      // Comparing the first 12 characters matches every name that begins with ShadowEffect. A
      // shorter name is simply compared whole, since substr stops at the end of the text.
      if (std::string_view(n).substr(0, 12) == "ShadowEffect") continue;
      EXPECT_NE(s.Obj(n), nullptr) << n;
    }
    EXPECT_NE(s.Obj("斗地主"), nullptr);
    EXPECT_NE(s.WindowBg, nullptr);
    EXPECT_NE(s.L_UserMoney, nullptr);
  }
  // The middle skin without B_Fav.
  const std::filesystem::path file = dir.path() / "skin" / "ui" / "RoomFormH3_M.ui";
  std::ifstream in(file);
  std::ostringstream out;
  std::string line, endAt;
  bool dropped = false;
  // The loop copies the skin but leaves out the whole B_Fav block. Its end is the first line made
  // of the same indentation plus "end": with "object" at column 4 that is four spaces and "end".
  // The ends of nested objects are indented deeper, so they do not match and are dropped along
  // with the block.
  while (std::getline(in, line)) {
    if (!endAt.empty()) {
      if (line == endAt) endAt.clear();
      continue;
    }
    const std::size_t at = line.find("object B_Fav:");
    if (at != std::string::npos) {
      endAt = line.substr(0, at) + "end";
      dropped = true;
      continue;
    }
    out << line << "\n";
  }
  // The same path is written next, so the reader is closed first.
  in.close();
  // Without this check a skin that no longer has the object under this name would be written back
  // whole, and the test would go on to fail for a misleading reason.
  ASSERT_TRUE(dropped);
  fixture::WriteFile(file, out.str());
  plat::Form f;
  TRoomFormSkinMng s;
  // The exception is caught by hand because its text counts too: it has to name the object that
  // was not found. An exception of another type is not caught here and fails the test.
  try {
    s.LoadRoomSkin(f, 1300);
    ADD_FAILURE() << "a skin without B_Fav was taken";
  } catch (const ESkinError& e) {
    EXPECT_STREQ(e.what(), "B_Fav 未找到");
  }
}

TEST_F(RoomTest, PartsAreMadeAndResetInTheirOrder) {
  Open();
  std::vector<std::string> made;
  bool from = false;
  // Journal entries before the first video slot belong to earlier construction and are skipped.
  // Calls on TLocalVideoForm are left out wherever they fall, so their place among the parts is
  // not checked here.
  for (const auto& l : RoomPartJournal()) {
    from = from || l == "TRoom3VclVideo.Create";
    if (from && l.rfind("TLocalVideoForm.", 0) != 0) made.push_back(l);
  }
  std::vector<std::string> want;
  // Each slot is finished before the next begins: made, given its layout, then numbered 0 to 2.
  // Every other part comes after all three slots.
  for (int i = 0; i < 3; ++i) {
    want.push_back("TRoom3VclVideo.Create");
    want.push_back("TRoom3VclVideo.LoadLayout skin\\ui\\VideoForm.xml");
    want.push_back("TRoom3VclVideo.SetIndex " + std::to_string(i));
  }
  const std::vector<std::string> rest = {
      "TfrmRoomMessage3Form.Create", "TfrmRunwayForm.Create",  "TfrmBoxForm.Create",   "TfrmBoxForm.Show",
      "TfrmBoxForm.SetRoomIntf",     "TfrmCityForm.Create",    "TRoom3VclGiftList.Create", "TRoom3VclView.Create",
      "TRoom3VclChat.Create",        "TRoom3VclMicSet.Create", "TRoom3VclUserList.Create", "TRoom3VclXiaolaba.Create",
      "TRoom3VclApp.Create",         "TfrmWinForm.Create",     "TfrmWinForm.SetRoomBounds 0,0," + std::to_string(Room().WinForm().Width()) + "," +
          std::to_string(Room().WinForm().Height()), "TPMicMng.Create",
      "TPMicMng.SetRoomIntf",        "TzqMng.Create"};
  want.insert(want.end(), rest.begin(), rest.end());
  EXPECT_EQ(made, want);
  EXPECT_EQ(Room().GetWindow().Bounds().Width(), 1240);
  EXPECT_EQ(Room().Caption(), u"房间");
  EXPECT_EQ(Room().Video(2).Index(), 2);
  EXPECT_EQ(Room().Box().RoomIntf(), static_cast<IRoomInterface*>(&Room()));
  EXPECT_EQ(Room().PMicMng().RoomIntf(), static_cast<IRoomInterface*>(&Room()));
  EXPECT_FALSE(Room().Visible());
  EXPECT_TRUE(Boxes().empty());

  // Resetting: the slots, the user table (the user list finds it empty),
  // then the parts.
  TRoomUserInfo u;
  u.UserID = 20001;
  // With this user the table holds two entries, the pseudo-user 0 and 20001. Only then can a count
  // of 1 at ClearLists prove that the table was emptied before the lists were.
  hall->UserMng().Add(u);
  Integer usersAtLists = -1;
  // The hook runs inside the part's call and so sees the table at that very moment. The starting
  // value -1 would remain if ClearLists were not called.
  Room().UserList().OnCall = [&](const std::string& call) {
    if (call == "ClearLists") usersAtLists = hall->UserMng().Count();
  };
  ClearRoomPartJournal();
  Room().ResetParts();
  EXPECT_EQ(RoomPartJournal(),
            (std::vector<std::string>{"TRoom3VclVideo.Clear", "TRoom3VclVideo.Clear", "TRoom3VclVideo.Clear",
                                      "TRoom3VclUserList.ClearLists", "TRoom3VclView.ClearViews",
                                      "TRoom3VclMicSet.Reset", "TLocalVideoForm.SetAudioEnabled 1",
                                      "TRoom3VclChat.Reset", "TRoom3VclGiftList.ClearTargets",
                                      "TRoom3VclXiaolaba.ClearHorn", "TfrmWinForm.Clear", "TPMicMng.CloseAll"}));
  EXPECT_EQ(usersAtLists, 1) << "only the pseudo-user 0 is left";
  // The hook writes to a local variable of this test. It is removed here because freeing the room
  // later could call the user list after that variable is gone.
  Room().UserList().OnCall = nullptr;
}

// ---- The room login ---------------------------------------------------------------

TEST_F(RoomTest, ALoginAnswerOfAnotherSizeShowsTheVersionBoxAndChangesNothing) {
  Open();
  auto peer = RoomServer(93, {"--login-size", "1341"});
  Room().Show();
  const auto myUser = Common->MyUser;
  Enter(*peer, 93);
  ASSERT_TRUE(Pump([&] { return !Boxes().empty(); }));
  ASSERT_EQ(Boxes(), std::vector<UnicodeString>{u"版本错误，请重新下载"});
  // The extra time lets a second box or a late request show itself. Without it the checks for one
  // box and for no 30105 or 30103 could pass too early.
  manualpump::PumpFor(300);
  EXPECT_EQ(Boxes().size(), 1u);
  EXPECT_FALSE(Common->IsInRoom);
  EXPECT_TRUE(Room().Visible());
  // This is where a wrong size differs from a refusal: the window stays open and the client stays
  // active. The session key is still 0, so the answer was not taken over, and no leave is sent.
  EXPECT_TRUE(Room().RoomNet().Active);
  EXPECT_EQ(Room().RoomNet().SessionKey, 0u);
  EXPECT_EQ(Common->MyUser, myUser);
  EXPECT_EQ(Room().Video(0).SlotCalls().CallsOf("SetServer").size(), 0u);
  EXPECT_EQ(peer->Received(30105).size(), 0u);
  EXPECT_EQ(peer->Received(30103).size(), 0u);
  EXPECT_EQ(hall->UserMng().Count(), 1);
}

TEST_F(RoomTest, ARefusedLoginShowsItsTextLeavesAndReturnsToTheHall) {
  struct Case {
    const char* code;
    UnicodeString text;
  };
  // Code 7 has a text of its own, while 15 goes through LoginErrorText. That text contains the
  // number, as the check after the loop confirms.
  const Case cases[] = {
      {"7", u"你曾经被本房间的管理员踢出，将被限制登陆10分钟"},
      {"15", LoginErrorText(15)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    Open();
    auto peer = RoomServer(93, {"--refuse", c.code});
    // As the hall does it: the wait box, the room window shown.
    hall->ShowWait(u"正在连接服务器...");
    Room().Show();
    hall->Hide();
    Enter(*peer, 93);
    ASSERT_TRUE(Pump([&] { return !Boxes().empty(); }));
    EXPECT_EQ(Boxes(), std::vector<UnicodeString>{c.text});
    // A leave goes out as 21 copies of 30103, so the test waits for the 21st before it counts. The
    // second count shows that the server found no errors in any of them.
    ASSERT_TRUE(peer->WaitReceived(30103, 21, 5000));
    EXPECT_EQ(CountWith(*peer, 30103, {kNoErrors}), 21u);
    EXPECT_FALSE(hall->WaitForm().Visible());
    EXPECT_TRUE(hall->Visible());
    EXPECT_FALSE(Room().Visible());
    EXPECT_FALSE(Common->IsInRoom);
    EXPECT_FALSE(Room().RoomNet().Active);
    EXPECT_EQ(peer->Received(30105).size(), 0u);
    hall.reset();
    Stop();
    // The recorded boxes are dropped between the cases. Otherwise the box of code 7 would end the
    // wait of the second case at once and stand in its list.
    plat::HeadlessDialogBackend().Reset();
  }
  EXPECT_NE(Text(LoginErrorText(15)).find("15"), std::string::npos);
}

TEST_F(RoomTest, AnAcceptedLoginSetsUpTheRoomAndTheStartUpExchangeEndsTheWait) {
  struct Case {
    int screen;
    bool mystery;
    // True where the screen is wider than the 1240 of the background: 1366 fills the screen, while
    // 1240 is just equal and keeps the skin's size. Both widths take the middle skin.
    bool maximised;
  };
  // The middle skin's background is 1240 wide.
  const Case cases[] = {{1366, false, true}, {1240, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    Open(c.screen);
    auto peer = RoomServer(94, {"--room-name", "测试房间", "--slot-ports", "7001,7002,7003", "--own-mystery",
                                c.mystery ? "1" : "0", "--own-money", "1234.5", "--own-gold", "3.5", "--own-score", "8"});
    hall->ShowWait(u"正在连接服务器...");
    Room().Show();
    Enter(*peer, 94);
    ASSERT_TRUE(Pump([&] { return Common->IsInRoom; }));
    TRoomFormSkinMng& s = Skin();
    EXPECT_EQ(Room().RoomNet().SessionKey, 9090u);
    // The room's record begins with its number, 501. The window's caption shows the user's number
    // 10001 behind the room name, and the label inside the window shows 501.
    EXPECT_EQ(dbconfig::GetU32(Common->CurRoom, 0), 501u);
    EXPECT_EQ(Room().Caption(), u"测试房间(10001)");
    EXPECT_EQ(s.L_RoomName->Text(), u"测试房间(501)");
    // The address is that of the login server, but each slot has its own port from --slot-ports:
    // slot 0 gets 7001, slot 1 gets 7002 and slot 2 gets 7003.
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(Room().Video(i).SlotCalls().CallsOf("SetServer"),
                std::vector<std::string>{"SetServer 127.0.0.94:" + std::to_string(7001 + i)});
    EXPECT_EQ(s.L_UserMoney->Text(), u"1234澜石币") << "halves go to even";
    EXPECT_EQ(s.L_UserMoney2->Text(), u"4金币");
    EXPECT_EQ(s.L_UserScore->Text(), u"8积分");
    EXPECT_FALSE(hall->Visible());
    EXPECT_TRUE(Room().FlashTimerEnabled());
    EXPECT_EQ(Room().Width(), c.maximised ? c.screen : 1240);
    // The welcome of the room, with the own user (or nobody known).
    ASSERT_TRUE(PrivateHas("来到本房间"));
    // With the mystery flag set, the welcome must show the general word for a hidden user, and the
    // nickname must not appear anywhere in the private view.
    if (c.mystery) {
      EXPECT_NE(Private().find("欢迎神秘人来到本房间"), std::string::npos) << Private();
      EXPECT_EQ(Private().find("小明"), std::string::npos);
    } else {
      EXPECT_NE(Private().find("小明"), std::string::npos) << Private();
    }
    // The exchange: the welcome texts, the user list, the microphones; the
    // user list ends the wait, and no time-out follows.
    ASSERT_TRUE(Pump([&] { return !hall->WaitForm().Visible() && !dm->RoomCalls().CallsOf("SetMicOrderMenu").empty(); }));
    std::vector<unsigned> order;
    // Commands other than these three are filtered out, so only their order among themselves
    // counts. A request sent twice would still show up as an extra entry and fail the comparison.
    for (unsigned cmd : ReceivedOrder(*peer))
      if (cmd == 30105 || cmd == 31101 || cmd == 31022) order.push_back(cmd);
    EXPECT_EQ(order, (std::vector<unsigned>{30105, 31101, 31022}));
    // This runs the virtual clock one millisecond past the six seconds a server is given. A
    // time-out left running after the wait had ended would show its box here.
    plat::GuiManualLoop().RunFor(6001);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(Common->IsInRoom);
    manualpump::PumpFor(200);
    EXPECT_EQ(peer->Received(30103).size(), 0u);
    // Freed while in the room, the window leaves it and gives its
    // background back to the data module.
    TvgVisualObject* bg = Skin().bg;
    // After this call bg is only an address to look for in the list. The object may be gone with
    // the window, so the pointer must not be followed.
    hall.reset();
    ASSERT_TRUE(peer->WaitReceived(30103, 21, 5000));
    EXPECT_FALSE(Common->IsInRoom);
    EXPECT_EQ(std::find(dm->BgList().begin(), dm->BgList().end(), bg), dm->BgList().end());
    Stop();
  }
}


// The delay has to stay below the six seconds of the wait. The 2.5 s used here end with the wait
// box closed by the answers themselves, without a message box and without a leave.
TEST_F(RoomTest, AServerSecondsLateWithTheStartUpAnswersIsWaitedForItsSixSeconds) {
  Open();
  auto peer = RoomServer(89);
  hall->ShowWait(u"正在连接服务器...");
  Room().Show();
  Enter(*peer, 89);
  ASSERT_TRUE(Pump([&] { return Common->IsInRoom; }));
  // The server stands still for 2.5 s with the welcome request on its way.
  peer->Hold(true);
  // A condition that is never true makes Pump run the loop for the full 2500 ms and return false.
  // It serves as a pause in which the room keeps handling its own events.
  EXPECT_FALSE(Pump([] { return false; }, 2500));
  peer->Hold(false);
  ASSERT_TRUE(Pump([&] { return !hall->WaitForm().Visible() && !dm->RoomCalls().CallsOf("SetMicOrderMenu").empty(); }));
  EXPECT_TRUE(Boxes().empty());
  EXPECT_TRUE(Common->IsInRoom);
  EXPECT_EQ(peer->Received(30103).size(), 0u);
}

TEST_F(RoomTest, EnteringPreparesTheWindowAndLaysItOutFiftyMillisecondsLater) {
  Open();
  WriteTables();
  // A server whose answer carries nothing: the login stays unanswered.
  auto peer = RoomServer(96, {"--login-size", "0"});
  Room().Show();
  // Everything the parts did when they were made is dropped, so the journal searched below holds
  // only the steps of the entry.
  ClearRoomPartJournal();
  Enter(*peer, 96);
  TRoomFormSkinMng& s = Skin();
  // The login is still unanswered while these are checked, so the labels, the addresses and the
  // windows below come from the entry itself and not from a reply of the server.
  EXPECT_EQ(s.L_NickName->Text(), u"小明");
  EXPECT_EQ(s.L_UserID->Text(), u"10001");
  EXPECT_EQ(s.img_Hd->v4ResName(), u"face\\1005_2.png");
  EXPECT_EQ(Common->RoomIP, plat::MakeIpv4(127, 0, 0, 96));
  EXPECT_EQ(Common->AvServerIP, plat::MakeIpv4(127, 0, 0, 96));
  EXPECT_EQ(Common->SelUserID, 0u);
  EXPECT_EQ(hall->UserGroupMng().GetShowEnterMsg(60), 1) << "the tables are read again";
  EXPECT_EQ(dm->RoomForm(), static_cast<IRoomInterface*>(&Room()));
  ASSERT_NE(Room().SealForm(), nullptr);
  ASSERT_NE(Room().EmotionForm(), nullptr);
  EXPECT_TRUE(Room().EmotionForm()->Loaded()) << "the shared emoticon picker is loaded at the first entry";
  const int emoticons = Room().EmotionForm()->Grid(0).ItemCount();
  EXPECT_GT(emoticons, 0);
  ASSERT_NE(Room().GiftHintForm(), nullptr);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(Has(Room().Video(i).SlotCalls().Calls(), "SetVideoChecked 0"));
    EXPECT_TRUE(Has(Room().Video(i).SlotCalls().Calls(), "SetAudioChecked 0"));
  }
  // In this order: the target, the data module, the first-entry windows,
  // the parts' reset, the own camera.
  const std::vector<std::string> steps = {"TRoom3VclChat.SetTarget 0", "Tdm.SetRoomForm", "TfrmSealForm.Create",
                                          "TfrmGiftHintForm.Create",
                                          "TPMicMng.CloseAll", "TLocalVideoForm.SetRoomIntf"};
  const auto journal = RoomPartJournal();
  // Each search starts where the last step was found, so the steps must appear in this order while
  // other calls may stand between them. Once a step is missing, the position stays at the end and
  // the later steps fail as well.
  auto at = journal.begin();
  for (const auto& step : steps) {
    at = std::find(at, journal.end(), step);
    EXPECT_NE(at, journal.end()) << step;
  }
  ASSERT_TRUE(peer->WaitReceived(30101, 1, 5000));
  EXPECT_EQ(CountWith(*peer, 30101, {"\"room\": 501,", "\"user\": 10001,", kNoErrors}), 1u);
  EXPECT_TRUE(Room().RoomNet().Active);
  // The layout pass 50 ms later, then on every new size.
  EXPECT_TRUE(Room().Runway().CallsOf("Place").empty());
  // 49 ms and then 1 ms on the virtual clock pin the delay to exactly 50 ms. These times do not
  // depend on the speed of the machine.
  plat::GuiManualLoop().RunFor(49);
  EXPECT_TRUE(Room().Runway().CallsOf("Place").empty());
  plat::GuiManualLoop().RunFor(1);
  EXPECT_EQ(Room().Runway().CallsOf("Place").size(), 1u);
  // A changed size lays the window out at once, without the 50 ms, which is why the count is
  // already 2 on the next line.
  Room().SetBounds(0, 0, 1300, 800);
  EXPECT_EQ(Room().Runway().CallsOf("Place").size(), 2u);
  EXPECT_EQ(Room().Video(0).SlotControl().BoundsRect().Left, Skin().V0->AbsDispRect().Left);
  // A second room uses the windows of the first.
  TfrmSealForm* seal = Room().SealForm();
  TEmotionForm2* emotion = Room().EmotionForm();
  Room().LeaveRoom();
  Enter(*peer, 96);
  EXPECT_EQ(Room().SealForm(), seal);
  EXPECT_EQ(Room().EmotionForm(), emotion);
  EXPECT_EQ(emotion->Grid(0).ItemCount(), emoticons) << "the picker loads its emoticons once";
}

// ---- User lists, arrivals and departures ----------------------------------------------

TEST_F(RoomTest, UserListAndArrivalsTakeOnlyUsableRecords) {
  // Eight records, each made to meet one rule: the own user, id 0, a negative id, a repeated id,
  // an empty nickname, a hidden user and a face of 0. The string pieces join into one JSON array
  // that serves both the user list and the arrival.
  const std::string rows =
      R"([{"id": 10001, "nick": "小明", "type": 2, "mic": 3}, {"id": 0, "nick": "zero"}, {"id": -5, "nick": "neg"},)"
      R"( {"id": 20001, "nick": "first"}, {"id": 20001, "nick": "second"}, {"id": 20002, "nick": ""},)"
      R"( {"id": 20003, "nick": "藏", "mystery": 1}, {"id": 20004, "nick": "face0", "header": 0}])";
  struct Case {
    const char* what;
    // The id as the table would key it. Converting -5 to an unsigned 32-bit value gives
    // 4294967291, so this row also proves that such a record is not kept as a very large id.
    Cardinal id;
    bool inList, inArrival;  // held after the user list / after the arrival
    const char* nick;
    Word listFace, arrivalFace;
  };
  // Two rows differ between the packets. The hidden user 20003 is kept from the user list but not
  // from an arrival. A face of 0 stays 0 from the list, while an arrival replaces it with 1001. A
  // null nickname means that only presence is checked.
  const Case cases[] = {
      {"id 0 keeps the pseudo-user", 0, true, true, nullptr, 0, 0},
      {"negative id", static_cast<Cardinal>(-5), false, false, nullptr, 0, 0},
      {"duplicate: the first stays", 20001, true, true, "first", 1001, 1001},
      {"empty nickname: the id", 20002, true, true, "20002", 1001, 1001},
      {"Mystery", 20003, true, false, "藏", 1001, 0},
      {"face 0", 20004, true, true, "face0", 0, 1001},
  };
  Open();
  const UnicodeString everyone = u"大家";
  // The user list, from a server whose count claims two more.
  {
    auto peer = RoomServer(91, {"--own-mic", "3", "--users-json", rows, "--userlist-extra", "2"});
    EnterAndSettle(*peer, 91);
    TUserMng& users = hall->UserMng();
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      ASSERT_EQ(users.HasUser(c.id), c.inList);
      TRoomUserInfo u;
      if (!c.inList || !users.GetUser(c.id, u)) continue;
      if (c.nick) {
        EXPECT_EQ(Text(users.GetNickName(c.id)), c.nick);
        EXPECT_EQ(u.HeaderIndex, c.listFace);
      }
    }
    EXPECT_EQ(users.GetNickName(0), everyone);
    // The six are the pseudo-user 0, the own user and 20001 to 20004. The negative id is refused,
    // and the records with id 0 and the second 20001 add nothing.
    EXPECT_EQ(users.Count(), 6);
    TRoomUserInfo me;
    ASSERT_TRUE(users.GetUser(kUser, me));
    EXPECT_EQ(me.MicState, 3);
    EXPECT_EQ(Common->MyUser, me.Bytes()) << "the own record is copied whole";
    // The public microphones are the states 2, 3 and 4 and belong to the slots 0, 1 and 2, so
    // state 3 gives slot 1.
    EXPECT_EQ(Room().OwnSlot(), 1);
    EXPECT_EQ(log.Count("Room3Main 31012: the count says 10 users, the packet holds 8 (2 not read)"), 1);
    Room().LeaveRoom();
  }
  // The same records arriving, after a user list of the own user alone.
  auto peer = RoomServer(91, {"--users-json", R"([{"id": 10001, "nick": "小明"}])"});
  EnterAndSettle(*peer, 91);
  ClearRoomPartJournal();
  peer->Control(R"({"push": "arrive", "count": 10, "users": )" + rows + "}");
  TUserMng& users = hall->UserMng();
  // 20004 is the last record of the packet. Once it is in the table, the records before it have
  // been dealt with and can be checked.
  ASSERT_TRUE(Pump([&] { return users.HasUser(20004); }));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(users.HasUser(c.id), c.inArrival);
    TRoomUserInfo u;
    if (!c.inArrival || !c.nick || !users.GetUser(c.id, u)) continue;
    EXPECT_EQ(Text(users.GetNickName(c.id)), c.nick);
    EXPECT_EQ(u.HeaderIndex, c.arrivalFace);
  }
  EXPECT_EQ(users.GetNickName(0), everyone);
  // The arriving rows again hold the own user, this time with microphone 3. Since that user is
  // already in the table the record is not taken, and the slot stays unset.
  EXPECT_EQ(Room().OwnSlot(), TfrmRoomForm::kNoSlot) << "the own user held since the login stays as it was";
  EXPECT_EQ(log.Count("Room3Main 31013: the count says 10 users, the packet holds 8 (2 not read)"), 1);
  // Every user added is announced, the hidden one is not there to be.
  for (const char* nick : {"first(20001)", "20002(20002)", "face0(20004)"}) EXPECT_TRUE(PublicHas(nick)) << nick;
  // 20003 is not added, so its nickname must not leak into the public view. "second" is the
  // nickname of the repeated record, which must not be announced either.
  EXPECT_EQ(Public().find("藏"), std::string::npos);
  EXPECT_EQ(Public().find("second"), std::string::npos);
}

TEST_F(RoomTest, TheUserListAnnouncesByGroupAndAFixedManagerOpensPrivateVideos) {
  struct Case {
    const char* mng;
    std::vector<const char*> opened;  // 42001 values
    std::vector<const char*> hints;   // private-microphone lines
  };
  // With mng 2 the room asks by 42001 for each other listed user except 20002, sent with
  // refuse_mic 1, and 20003, sent with VIP 60 and mic 10. With mng 0 it asks for none. Instead,
  // mic 5 and mic 7 give a private line with a link, while 20005, with mic 6 and the mystery flag,
  // gives none.
  const Case cases[] = {
      // The own user, held since the login, is not listed again.
      {"2", {"20001", "20004", "20005", "20006"}, {}},
      {"0", {}, {"丁(20004) 开启了私麦直播", "OpenVideo:20004", "己(20006) 开启了私麦对聊", "OpenVideo:20006"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mng);
    Open();
    WriteTables();
    const std::string users = std::string(R"([{"id": 10001, "nick": "小明", "type": 2, "mng": )") + c.mng + "}," +
                              R"( {"id": 20001, "nick": "会员甲", "type": 2},)"
                              R"( {"id": 20002, "nick": "游客乙", "type": 3, "refuse_mic": 1},)"
                              R"( {"id": 20003, "nick": "贵族丙", "type": 3, "vip": 60, "mic": 10},)"
                              R"( {"id": 20004, "nick": "丁", "type": 3, "mic": 5},)"
                              R"( {"id": 20005, "nick": "戊", "type": 3, "mic": 6, "mystery": 1},)"
                              R"( {"id": 20006, "nick": "己", "type": 3, "mic": 7}])";
    auto peer = RoomServer(92, {"--own-mng", c.mng, "--users-json", users});
    EnterAndSettle(*peer, 92);
    // Groups 2 and 60 announce their users (a VIP type of 50 or more
    // decides), group 3 does not.
    EXPECT_TRUE(PublicHas("会员甲"));
    EXPECT_TRUE(PublicHas("贵族丙"));
    for (const char* nick : {"游客乙", "丁", "戊", "己"}) EXPECT_EQ(Public().find(nick), std::string::npos) << nick;
    // There is nothing to wait for when no request is expected. The pause that follows covers that
    // case and also catches requests beyond the expected number.
    if (!c.opened.empty()) {
      ASSERT_TRUE(peer->WaitReceived(42001, c.opened.size(), 5000));
    }
    manualpump::PumpFor(200);
    EXPECT_EQ(peer->Received(42001).size(), c.opened.size());
    // The closing brace after the id makes the match exact. Without it 20001 would also match a
    // longer number that begins with the same digits.
    for (const char* id : c.opened) EXPECT_EQ(CountWith(*peer, 42001, {std::string("\"value\": ") + id + "}", kNoErrors}), 1u) << id;
    for (const char* hint : c.hints) EXPECT_TRUE(PrivateHas(hint)) << hint;
    EXPECT_EQ(Private().find("开启了私麦") == std::string::npos, c.hints.empty());
    EXPECT_EQ(Private().find("戊"), std::string::npos);
    hall.reset();
    Stop();
  }
}

TEST_F(RoomTest, EntryAnnouncements) {
  struct Case {
    const char* what;
    const char* ownMng;
    bool switchedOff;
    const char* user;
    Cardinal id;
    std::vector<const char*> has, hasNot;  // in the arrival's line
  };
  const Case cases[] = {
      {"by car: the entry page", "0", false, R"({"id": 30001, "nick": "车主", "type": 2, "car": 3})", 30001,
       {"车主(30001)", "宝马", "car3.gif", "闪亮登场", "color:#ffff00"}, {"进入了房间"}},
      {"a manager sees the greeting link", "1", false, R"({"id": 30002, "nick": "客人", "type": 2})", 30002,
       {"客人(30002)", "进入了房间", "欢迎！"}, {}},
      {"others do not", "0", false, R"({"id": 30003, "nick": "客人", "type": 2})", 30003,
       {"客人(30003)", "进入了房间"}, {"欢迎！", "{Welcome}"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Open();
    WriteTables();
    // The saved flag, which the room's entry gives the menu item.
    Common->DisableInOutMessage = c.switchedOff;
    auto peer = RoomServer(93, {"--own-mng", c.ownMng});
    EnterAndSettle(*peer, 93);
    peer->Control(std::string(R"({"push": "arrive", "users": [)") + c.user + "]}");
    ASSERT_TRUE(Pump([&] { return hall->UserMng().HasUser(c.id); }));
    ASSERT_TRUE(PublicHas(std::to_string(c.id)));
    // (a slow machine may show the arrival's line in pieces: its whole
    // content is waited for before the line is read)
    for (const char* h : c.has) Pump([&] { return Public().find(h) != std::string::npos; }, 10000);
    std::string line;
    // Several entries may contain this id, and the last one is taken. The pumping above does not
    // check its own result; a text that never came fails in the checks on this line.
    for (const auto& l : View(Skin().Web_Pub).AppendedLog())
      if (l.find(std::to_string(c.id)) != std::string::npos) line = l;
    for (const char* h : c.has) EXPECT_NE(line.find(h), std::string::npos) << h << " in " << line;
    for (const char* h : c.hasNot) EXPECT_EQ(line.find(h), std::string::npos) << h << " in " << line;
    hall.reset();
    Stop();
  }
  // Entries switched off: neither the own entry nor arrivals show.
  Open();
  WriteTables();
  Common->DisableInOutMessage = true;
  auto peer = RoomServer(93);
  EnterAndSettle(*peer, 93);
  // Car 3 would otherwise bring up the entry page, so this arrival shows that the switch covers
  // that page as well as the plain line. The user is still added to the table.
  peer->Control(R"({"push": "arrive", "users": [{"id": 30004, "nick": "客人", "type": 2, "car": 3}]})");
  ASSERT_TRUE(Pump([&] { return hall->UserMng().HasUser(30004); }));
  manualpump::PumpFor(100);
  EXPECT_EQ(Public(), "");
}

TEST_F(RoomTest, ADepartureReachesEveryPartWhileTheUserIsStillThere) {
  Open();
  auto peer = RoomServer(94, {"--users-json", R"([{"id": 10001, "nick": "小明"}, {"id": 20001, "nick": "甲"}])"});
  EnterAndSettle(*peer, 94);
  std::vector<std::string> seen, want;
  // Each part gets a hook that notes, at the moment the packet reaches it, whether 20001 is still
  // in the table. Comparing the two lists checks the dispatch order and the presence of the user
  // together.
  for (TRoomPartLog* part : DispatchParts()) {
    want.push_back(part->PartName() + " held");
    part->OnCall = [&, name = part->PartName()](const std::string& call) {
      if (call == "DoPack 31014 16") seen.push_back(name + (hall->UserMng().HasUser(20001) ? " held" : " gone"));
    };
  }
  ClearRoomPartJournal();
  peer->Control(R"({"push": "leave", "user": 20001})");
  ASSERT_TRUE(Pump([&] { return !hall->UserMng().HasUser(20001); }));
  EXPECT_EQ(seen, want);
  const auto journal = RoomPartJournal();
  const auto last = std::find(journal.begin(), journal.end(), "Tdm.DoPack 31014 16");
  ASSERT_NE(last, journal.end());
  // The search begins at the data module's entry, the last part to see the packet. A Close found
  // from there on must have come after all the DoPack calls.
  EXPECT_NE(std::find(last, journal.end(), "TPMicMng.Close 20001"), journal.end())
      << "the private-microphone window closes after every part saw the packet";
  // The hooks refer to local variables of this test, so they are removed before further packets
  // are dispatched.
  for (TRoomPartLog* part : DispatchParts()) part->OnCall = nullptr;
  // A departure of another size removes nobody.
  std::vector<Byte> longer = Departure(kUser);
  // This makes 17 bytes instead of 16, for the own user. If the size were not checked, the
  // dispatch below would remove a user who is really held.
  longer.push_back(0);
  Dispatch(longer);
  EXPECT_TRUE(hall->UserMng().HasUser(kUser));
}

TEST_F(RoomTest, EachGuardKeepsItsFailureToItself) {
  Open();
  hall->UserMng().Add(User(20001, "甲"));
  struct Case {
    const char* what;
    std::function<TRoomPartLog&()> part;
    std::string call;  // the call that throws
    bool throwsStd;
    std::vector<Byte> packet;
    std::string logged;
    // The gift list is second in the dispatch order. Its call is recorded before it throws, so 2
    // means that it was reached and the parts behind it were not. 15 means that the whole order
    // saw the packet.
    std::size_t partsReached;  // of the dispatch order
    // The first three packets are no departures. In the last case the failing Close comes before
    // the removal, so 20001 stays in the table until the departure is dispatched again after the
    // loop.
    bool userStays;
  };
  const Case cases[] = {
      {"a part", [&]() -> TRoomPartLog& { return Room().GiftList(); }, "DoPack 64000 20", true, Packet(64000, 20),
       "Room3Main DoPack Cmd:64000 Error:broke", 2, true},
      {"a part, no standard exception", [&]() -> TRoomPartLog& { return Room().GiftList(); }, "DoPack 64000 20", false,
       Packet(64000, 20), "Room3Main DoPack Cmd:64000 Error:unknown exception", 2, true},
      {"the window's own handler", [&]() -> TRoomPartLog& { return Room().Video(0).SlotCalls(); }, "SetMicInfo 0", true,
       MicState({0, 0, 0}, 0, {}), "Room3Main InternalDoPack Cmd:31023 Error:broke", 15, true},
      {"the step after the parts", [&]() -> TRoomPartLog& { return Room().PMicMng(); }, "Close 20001", true,
       Departure(20001), "InternalDoAfterPack DoPack Cmd:31014 Error:broke", 15, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (TRoomPartLog* p : DispatchParts()) p->ClearCalls();
    c.part().OnCall = [&c](const std::string& call) {
      if (call != c.call) return;
      // A standard exception leaves its own text in the log, while the thrown number 42 is logged
      // as an unknown exception. Neither may come out of Dispatch, or the test would end there.
      if (c.throwsStd) throw std::runtime_error("broke");
      throw 42;
    };
    Dispatch(c.packet);
    // The hook holds a reference to the current case, so it is taken off before the loop moves on.
    c.part().OnCall = nullptr;
    EXPECT_EQ(log.Count(c.logged), 1);
    const auto parts = DispatchParts();
    const std::string got = "DoPack " + std::to_string(dbconfig::GetU32(c.packet, 0)) + " " + std::to_string(c.packet.size());
    for (std::size_t i = 0; i < parts.size(); ++i)
      EXPECT_EQ(!parts[i]->CallsOf(got).empty(), i < c.partsReached) << parts[i]->PartName() << " " << i;
    EXPECT_EQ(hall->UserMng().HasUser(20001), c.userStays);
  }
  // Nothing stays broken: the next packet reaches every part, and the
  // departure goes through.
  Dispatch(Departure(20001));
  EXPECT_FALSE(hall->UserMng().HasUser(20001));
  for (TRoomPartLog* p : DispatchParts()) EXPECT_FALSE(p->CallsOf("DoPack 31014 16").empty()) << p->PartName();
}

TEST_F(RoomTest, TheMicrophoneStateSetsEachSlotAndAtMost80InTheOrder) {
  Open();
  std::vector<Cardinal> order;
  for (Cardinal i = 0; i < 80; ++i) order.push_back(30000 + i);
  ClearRoomPartJournal();
  // The packet claims 1000 waiting users but has room for 80. The count must be held to those 80,
  // or the reading would run past the end of the packet.
  Dispatch(MicState({20001, 20002, 20003}, 1000, order));
  std::vector<std::string> slots;
  for (const auto& l : RoomPartJournal())
    if (l.rfind("TRoom3VclVideo.SetMicInfo", 0) == 0 || l.rfind("TRoom3VclVideo.StartRecv", 0) == 0) slots.push_back(l);
  // Each slot is given its user and starts receiving before the next slot is touched.
  EXPECT_EQ(slots, (std::vector<std::string>{"TRoom3VclVideo.SetMicInfo 20001", "TRoom3VclVideo.StartRecv",
                                             "TRoom3VclVideo.SetMicInfo 20002", "TRoom3VclVideo.StartRecv",
                                             "TRoom3VclVideo.SetMicInfo 20003", "TRoom3VclVideo.StartRecv"}));
  const auto menus = dm->RoomCalls().CallsOf("SetMicOrderMenu");
  ASSERT_EQ(menus.size(), 1u);
  // The text begins with the number of entries taken, then lists the ids. The last one must be
  // 30079, which is 30000 plus the highest index, 79.
  EXPECT_EQ(menus[0].rfind("SetMicOrderMenu 80 30000,30001,", 0), 0u);
  EXPECT_EQ(menus[0].substr(menus[0].size() - 6), ",30079");
  Dispatch(MicState({0, 0, 0}, 2, {7, 8}));
  EXPECT_EQ(dm->RoomCalls().CallsOf("SetMicOrderMenu").back(), "SetMicOrderMenu 2 7,8");
  // Another size is not read.
  std::vector<Byte> shorter = MicState({1, 1, 1}, 1, {9});
  shorter.pop_back();
  Dispatch(shorter);
  // Still the two calls of the two packets of full size. Slot 0 also keeps user 0 of the second
  // packet and does not take the 1 from the short one.
  EXPECT_EQ(dm->RoomCalls().CallsOf("SetMicOrderMenu").size(), 2u);
  EXPECT_EQ(Room().Video(0).UserID(), 0u);
}

// ---- Leaving ------------------------------------------------------------------------------

TEST_F(RoomTest, LeavingLeavesTheMicrophoneFirstThenTheRoom) {
  struct Case {
    const char* what;
    const char* mic;  // the own state the server gives
    int tableMic;     // then set in the user table alone (-1: not)
    int sessionMic;   // the session's copy before the login (-1: as it is)
    bool answered;    // the login is answered
    bool leavesMic;
  };
  const Case cases[] = {
      {"off the microphones", "0", -1, -1, true, false},
      {"queued", "1", -1, -1, true, true},
      {"public microphone 1", "2", -1, -1, true, true},
      {"private microphone 1", "5", -1, -1, true, true},
      {"the further private state", "10", -1, -1, true, true},
      // A state change reaches only the table: the table decides.
      {"changed in the table", "0", 4, -1, true, true},
      // Before the answer the table does not hold the own user.
      {"unanswered: the session's copy", "0", -1, 1, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Open();
    // Byte 48 of the own record is the microphone state, the first of its state bytes. It is set
    // before the login because in the unanswered case this copy is all the room can go by.
    if (c.sessionMic >= 0) Common->MyUser[48] = static_cast<Byte>(c.sessionMic);
    std::vector<std::string> args = {"--own-mic", c.mic, "--users-json",
                                     std::string(R"([{"id": 10001, "nick": "小明", "mic": )") + c.mic + "}]"};
    if (!c.answered) args.insert(args.end(), {"--login-size", "0"});
    auto peer = RoomServer(95, args);
    Room().Show();
    if (c.answered) {
      EnterAndSettle(*peer, 95);
      // The own microphone-control state that follows the user list is in.
      ASSERT_TRUE(peer->WaitReceived(34001, 1, 5000, [] { manualpump::PumpFor(5); }));
    } else {
      Enter(*peer, 95);
      ASSERT_TRUE(Pump([&] { return peer->Received(30101).size() == 1; }));
    }
    if (c.tableMic >= 0) {
      TRoomUserInfo me;
      ASSERT_TRUE(hall->UserMng().GetUser(kUser, me));
      me.MicState = static_cast<Byte>(c.tableMic);
      const auto b = me.Bytes();
      // Only the 76 state bytes are written, beginning at offset 48 of the record. The span has a
      // fixed size, so the count passed must equal StateSize. The session's copy is not touched,
      // as the next check shows.
      hall->UserMng().SetUserState(kUser, std::span<const Byte, TRoomUserInfo::StateSize>(b.data() + 48, 76));
      EXPECT_EQ(Common->MyUser[48], 0);
    }
    ClearRoomPartJournal();
    Room().LeaveRoom();
    // Without an answer the session has no key yet, which the server notes.
    const std::string fine = c.answered ? kNoErrors : "\"errors\": ";
    ASSERT_TRUE(peer->WaitReceived(30103, 21, 5000));
    EXPECT_EQ(CountWith(*peer, 30103, {fine}), 21u);
    EXPECT_FALSE(Room().Visible());
    EXPECT_FALSE(Common->IsInRoom);
    EXPECT_FALSE(Room().FlashTimerEnabled());
    EXPECT_FALSE(Room().RoomNet().Active);
    EXPECT_EQ(hall->UserMng().Count(), 1);
    const auto journal = RoomPartJournal();
    EXPECT_TRUE(Has(journal, "TLocalVideoForm.StopSend"));
    EXPECT_TRUE(Has(journal, "TPMicMng.CloseAll"));
    EXPECT_TRUE(Has(journal, "TfrmWinForm.Clear"));
    // Leaving again says nothing more.
    Room().LeaveRoom();
    manualpump::PumpFor(100);
    // The count is still 21, so a second leave sends nothing and can be called without harm to the
    // session.
    EXPECT_EQ(peer->Received(30103).size(), 21u);
    // The microphone is left by an acknowledged command, which the transport
    // keeps until it is acknowledged: if it had not gone out when the room
    // client was switched off, it does once the client is on again; and a
    // copy whose acknowledgement came too late (a busy machine) is sent
    // again from the new session's port, so it may arrive twice.
    Enter(*peer, 95);
    ASSERT_TRUE(Pump([&] { return peer->Received(30101).size() == 2; }));
    if (c.leavesMic) {
      // The entry's own 34001 is already in: wait for the leave itself.
      EXPECT_TRUE(Pump([&] { return CountWith(*peer, 34001, {"\"code\": 3,", "\"target\": 0,", fine}) >= 1; }));
      EXPECT_LE(CountWith(*peer, 34001, {"\"code\": 3,"}), 2u);
    } else {
      // A leave that should not exist needs time to arrive before its absence can mean something.
      manualpump::PumpFor(200);
      EXPECT_EQ(CountWith(*peer, 34001, {"\"code\": 3,"}), 0u);
    }
    hall.reset();
    Stop();
  }
}

TEST_F(RoomTest, NothingOfALeftRoomReachesTheParts) {
  Open();
  auto peer = RoomServer(96);
  EnterAndSettle(*peer, 96);
  Room().LeaveRoom();
  // The server still knows the session and sends to it after the room was left. 64001 and 64002
  // differ only to tell the old session's packet from the new one's.
  PushRaw(*peer, Packet(64001, 24));
  manualpump::PumpFor(300);
  auto seen = [&](Cardinal cmd) {
    for (TRoomPartLog* p : DispatchParts())
      if (!p->CallsOf("DoPack " + std::to_string(cmd) + " ").empty()) return true;
    // The space after the number in the search text ends it, so a command that merely begins with
    // the same digits does not count.
    return false;
  };
  EXPECT_FALSE(seen(64001));
  // The next session hears its own packets, and only those.
  EnterAndSettle(*peer, 96);
  PushRaw(*peer, Packet(64002, 24));
  ASSERT_TRUE(Pump([&] { return seen(64002); }));
  EXPECT_FALSE(seen(64001));
}

// ---- The splitter and the buttons --------------------------------------------------------

TEST_F(RoomTest, TheSplitterKeepsEachChatView100PixelsWide) {
  Open();
  Room().Show();
  TRoomFormSkinMng& s = Skin();
  const Integer privWidth = s.Web_Private->TagWidth, pubWidth = s.Web_Pub->TagWidth;
  ASSERT_GT(privWidth, 100);
  ASSERT_GT(pubWidth, 100);
  // The formulas are kept as they were before the first drag. Each drag writes the original
  // formula plus the whole offset, so the terms do not pile up: 30 right and 30 back ends with
  // "+(0)".
  const AnsiString privRight = Room().PrivateRightFormula(), pubLeft = Room().PubLeftFormula();
  EXPECT_EQ(privRight, s.Web_Private->sRight());
  auto drag = [&](int dx) {
    // The splitter's place is read anew for each drag because the last one moved it. No move is
    // sent in between, so the distance comes from where the button is released.
    const TRect r = s.Rectangle2->AbsDispRect();
    const int x = (r.Left + r.Right) / 2, y = (r.Top + r.Bottom) / 2;
    plat::headless::MouseDown(Room().GetWindow(), plat::MouseButton::Left, x, y);
    plat::headless::MouseUp(Room().GetWindow(), plat::MouseButton::Left, x + dx, y);
  };
  struct Case {
    const char* what;
    int dx;
    Integer offset;
  };
  // The far drags go beyond the limits on purpose. With a private view 400 wide, 100 - 400 gives
  // an offset of -300 and leaves it 100 wide. The drag to the right starts from there and has to
  // cover both views' spare width.
  const Case cases[] = {
      {"30 to the right", 30, 30},
      {"back", -30, 0},
      {"far to the left", -5000, 100 - privWidth},
      {"far to the right", 10000, pubWidth - 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    drag(c.dx);
    EXPECT_EQ(Room().SplitOffset(), c.offset);
    const std::string shift = "+(" + std::to_string(c.offset) + ")";
    EXPECT_EQ(s.Web_Private->sRight(), privRight + shift);
    EXPECT_EQ(s.Web_Pub->sLeft(), pubLeft + shift);
    EXPECT_EQ(s.Rectangle2->sLeft(), s.Web_Private->sRight());
    EXPECT_EQ(s.Rectangle2->sRight(), s.Web_Pub->sLeft());
    EXPECT_EQ(s.Web_Private->Width2(), privWidth + c.offset);
    EXPECT_EQ(s.Web_Pub->Width2(), pubWidth - c.offset);
    EXPECT_EQ(s.GetCaptured(), nullptr);
    EXPECT_EQ(Room().CaptureControl(), nullptr) << "the pointer is let go";
  }
  EXPECT_EQ(s.Web_Pub->Width2(), 100);
}

TEST_F(RoomTest, TheWindowsButtons) {
  Open();
  auto peer = RoomServer(97);
  Room().Show();
  EnterAndSettle(*peer, 97);
  TRoomFormSkinMng& s = Skin();
  ASSERT_EQ(Room().Width(), 1366) << "the screen is wider than the skin";

  s.B_Pay->Click();
  const auto opened = plat::RecordingShellBackend().Opened();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].target, "http://127.0.0.91:8021/pay?UserID=10001&UserPass=" + digest + "&RoomID=501");

  s.B_Fav->Click();
  ASSERT_TRUE(peer->WaitReceived(48001, 1, 5000));
  EXPECT_EQ(CountWith(*peer, 48001, {"\"value\": 501}", kNoErrors}), 1u) << peer->Received(48001)[0];
  EXPECT_TRUE(PrivateHas("房间已收藏"));

  s.B_Find->Click();
  EXPECT_EQ(Common->SelUserID, kUser);
  // The entry has already set a target of 0, so only the last call counts. The button picks the
  // own user and passes the choice to the chat bar, the user list and the gift list.
  EXPECT_EQ(Room().Chat().CallsOf("SetTarget").back(), "SetTarget 10001");
  EXPECT_EQ(Room().UserList().CallsOf("SelectUser").back(), "SelectUser 10001");
  EXPECT_EQ(Room().GiftList().CallsOf("SelectTarget").back(), "SelectTarget 10001");

  s.B_Mng->Click();
  const TRect mng = s.B_Mng->AbsDispRect();
  EXPECT_TRUE(dm->pop_Mng.IsOpen());
  // A button's rectangle is relative to the window, while the menu opens at a place on the screen.
  // The window's own position is therefore added, and the window may stand anywhere.
  EXPECT_EQ(dm->pop_Mng.PopupX(), Room().Left() + mng.Left + 70);
  EXPECT_EQ(dm->pop_Mng.PopupY(), Room().Top() + mng.Top + 25);
  dm->pop_Mng.Close();

  for (int i = 0; i < 2; ++i) {
    s.B_Money2Money->Click();
    s.B_Score2Money->Click();
    s.B_Skin->Click();
  }
  ASSERT_NE(Room().Money2MoneyForm(), nullptr);
  // Create stands there once although the button was clicked twice. The second click uses the same
  // form again and refreshes it before showing it.
  EXPECT_EQ(Room().Money2MoneyForm()->Calls(),
            (std::vector<std::string>{"Create", "Refresh 0", "Show", "Refresh 0", "Show"}));
  ASSERT_NE(Room().Score2MoneyForm(), nullptr);
  EXPECT_EQ(Room().Score2MoneyForm()->Calls(), (std::vector<std::string>{"Create", "Refresh", "Show", "Refresh", "Show"}));
  ASSERT_NE(Room().SkinForm(), nullptr);
  EXPECT_TRUE(Room().SkinForm()->Visible());

  s.B_IconNote->Click();
  ASSERT_NE(Room().IconNoteForm(), nullptr);
  const TRect note = s.B_IconNote->AbsDispRect();
  EXPECT_EQ(Room().IconNoteForm()->Left(), Room().Left() + note.Right + 5);
  EXPECT_EQ(Room().IconNoteForm()->Top(), Room().Top() + note.Top + 64);
  EXPECT_TRUE(Room().IconNoteForm()->Visible());

  s.B_Account->Click();
  auto* page = dynamic_cast<TfrmUserAccountForm*>(plat::Form::ActiveForm());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->OwnerForm(), &Room());
  page->Close();
  manualpump::PumpFor(20);

  // Maximised and back, each followed by the layout pass.
  const std::size_t places = Room().Runway().CallsOf("Place").size();
  s.B_Max->Click();
  EXPECT_EQ(Room().Width(), 1240);
  EXPECT_EQ(Room().Runway().CallsOf("Place").size(), places + 2) << "the new size and the button each lay out";
  s.B_Max->Click();
  EXPECT_EQ(Room().Width(), 1366);

  s.B_Min->Click();
  EXPECT_TRUE(Room().Minimized());
  Room().Show();

  // Back to the hall keeps the session; closing ends it.
  s.B_BackHall->Click();
  EXPECT_FALSE(Room().Visible());
  EXPECT_TRUE(hall->Visible());
  EXPECT_TRUE(Common->IsInRoom);
  EXPECT_TRUE(Room().RoomNet().Active);
  // The session was kept while the hall was in front, so the room is shown again without a new
  // login. Only the room's close button then sends the leave.
  hall->ShowRoom(2);
  hall->Hide();
  EXPECT_TRUE(Room().Visible());
  s.B_Close->Click();
  ASSERT_TRUE(peer->WaitReceived(30103, 21, 5000));
  EXPECT_FALSE(Room().Visible());
  EXPECT_TRUE(hall->Visible());
  EXPECT_FALSE(Common->IsInRoom);
}

TEST_F(RoomTest, TheMixerBoxChoosesTheRecordingSource) {
  ::setenv("SDL_AUDIODRIVER", "disk", 1);  // one recording device
  testalsa::UseFakeCards(dir.path().string(),
                         {{"cardR", "Room Card", {"Mic", "Line", "立体声混音"}, {"Mic", "Line", "立体声混音"}}});
  Open();
  TvgCheckBox* mixer = Skin().C_Mixer;
  ASSERT_FALSE(mixer->IsChecked());
  mixer->Click();
  EXPECT_TRUE(mixer->IsChecked());
  // The number is the position in the fake card's list of sources: the microphone is 0, the line
  // input 1 and the stereo mix 2.
  EXPECT_EQ(testalsa::ReadControl("cardR", "Capture Source"), 2) << "the stereo mix";
  mixer->Click();
  EXPECT_EQ(testalsa::ReadControl("cardR", "Capture Source"), 0) << "the microphone";
}

// ---- Services of the window ------------------------------------------------------------

TEST_F(RoomTest, TheOwnCameraReachesTheSlotTheOwnUserHoldsFromAnyThread) {
  Open();
  auto peer = RoomServer(98, {"--own-mic", "3", "--users-json", R"([{"id": 10001, "nick": "小明", "mic": 3}])"});
  EnterAndSettle(*peer, 98);
  ASSERT_EQ(Room().OwnSlot(), 1);
  constexpr int kFrames = 300;
  // The second thread stands for the codec. It makes no test checks of its own; the slot's log is
  // read only after the join. The lengths 64, 32 and 16 tell the three kinds of call apart.
  std::thread codec([&] {
    std::vector<Byte> frame(64);
    for (int i = 0; i < kFrames; ++i) {
      Room().OnLocalVideoFrame(frame.data(), 64);
      Room().OnLocalVideoData(frame.data(), 32);
      Room().OnLocalAudioData(frame.data(), 16);
    }
  });
  // Meanwhile the GUI thread changes the user table.
  for (Cardinal i = 0; i < 100; ++i) {
    // Each round adds one user and removes it again, so the table keeps changing under the frames.
    // The own user is not touched, so all 300 calls of each kind must reach slot 1.
    Dispatch(UsersPacket(31013, {User(30000 + i, "客")}));
    Dispatch(Departure(30000 + i));
  }
  codec.join();
  EXPECT_EQ(Room().Video(1).SlotCalls().CallsOf("OnVideoFrame 64").size(), std::size_t{kFrames});
  EXPECT_EQ(Room().Video(1).SlotCalls().CallsOf("OnVideoData 32").size(), std::size_t{kFrames});
  EXPECT_EQ(Room().Video(1).SlotCalls().CallsOf("OnAudioData 16").size(), std::size_t{kFrames});
  // The text "On" is the common beginning of the three calls, so this one search covers frames,
  // video data and audio data.
  for (int i : {0, 2}) EXPECT_TRUE(Room().Video(i).SlotCalls().CallsOf("On").empty()) << i;

  // By the own state: public microphones 1 and 3 reach their slots; queued
  // or on a private microphone reaches none.
  struct Case {
    Byte mic;
    int slot;
  };
  // The public states 2 and 4 map to slots 0 and 2. For 1, queued, and 5, a private microphone,
  // there is no slot, and -1 is then the value of kNoSlot.
  for (const Case& c : {Case{2, 0}, Case{4, 2}, Case{1, -1}, Case{5, -1}}) {
    SCOPED_TRACE(int(c.mic));
    // The table has to be emptied first. An arrival of a user already held is not taken, and the
    // new microphone state would be lost.
    Room().ResetParts();
    EXPECT_EQ(Room().OwnSlot(), TfrmRoomForm::kNoSlot);
    Dispatch(UsersPacket(31013, {User(kUser, "小明", c.mic)}));
    EXPECT_EQ(Room().OwnSlot(), c.slot);
    for (int i = 0; i < 3; ++i) Room().Video(i).SlotCalls().ClearCalls();
    std::thread([&] { Room().OnLocalVideoFrame(nullptr, 8); }).join();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Room().Video(i).SlotCalls().CallsOf("OnVideoFrame").size(), i == c.slot ? 1u : 0u);
  }
}

TEST_F(RoomTest, SendingAudioAndVideoOnAndOffMarksButtonMenuAndTheOwnSlot) {
  Open();
  // This puts the own user on the second microphone, so the marks below must land on slot 1 and
  // leave the slots 0 and 2 alone.
  Dispatch(MicState({20001, kUser, 0}, 0, {}));
  ClearRoomPartJournal();
  auto* audioIn = dynamic_cast<TvgBitmapStateButton*>(Skin().B_AudioIn);
  ASSERT_NE(audioIn, nullptr);
  struct Case {
    bool audio;
    bool enabled;
  };
  for (const Case& c : {Case{true, false}, Case{true, true}, Case{false, false}, Case{false, true}}) {
    SCOPED_TRACE(std::string(c.audio ? "audio " : "video ") + (c.enabled ? "on" : "off"));
    for (int i = 0; i < 3; ++i) Room().Video(i).SlotCalls().ClearCalls();
    const std::string what = c.audio ? "Audio" : "Video";
    if (c.audio) Room().SetSendAudio(c.enabled);
    else Room().SetSendVideo(c.enabled);
    EXPECT_EQ((c.audio ? dm->N_SendAudio_Enable : dm->N_SendVideo_Enable).Checked, c.enabled);
    if (c.audio) {
      // The button is pressed while sending is off, the reverse of the menu item, which is checked
      // while sending is on.
      EXPECT_EQ(audioIn->IsPressed(), !c.enabled);
    }
    // The mark on the slot also works in reverse: 1 means that sending is switched off. It comes
    // last, after the local video form was told with the direct value.
    EXPECT_EQ(RoomPartJournal().back(), "TRoom3VclVideo.Set" + what + "Checked " + (c.enabled ? "0" : "1"));
    EXPECT_TRUE(Has(RoomPartJournal(), "TLocalVideoForm.Set" + what + "Enabled " + (c.enabled ? "1" : "0")));
    EXPECT_EQ(Room().Video(1).SlotCalls().CallsOf("Set" + what + "Checked").size(), 1u);
    EXPECT_TRUE(Room().Video(0).SlotCalls().CallsOf("Set").empty());
    EXPECT_TRUE(Room().Video(2).SlotCalls().CallsOf("Set").empty());
  }
}

TEST_F(RoomTest, FlashingAsksForAttentionUntilTheWindowIsActive) {
  Open();
  Room().Show();
  // The hall has to be the active window first, because a room that is already active is not
  // flashed, as the end of the test shows.
  hall->Show();
  plat::headless::Activate(hall->GetWindow());
  Room().FlashForm();
  EXPECT_TRUE(Room().GetWindow().Urgent());
  EXPECT_TRUE(Room().FlashPending());
  plat::GuiManualLoop().RunFor(300);
  EXPECT_TRUE(Room().GetWindow().Urgent()) << "while another window is active";
  plat::headless::Activate(Room().GetWindow());
  // Activation alone does not end the flashing in this test: the virtual clock runs another 100 ms
  // so that the timer can notice it and withdraw the request.
  plat::GuiManualLoop().RunFor(100);
  EXPECT_FALSE(Room().GetWindow().Urgent());
  EXPECT_FALSE(Room().FlashPending());
  // The active window is not flashed.
  Room().FlashForm();
  EXPECT_FALSE(Room().GetWindow().Urgent());
  EXPECT_FALSE(Room().FlashPending());
}

TEST_F(RoomTest, BalancesAreRoundedAsTheCLibraryRounds) {
  Open();
  struct Case {
    double money, gold, score;
    const char16_t *m, *g, *s;
  };
  const Case cases[] = {
      {2.5, 3.5, 0.5, u"2澜石币", u"4金币", u"0积分"},
      {1234567.49, 1.5, -2.5, u"1234567澜石币", u"2金币", u"-2积分"},
  };
  TRoomFormSkinMng& s = Skin();
  // A half goes to the even neighbour: 2.5 becomes 2, 3.5 becomes 4, 0.5 becomes 0, 1.5 becomes 2
  // and -2.5 becomes -2. 1234567.49 lies below the half and goes down as usual.
  for (const Case& c : cases) {
    TRoomUserInfo me = User(kUser, "小明");
    me.Money = c.money;
    me.Gold = c.gold;
    me.Score = c.score;
    // In the second round the user is already in the table. Add puts the new record in place of
    // the old one, which an arrival packet would not do.
    hall->UserMng().Add(me);
    Room().RefreshMoney();
    EXPECT_EQ(s.L_UserMoney->Text(), c.m);
    EXPECT_EQ(s.L_UserMoney2->Text(), c.g);
    EXPECT_EQ(s.L_UserScore->Text(), c.s);
  }
  // An own user the table does not hold leaves the labels alone.
  Room().ResetParts();
  // A marker text shows whether the label was written. Without the own user there is no balance to
  // show, and the old text has to stay.
  s.L_UserMoney->SetText(u"x");
  Room().RefreshMoney();
  EXPECT_EQ(s.L_UserMoney->Text(), u"x");
}

TEST_F(RoomTest, TheRoomPictureShowsOnlyFromTheProgramFolder) {
  Open();
  struct Case {
    const char* name;
    bool show;
    bool shown;
  };
  // Besides the one good name, which is also tried with showing switched off, the rows try an
  // empty name, steps to a parent folder, absolute paths with either slash, a drive letter and a
  // web address. All of these must leave the background empty.
  const Case cases[] = {
      {"face\\1001_2.png", true, true},      {"face\\1001_2.png", false, false},
      {"", true, false},                     {"..\\..\\etc\\passwd", true, false},
      {"face\\..\\..\\x.png", true, false},  {"/etc/passwd", true, false},
      {"\\etc\\passwd", true, false},        {"C:\\x.png", true, false},
      {"http://127.0.0.91/x.png", true, false},
  };
  ASSERT_TRUE(Pump([&] { return View(Skin().Web_Pub).DocumentReady(); }));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.show ? " shown" : " hidden"));
    const std::size_t n = std::strlen(c.name);
    // The picture's name is stored as a length byte at 693 with the text from 694 on. For
    // "face\1001_2.png" the length is 15. Bytes of a longer name from an earlier case may remain
    // behind it, so only the length says where the name ends.
    Common->CurRoom[693] = static_cast<Byte>(n);
    std::copy(c.name, c.name + n, Common->CurRoom.begin() + 694);
    // The marker makes an empty background meaningful: it proves that the call cleared it, not
    // merely that nothing was ever set.
    View(Skin().Web_Pub).SetBackground("marker");
    Room().SetRoomBackImage(c.show);
    const std::string bg = View(Skin().Web_Pub).Background();
    if (c.shown) {
      ASSERT_EQ(bg.rfind("file://", 0), 0u) << bg;
      EXPECT_EQ(bg.substr(bg.size() - 10), "1001_2.png") << bg;
    } else {
      EXPECT_EQ(bg, "");
    }
  }
}

TEST_F(RoomTest, HintsAreTextAndWelcomeTextsStayInsideTheirFields) {
  Open();
  // Hints are taken as plain text, so their angle brackets arrive escaped in the view. Texts that
  // are meant to be HTML go through AddPubHtml and AddPrivateHtml instead.
  Room().AddHint(u"<b>粗</b>");
  Room().AddPubHint(u"公告<i>");
  EXPECT_TRUE(PrivateHas("&lt;b&gt;粗&lt;/b&gt;"));
  EXPECT_EQ(Private().find("<b>粗"), std::string::npos);
  EXPECT_TRUE(PublicHas("公告&lt;i&gt;"));
  // Entry 3's length byte says 255: it is held to its 250 bytes, which end
  // with the packet.
  auto peer = RoomServer(99, {"--welcome-texts", R"(["一号", "", "", "四号"])", "--welcome-len", "3:255"});
  EnterAndSettle(*peer, 99);
  EXPECT_TRUE(PrivateHas("一号"));
  EXPECT_TRUE(PrivateHas("四号"));
  EXPECT_EQ(peer->Received(31101).size(), 1u);
  // Four empty texts: nothing to show, and the user list is asked for.
  const std::size_t lines = View(Skin().Web_Private).AppendedLog().size();
  peer->Control(R"({"push": "welcome", "texts": ["", "", "", ""]})");
  // The welcome leads to the request for the user list even when it has nothing to show. If it did
  // not, the exchange after the login would stop here and the wait would not end.
  ASSERT_TRUE(Pump([&] { return peer->Received(31101).size() == 2; }));
  manualpump::PumpFor(100);
  EXPECT_EQ(View(Skin().Web_Private).AppendedLog().size(), lines);
}

TEST_F(RoomTest, TheOtherSlotsDoWhatTheyName) {
  Open();
  TRoomFormSkinMng& s = Skin();
  Room().AddPubHtml(u"<p>公</p>");
  Room().AddPrivateHtml(u"<p>私</p>");
  ASSERT_TRUE(PublicHas("<p>公</p>"));
  ASSERT_TRUE(PrivateHas("<p>私</p>"));
  // These three calls must leave the views alone. The private text added before them is still
  // there when the public view is cleared.
  Room().NoOp1(1, 2);
  Room().NoOp2(3, 4);
  Room().NoOp3();
  Room().ClearPubView();
  EXPECT_EQ(View(s.Web_Pub).Body(), "");
  EXPECT_NE(View(s.Web_Private).Body(), "");
  Room().AddPubHtml(u"<p>公</p>");
  // The text must be in the view before both views are cleared, or an empty body afterwards would
  // prove nothing.
  ASSERT_TRUE(Pump([&] { return !View(s.Web_Pub).Body().empty(); }));
  Room().ClearAllView();
  EXPECT_EQ(View(s.Web_Pub).Body(), "");
  EXPECT_EQ(View(s.Web_Private).Body(), "");
  Room().SetAutoScroll(false);
  EXPECT_FALSE(s.Web_Pub->AutoScroll());
  EXPECT_FALSE(s.Web_Private->AutoScroll());
  // Quick replies and the clipboard's text go into the chat bar's editor.
  plat::SetClipboardText(u"！");
  // The inserted text and the pasted text are joined in the order of the calls, so the second goes
  // in after the first and does not replace it.
  Room().InsertChatText(u"你好");
  Room().PasteChatText();
  EXPECT_EQ(Room().Chat().Editor()->Text2(), u"你好！");
  Room().SetRecVolume(70);
  EXPECT_TRUE(Has(RoomPartJournal(), "TLocalVideoForm.SetVolume 70"));
  // Slots without a receiver are left alone.
  Room().SetPlayVolume(40);
  Room().SetPlayAudio(false);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(Room().Video(i).SlotCalls().CallsOf("SetRecv").empty());
  // The pointer starts with its own address, so it is not null. Finding it null afterwards proves
  // that the refused query cleared it.
  void* obj = &obj;
  EXPECT_EQ(Room().QueryInterface(TGUID{}, &obj), E_NOINTERFACE);
  EXPECT_EQ(obj, nullptr);
  // The room is not owned by reference counts. After AddRef and Release it must still exist, which
  // reading its caption confirms.
  Room().AddRef();
  Room().Release();
  EXPECT_EQ(Room().Caption(), u"房间");
  // Closing only hides.
  Room().Show();
  Room().Close();
  EXPECT_FALSE(Room().Visible());
  Room().Show();
  EXPECT_TRUE(Room().Visible());
}

}  // namespace
