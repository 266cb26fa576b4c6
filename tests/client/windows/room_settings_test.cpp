// The room settings windows and the managers window against the scripted
// room server (127.0.0.171-179): what the settings record 35003 carries
// (the peer decodes every shown field and compares every other byte with
// the room record it last sent), the cuts of the texts, the numbers typed,
// the rights checked at the moment of sending, and the managers lists.
#include "room_fixture.h"

#include "ufrmRoomSetAdvForm.h"
#include "ufrmRoomSetStdForm.h"
#include "ufrmSetMngForm.h"
#include "uRoomSetRecord.h"
#include "uRoomSetWindows.h"
#include "vg_buttons.h"

namespace {

using namespace roomfix;

// The own group (2) and the rights it holds in these tests.
constexpr Byte kOwnGroup = 2;

class RoomSettingsTest : public RoomTest {
 protected:
  void TearDown() override {
    adv.reset();
    std_.reset();
    mng.reset();
    peer.reset();
    plat::HeadlessDialogBackend().Reset();
    RoomTest::TearDown();
  }

  // The room entered on 127.0.0.<host> with room rights 4 and 5 held.
  void EnterRoom(int host, const std::vector<std::string>& more = {}) {
    Open();
    SetRights(true, true);
    peer = RoomServer(host, more);
    EnterAndSettle(*peer, host);
    plat::HeadlessDialogBackend().Reset();
  }
  // Room rights 4 and 5 of the own group, as the room's table has them now.
  void SetRights(bool four, bool five) {
    const std::span<Byte> img(Common->DbConfig);
    const std::size_t at = dbconfig::kRoomRights.Offset;
    dbconfig::PutU32(img, at, 2);
    const Byte rows[2][3] = {{kOwnGroup, 4, Byte(four)}, {kOwnGroup, 5, Byte(five)}};
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 3; ++j) img[at + 4 + 3 * i + j] = rows[i][j];
    if (hall) Rights().LoadFromImage(Common->DbConfig);
  }
  TRoomCmdMng& Rights() { return Room().Tables().RoomCmds; }

  TfrmRoomSetAdvForm& Adv() {
    adv = std::make_unique<TfrmRoomSetAdvForm>(hall.get(), *Common, Room().RoomNet(), Rights());
    adv->LoadRoom(Common->CurRoom.data());
    return *adv;
  }
  TfrmRoomSetStdForm& Std() {
    std_ = std::make_unique<TfrmRoomSetStdForm>(nullptr, *Common, Room().RoomNet(), Rights());
    return *std_;
  }
  TfrmSetMngForm& Mng() {
    mng = std::make_unique<TfrmSetMngForm>(nullptr, *Common, Room().RoomNet(), Rights());
    return *mng;
  }
  static void Click(TvgVisualObject* o) {
    ASSERT_NE(o, nullptr);
    ASSERT_TRUE(o->OnClick);
    o->OnClick(o);
  }
  // The reports of cmd; of 34001 only the managers' codes 14-17 (the room
  // sends others of its own).
  std::vector<std::string> Reports(unsigned cmd) {
    std::vector<std::string> r;
    for (const std::string& l : peer->Received(cmd)) {
      if (cmd != 34001) {
        r.push_back(l);
        continue;
      }
      for (const char* code : {"\"code\": 14,", "\"code\": 15,", "\"code\": 16,", "\"code\": 17,"})
        if (l.find(code) != std::string::npos) r.push_back(l);
    }
    return r;
  }
  // The n-th report of cmd (from 1), waited for.
  std::string Report(unsigned cmd, std::size_t n) {
    EXPECT_TRUE(Pump([&] { return Reports(cmd).size() >= n; })) << cmd;
    const auto r = Reports(cmd);
    return r.size() >= n ? r[n - 1] : std::string();
  }
  // Nothing more of cmd arrives after a round trip of another request.
  void ExpectNoMore(unsigned cmd, std::size_t had) {
    const std::size_t keep = peer->Received(31022).size();
    Room().RoomNet().SendGetMicState();
    ASSERT_TRUE(peer->WaitReceived(31022, keep + 1, 10000, [] { manualpump::PumpFor(10); }));
    EXPECT_EQ(Reports(cmd).size(), had);
  }
  static bool Clean(const std::string& report) { return report.find("\"errors\": []") != std::string::npos; }

  std::unique_ptr<TNetPeer> peer;
  std::unique_ptr<TfrmRoomSetAdvForm> adv;
  std::unique_ptr<TfrmRoomSetStdForm> std_;
  std::unique_ptr<TfrmSetMngForm> mng;
};

std::string Repeat(const std::string& s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

TEST_F(RoomSettingsTest, AdvancedWindowCutsTheNameOnACharacterAndKeepsWhatItDoesNotShow) {
  EnterRoom(171);
  TfrmRoomSetAdvForm& f = Adv();
  TRoomSetAdvFormSkinMng& s = f.Skin();
  EXPECT_EQ(Text(s.Edit("E_RoomName").Text()), "测试房间");
  EXPECT_FALSE(s.E_Robot_RegUserCount->Visible()) << "nobody is the robot administrator by default";
  // "a" and twenty three-byte characters: 61 bytes, one over the field.
  s.Edit("E_RoomName").SetText(plat::FromUtf8("a" + Repeat("房", 20)));
  s.Edit("E_Url_Pub").SetText(plat::FromUtf8("http://x/" + Repeat("页", 60)));
  s.C_DisableMic->SetIsChecked(true);
  Click(s.B_OK);
  const std::string r = Report(35003, 1);
  EXPECT_TRUE(Clean(r)) << r;
  EXPECT_NE(r.find("\"room_name\": \"a" + Repeat("房", 19) + "\""), std::string::npos) << r;
  // 100 code-page bytes: the nine of the address and 45 whole characters.
  EXPECT_NE(r.find("\"url_pub\": \"http://x/" + Repeat("页", 45) + "\""), std::string::npos) << r;
  EXPECT_NE(r.find("\"no_mic\": 1"), std::string::npos) << r;
  EXPECT_NE(r.find("\"max_users\": 0"), std::string::npos) << "the room's limit as it was";
  EXPECT_FALSE(f.Visible());
}

TEST_F(RoomSettingsTest, AdvancedWindowsLinkOpensTheManagementPageWithTheDigestNeverLogged) {
  EnterRoom(170);
  Common->CurLine.RoomMng = u"http://127.0.0.170:8021/roommng";
  TfrmRoomSetAdvForm& f = Adv();
  plat::RecordingShellBackend().Clear();
  Click(f.Skin().L_Mng);
  const auto opened = plat::RecordingShellBackend().Opened();
  ASSERT_EQ(opened.size(), 1u);
  // The digest goes to the page only (the fixture checks no log line holds it).
  EXPECT_EQ(plat::AsciiLower(opened[0].target),
            "http://127.0.0.170:8021/roommng?uid=10001&pas=" + digest + "&ctype=center");
}

TEST_F(RoomSettingsTest, AdvancedWindowReadsTheUserLimitAsANumberThatFits) {
  EnterRoom(172);
  const struct {
    const char* Typed;
    const char* Sent;
  } rows[] = {{"", "100"}, {"abc", "100"}, {" 250 ", "250"}, {"2147483647", "2147483647"},
              {"2147483648", "100"}, {"12a", "100"}, {"-3", "-3"}};
  std::size_t n = 0;
  for (const auto& row : rows) {
    TfrmRoomSetAdvForm& f = Adv();
    f.Skin().Edit("E_MaxUserCount").SetText(plat::FromUtf8(row.Typed));
    f.B_OKClick();
    const std::string r = Report(35003, ++n);
    EXPECT_TRUE(Clean(r)) << r;
    EXPECT_NE(r.find(std::string("\"max_users\": ") + row.Sent + ","), std::string::npos) << row.Typed << ": " << r;
  }
}

TEST_F(RoomSettingsTest, AdvancedWindowAppliesItsFieldsToTheRoomAsItIsAtOk) {
  EnterRoom(173);
  TfrmRoomSetAdvForm& f = Adv();
  f.Skin().Edit("E_RoomName").SetText(u"新名字");
  // Another manager changes the room while the window is open: the stream
  // port and the three-way choice, which this window does not show.
  peer->Control(R"({"push": "roomset", "base_port": 7123, "value2": 2})");
  ASSERT_TRUE(Pump([&] { return Common->CurRoom[1094] == 2; }));
  f.B_OKClick();
  const std::string r = Report(35003, 1);
  EXPECT_TRUE(Clean(r)) << "the other manager's change stays: " << r;
  EXPECT_NE(r.find("\"choice\": 2"), std::string::npos) << r;
  EXPECT_NE(r.find("\"room_name\": \"新名字\""), std::string::npos) << r;
}

TEST_F(RoomSettingsTest, RobotCountsAreTheAdministratorsAndReadAsSixteenBitNumbers) {
  EnterRoom(174);
  // Not the administrator: hidden, and the room's counts are sent as they are.
  {
    TfrmRoomSetAdvForm& f = Adv();
    for (TvgVisualObject* o : {f.Skin().L_Robot, f.Skin().E_Robot_RegUserCount, f.Skin().E_Robot_VipUserCount})
      EXPECT_FALSE(o->Visible());
    f.Skin().Edit("E_Robot_RegUserCount").SetText(u"7");
    f.B_OKClick();
    const std::string r = Report(35003, 1);
    EXPECT_TRUE(Clean(r)) << r;
    EXPECT_NE(r.find("\"robot_reg\": 0"), std::string::npos) << r;
  }
  // The administrator named in Config\set.xml.
  Common->ConfigMng.reset();
  {
    std::ofstream(plat::ResolvePath(Common->AppPath + "Config/set.xml"))
        << "<?xml version=\"1.0\" encoding=\"utf-8\"?><root><RobotAdminID value=\"10001\"/></root>";
  }
  Common->ConfigMng = std::make_unique<Tv3ConfigMng>(Common->AppPath);
  const struct {
    const char* Reg;
    const char* Vip;
    const char* SentReg;
    const char* SentVip;
  } rows[] = {{"12", "65535", "12", "65535"}, {"65536", "-1", "0", "0"}, {"abc", " 3", "0", "3"}};
  std::size_t n = 1;
  for (const auto& row : rows) {
    TfrmRoomSetAdvForm& f = Adv();
    ASSERT_EQ(f.RobotAdminID(), kUser);
    EXPECT_TRUE(f.Skin().E_Robot_VipUserCount->Visible());
    f.Skin().Edit("E_Robot_RegUserCount").SetText(plat::FromUtf8(row.Reg));
    f.Skin().Edit("E_Robot_VipUserCount").SetText(plat::FromUtf8(row.Vip));
    f.B_OKClick();
    const std::string r = Report(35003, ++n);
    EXPECT_TRUE(Clean(r)) << r;
    EXPECT_NE(r.find(std::string("\"robot_reg\": ") + row.SentReg + ","), std::string::npos) << row.Reg << r;
    EXPECT_NE(r.find(std::string("\"robot_vip\": ") + row.SentVip + ","), std::string::npos) << row.Vip << r;
  }
}

TEST_F(RoomSettingsTest, StandardWindowSendsItsTextsCutOnCharactersAndAHiddenPassword) {
  EnterRoom(175);
  TfrmRoomSetStdForm& f = Std();
  TRoomSetStdFormSkinMng& s = f.Skin();
  EXPECT_NE(Text(s.Edit("E_WelCome").Text()).find("{NickNameIDA}"), std::string::npos) << "loaded from the room";
  EXPECT_TRUE(s.R_unLock->IsChecked());
  EXPECT_FALSE(s.R_Lock->IsChecked());
  EXPECT_TRUE(s.R_0->IsChecked());
  TSkinEdit& pass = s.Edit("E_RoomPass");
  EXPECT_TRUE(pass.PasswordMode());
  // Twenty two-byte characters typed: the box keeps 32 bytes.
  pass.SetText(plat::FromUtf8(Repeat("密", 20)));
  EXPECT_EQ(Text(pass.Text()), Repeat("密", 16));
  // 181 bytes: "ab" and 59 three-byte characters; the field takes 180.
  s.Edit("E_Content").SetText(plat::FromUtf8("ab" + Repeat("公", 60)));
  s.Edit("E_WelCome").SetText(plat::FromUtf8("x" + Repeat("欢", 70)));
  s.Edit("E_RoomMessage").SetText(u"消息");
  s.R_Lock->SetIsChecked(true);
  EXPECT_FALSE(s.R_unLock->IsChecked()) << "one group";
  Click(s.R_2);
  EXPECT_FALSE(s.R_0->IsChecked());
  EXPECT_TRUE(s.R_2->IsChecked());
  s.C_DisableGuest->SetIsChecked(true);
  Click(s.B_OK);
  const std::string r = Report(35003, 1);
  EXPECT_TRUE(Clean(r)) << r;
  EXPECT_NE(r.find("\"content\": \"ab" + Repeat("公", 59) + "\""), std::string::npos) << r;
  EXPECT_NE(r.find("\"welcome\": \"x" + Repeat("欢", 66) + "\""), std::string::npos) << r;
  EXPECT_NE(r.find("\"room_message\": \"消息\""), std::string::npos) << r;
  EXPECT_NE(r.find("\"room_pass\": \"" + Repeat("密", 8) + "\""), std::string::npos) << r;
  EXPECT_NE(r.find("\"locked\": 1"), std::string::npos) << r;
  EXPECT_NE(r.find("\"no_guest\": 1"), std::string::npos) << r;
  EXPECT_NE(r.find("\"choice\": 2"), std::string::npos) << r;
}

TEST_F(RoomSettingsTest, AWindowWhoseRightWasTakenSendsNothing) {
  EnterRoom(176);
  TfrmRoomSetStdForm& s = Std();
  TfrmRoomSetAdvForm& a = Adv();
  TfrmSetMngForm& m = Mng();
  SetRights(false, false);
  s.B_OKClick();
  a.B_OKClick();
  m.Skin().Edit("E_Black").SetText(u"30001");
  m.B_BlackAddClick();
  ExpectNoMore(35003, 0);
  ExpectNoMore(34001, 0);
  const auto& msgs = plat::HeadlessDialogBackend().Messages();
  ASSERT_EQ(msgs.size(), 3u);
  EXPECT_EQ(Text(msgs[0].Text), "您没有管理房间的权限");
  EXPECT_EQ(Text(msgs[1].Text), "您没有房间设置权限");
  // Right 4 alone: the standard window sends, the advanced one does not.
  SetRights(true, false);
  Std().B_OKClick();
  EXPECT_TRUE(Clean(Report(35003, 1)));
  Adv().B_OKClick();
  ExpectNoMore(35003, 1);
}

// A 50002 answer built here: the counts and [actor, id] entries.
std::vector<Byte> MngList(Cardinal mngCount, Cardinal blackCount, std::size_t size = TfrmSetMngForm::kMngListSize) {
  std::vector<Byte> p(std::max<std::size_t>(size, 3236));
  PutU32(p, 0, 50002);
  PutU32(p, 12, mngCount);
  PutU32(p, 1624, blackCount);
  for (Cardinal i = 0; i < 201; ++i) {
    PutU32(p, 16 + 8 * i, 10001);
    PutU32(p, 20 + 8 * i, 30000 + i);
    PutU32(p, 1628 + 8 * i, 10002);
    PutU32(p, 1632 + 8 * i, 40000 + i);
  }
  p.resize(size);
  return p;
}

TEST_F(RoomSettingsTest, ManagersListsTakeTheAnswerOfItsSizeOnlyAndAtMostTheEntriesItHolds) {
  EnterRoom(177);
  TfrmSetMngForm& m = Mng();
  plat::NativeListView& mngs = *m.Skin().List_Mng->Obj();
  plat::NativeListView& blacks = *m.Skin().List_Black->Obj();
  ASSERT_EQ(mngs.Columns().size(), 3u);
  EXPECT_EQ(Text(mngs.Columns()[1].Caption), "管理员ID");
  EXPECT_EQ(blacks.Columns()[2].Width, 77);
  const struct {
    Cardinal Mng, Black;
    std::size_t Size;
    int Rows, BlackRows;
  } rows[] = {{2, 3, 3236, 2, 3}, {0, 0, 3235, 2, 3}, {0, 0, 3237, 2, 3}, {201, 0, 3236, 201, 0},
              {300, 0xFFFFFFFF, 3236, 201, 201}, {0, 1, 3236, 0, 1}};
  for (const auto& row : rows) {
    const auto p = MngList(row.Mng, row.Black, row.Size);
    m.DoPack(50002, p.data(), static_cast<Integer>(p.size()));
    EXPECT_EQ(mngs.Count(), row.Rows) << row.Mng << "/" << row.Size;
    EXPECT_EQ(blacks.Count(), row.BlackRows) << row.Black << "/" << row.Size;
  }
  EXPECT_EQ(Text(blacks.Items(0).Caption), "0");
  EXPECT_EQ(Text(blacks.Items(0).SubItems[0]), "40000");
  EXPECT_EQ(Text(blacks.Items(0).SubItems[1]), "10002");
}

TEST_F(RoomSettingsTest, ManagersButtonsSendTheirCommandsForValidIdsOnly) {
  EnterRoom(178);
  TfrmSetMngForm& m = Mng();
  TRoomSetMngFormSkinMng& s = m.Skin();
  auto& dialogs = plat::HeadlessDialogBackend();
  // Ids that are no user: refused with the hint, nothing asked or sent.
  for (const char* bad : {"0", "abc", "-5", "", "4294967296"}) {
    dialogs.Reset();
    s.Edit("E_Mng").SetText(plat::FromUtf8(bad));
    Click(s.B_MngAdd);
    s.Edit("E_Black").SetText(plat::FromUtf8(bad));
    Click(s.B_BlackAdd);
    ASSERT_EQ(dialogs.Messages().size(), 2u) << bad;
    EXPECT_EQ(Text(dialogs.Messages()[0].Text), "请您输入正确的管理员ID");
    EXPECT_EQ(Text(dialogs.Messages()[1].Text), "请您输入正确的黑名单ID");
    EXPECT_TRUE(dialogs.Questions().empty());
  }
  // Without a selected row.
  dialogs.Reset();
  Click(s.B_MngDel);
  Click(s.B_BlackDel);
  ASSERT_EQ(dialogs.Messages().size(), 2u);
  EXPECT_EQ(Text(dialogs.Messages()[0].Text), "请选择您想删除的管理员ID");
  EXPECT_EQ(Text(dialogs.Messages()[1].Text), "请选择您想删除的黑名单ID");
  ExpectNoMore(34001, 0);
  // The question answered No, then Yes.
  dialogs.Reset();
  s.Edit("E_Mng").SetText(u"30005");
  dialogs.QueueNo();
  Click(s.B_MngAdd);
  ASSERT_EQ(dialogs.Questions().size(), 1u);
  EXPECT_EQ(Text(dialogs.Questions()[0].Text), "你确定要添加ID30005为管理员");
  EXPECT_EQ(Text(dialogs.Questions()[0].Caption), "提示");
  ExpectNoMore(34001, 0);
  dialogs.QueueYes();
  Click(s.B_MngAdd);
  std::string r = Report(34001, 1);
  EXPECT_TRUE(Clean(r)) << r;
  EXPECT_NE(r.find("\"code\": 16, \"user\": 10001, \"key\": 9090, \"target\": 30005, \"arg1\": 0, \"arg2\": 0"),
            std::string::npos) << r;
  s.Edit("E_Black").SetText(u" 40006 ");
  Click(s.B_BlackAdd);
  r = Report(34001, 2);
  EXPECT_NE(r.find("\"code\": 14, \"user\": 10001, \"key\": 9090, \"target\": 40006,"), std::string::npos) << r;
  // Removing the selected rows.
  const auto p = MngList(3, 3);
  m.DoPack(50002, p.data(), static_cast<Integer>(p.size()));
  s.List_Mng->Obj()->SetItemIndex(2);
  Click(s.B_MngDel);
  r = Report(34001, 3);
  EXPECT_NE(r.find("\"code\": 17, \"user\": 10001, \"key\": 9090, \"target\": 30002,"), std::string::npos) << r;
  s.List_Black->Obj()->SetItemIndex(1);
  Click(s.B_BlackDel);
  r = Report(34001, 4);
  EXPECT_NE(r.find("\"code\": 15, \"user\": 10001, \"key\": 9090, \"target\": 40001,"), std::string::npos) << r;
  // Closing only hides the window.
  m.Show();
  Click(s.B_Close);
  EXPECT_FALSE(m.Visible());
}

TEST_F(RoomSettingsTest, TheManagersMenuOpensTheWindowsAndTheServersListsFillThem) {
  // Three hundred managers announced, 201 in the answer; two blacklisted.
  std::string mngs;
  for (int i = 0; i < 201; ++i) mngs += (i ? ", [10001, " : "[10001, ") + std::to_string(30000 + i) + "]";
  EnterRoom(179, {"--mng-lists", "{\"mng\": [" + mngs + "], \"mng_count\": 300, \"black\": [[10002, 40001], [10002, 40002]]}"});
  plat::MenuItem* lists = dm->FindItem(u"N_Mng_SetMng");
  ASSERT_NE(lists, nullptr);
  lists->OnClick(lists);
  TfrmSetMngForm* m = RoomSetManagersWindow();
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(m->Visible());
  plat::NativeListView& l = *m->Skin().List_Mng->Obj();
  ASSERT_TRUE(Pump([&] { return l.Count() == 201; })) << l.Count();
  EXPECT_EQ(Text(l.Items(200).SubItems[0]), "30200");
  EXPECT_EQ(m->Skin().List_Black->Obj()->Count(), 2);
  // The same window again, the lists asked for again.
  Click(m->Skin().B_Close);
  lists->OnClick(lists);
  EXPECT_EQ(RoomSetManagersWindow(), m);
  EXPECT_TRUE(m->Visible());
  EXPECT_TRUE(peer->WaitReceived(50001, 2, 10000, [] { manualpump::PumpFor(10); }));
  // The standard settings: a welcome typed, OK.
  plat::MenuItem* base = dm->FindItem(u"N_Mng_RoomSetBase");
  ASSERT_NE(base, nullptr);
  base->OnClick(base);
  auto* f = dynamic_cast<TfrmRoomSetStdForm*>(LastRoomSetWindow());
  ASSERT_NE(f, nullptr);
  f->Skin().Edit("E_WelCome").SetText(u"欢迎大家");
  Click(f->Skin().B_OK);
  std::string r = Report(35003, 1);
  EXPECT_TRUE(Clean(r)) << r;
  EXPECT_NE(r.find("\"welcome\": \"欢迎大家\""), std::string::npos) << r;
  EXPECT_EQ(LastRoomSetWindow(), nullptr) << "closed by OK";
  // The advanced settings, loaded from the room.
  plat::MenuItem* adv = dm->FindItem(u"N_Mng_RoomSetAdv");
  ASSERT_NE(adv, nullptr);
  adv->OnClick(adv);
  auto* a = dynamic_cast<TfrmRoomSetAdvForm*>(LastRoomSetWindow());
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(Text(a->Skin().Edit("E_RoomName").Text()), "测试房间");
  // Its timed broadcasts link: the window of that part, through its hook.
  plat::Form* owner = nullptr;
  TimerMessagesWindowHook() = [&](plat::Form* o) { owner = o; };
  Click(a->Skin().L_RoomMessage);
  TimerMessagesWindowHook() = nullptr;
  EXPECT_EQ(owner, a);
  Click(a->Skin().B_Cancel);
  EXPECT_EQ(LastRoomSetWindow(), nullptr);
  ExpectNoMore(35003, 1);
}

}  // namespace
