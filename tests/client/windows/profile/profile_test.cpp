// The profile windows on headless windows and the virtual clock: the own
// profile window opened by the hall for the scripted hall server's profile
// answer and saved back to it (tests/peers/hall_server.py checks every
// field, and that the bytes no field names come back unchanged), the face
// picker's groups and the face levels, the read-only user info window and
// the user hint card with its 3000 ms hiding.
#include <cmath>
#include <filesystem>

#include "../../core/netpeer.h"
#include "../../../support/lsan_fonts.h"  // the skins lay out text with pango
#include "forms.h"
#include "uDataMng.h"
#include "uDbConfig.h"
#include "uHallNetMng.h"
#include "uUserMng.h"
#include "ufrmFaceSelForm.h"
#include "ufrmHall.h"
#include "ufrmUserHintForm.h"
#include "ufrmUserInfoForm.h"
#include "ufrmUserSetForm.h"
#include "vg_buttons.h"
#include "vg_objects.h"
#include "vg_scrollbox.h"
#include "vg_textbox.h"
#include "vg_v4.h"
#include "windows_fixture.h"

using winfix::WindowsFixture;

namespace {

constexpr Cardinal kUser = 10001;
const char* const kPass = "secret";

// The session's room configuration with user group 2 (the own user's) at
// the given face level, and car 1.
void WriteTables(TCommon& c, Byte FaceLevel) {
  const std::span<Byte> img(c.DbConfig);
  TUserGroupInfo g;
  g.Id = 2;
  g.Name.Set("会员");
  g.FaceLevel = FaceLevel;
  g.Write(img.subspan(dbconfig::kUserGroups.Offset + 4, TUserGroupInfo::Size));
  dbconfig::PutU32(img, dbconfig::kUserGroups.Offset, 1);
  TCarInfo car;
  car.Id = 1;
  car.Name.Set("跑车");
  car.Write(img.subspan(dbconfig::kCars.Offset + 4, TCarInfo::Size));
  dbconfig::PutU32(img, dbconfig::kCars.Offset, 1);
}

class ProfileTest : public WindowsFixture {
 protected:
  void TearDown() override {
    forms.clear();
    hall.reset();
    HallWindows() = THallWindows{};
    WindowsFixture::TearDown();
  }

  // A logged-in session on line `ip` with the hall as the frame makes it;
  // the hall's profile answers open own profile windows as in the program.
  void Open(const std::string& ip, Byte FaceLevel = 0) {
    vgRegisterV4Classes();
    Start({{"一线", ip}});
    TCommon& c = *Common;
    c.CurLine = c.ConfigMng->Lines[0];
    c.LineCode = 71;
    c.UserID = kUser;
    c.UserPass = plat::FromUtf8(kPass);
    TRoomUserInfo me;
    me.UserID = kUser;
    me.NickName.Set("小明");
    me.HeaderIndex = 1001;
    me.UserType = 2;
    me.Write(c.MyUser);
    WriteTables(c, FaceLevel);
    groups.LoadFromCommon();
    HallWindows().ShowOwnProfile = [this](TfrmHall& h, std::span<const Byte> rec) {
      auto f = std::make_unique<TfrmUserSetForm>(&h, h.HallNet(), &groups);
      f->SetUserInfo(rec.first<profile::kRecordSize>());
      f->Show();
      forms.push_back(std::move(f));
    };
    hall = std::make_unique<TfrmHall>(nullptr);
    hall->LoadWebPages();
    hall->AfterLogin();
    secrets = {kPass, "old-secret", "new-secret"};
  }
  // Asks for the own profile and waits for its window.
  TfrmUserSetForm& Profile(TNetPeer& peer) {
    const std::size_t n = forms.size();
    hall->GetMyUserInfo();
    EXPECT_TRUE(peer.WaitReceived(10105, 1, 5000));
    EXPECT_TRUE(Pump([&] { return forms.size() == n + 1; }));
    if (forms.size() != n + 1) throw std::runtime_error("no profile window");
    return *forms.back();
  }
  // Waits for the n-th save and gives its report line.
  std::string Saved(TNetPeer& peer, std::size_t n = 1) {
    EXPECT_TRUE(peer.WaitReceived(10107, n, 5000, [] { plat::GuiManualLoop().RunFor(1); }));
    const auto r = peer.Received(10107);
    return r.size() >= n ? r[n - 1] : std::string();
  }
  static bool Pump(const std::function<bool()>& done, int ms = 5000) { return manualpump::PumpUntil(done, ms); }
  static std::string Field(const std::string& name, const std::string& value) {
    return "\"" + name + "\": \"" + value + "\"";
  }

  TUserGroupMng groups;
  std::unique_ptr<TfrmHall> hall;
  std::vector<std::unique_ptr<TfrmUserSetForm>> forms;
};

TEST_F(ProfileTest, OwnProfileFromTheHallServerIsShownEditedAndSavedBack) {
  TNetPeer peer("hall_server.py",
                {"--line", "127.0.0.163", "--user", "10001", "--nick", "小明同学", "--face", "1005", "--profile",
                 "online=31719840", "--profile", "note=你好", "--profile", "sex=0", "--profile", "age=31",
                 "--profile", "province=广东", "--profile", "city=深圳", "--profile", "addr=深南大道1号", "--profile",
                 "postcode=518000", "--profile", "tel=0755-1234", "--profile", "realname=王明", "--profile",
                 "homepage=http://a.example/", "--profile", "visibility=2"});
  Open("127.0.0.163");
  TfrmUserSetForm& f = Profile(peer);
  TUserSetFormSkinMng& s = f.Skin();
  EXPECT_TRUE(f.Visible());
  EXPECT_EQ(f.OwnerForm(), static_cast<plat::Form*>(hall.get()));
  // What the record says, box by box.
  EXPECT_EQ(s.E_UserID->Text(), u"10001");
  EXPECT_EQ(s.E_NickName->Text(), u"小明同学");
  EXPECT_EQ(s.img_HD->v4ResName(), u"face\\1005_2.png");
  EXPECT_EQ(s.L_OnlineTime->Text(), u"1年2天3小时4分");
  EXPECT_EQ(s.E_Memo->Text(), u"你好");
  EXPECT_EQ(s.C_Sex->ItemIndex(), 0);
  EXPECT_EQ(s.C_Sex->Item(0), u"女");
  EXPECT_EQ(s.C_Country->Item(s.C_Country->ItemIndex()), u"中国");
  EXPECT_EQ(s.C_Province->Item(s.C_Province->ItemIndex()), u"广东");
  EXPECT_EQ(s.C_City->Item(s.C_City->ItemIndex()), u"深圳");
  EXPECT_EQ(s.C_City->Count(), 5);  // the five cities of the province's number
  EXPECT_EQ(s.E_Age->Text(), u"31");
  EXPECT_EQ(s.E_Addr->Text(), u"深南大道1号");
  EXPECT_EQ(s.E_PostCode->Text(), u"518000");
  EXPECT_EQ(s.E_Tel->Text(), u"0755-1234");
  EXPECT_EQ(s.E_RealName->Text(), u"王明");
  EXPECT_EQ(s.E_HomePage->Text(), u"http://a.example/");
  EXPECT_EQ(s.E_Moblie->Text(), u"");
  EXPECT_FALSE(s.R_0->IsChecked());
  EXPECT_FALSE(s.R_1->IsChecked());
  EXPECT_TRUE(s.R_2->IsChecked());
  EXPECT_TRUE(s.E_NewPass->Password());
  EXPECT_EQ(s.PageIndex(), 0);
  EXPECT_TRUE(s.P_UserInfo->Visible());
  // The skin switches the pages.
  s.B_UserPass->Click();
  EXPECT_EQ(s.PageIndex(), 2);
  EXPECT_TRUE(s.P_UserPass->Visible());
  EXPECT_FALSE(s.P_UserInfo->Visible());

  // Another province: its cities, the first selected; a visibility button
  // leaves the city the user then chose alone.
  s.C_Province->SetItemIndex(s.C_Province->IndexOf(u"浙江"));
  ASSERT_EQ(s.C_City->Count(), 3);
  EXPECT_EQ(s.C_City->ItemIndex(), 0);
  EXPECT_EQ(s.C_City->Item(0), u"杭州");
  s.C_City->SetItemIndex(2);
  s.R_0->Click();
  EXPECT_TRUE(s.R_0->IsChecked());
  EXPECT_FALSE(s.R_2->IsChecked());
  EXPECT_EQ(s.C_City->Item(s.C_City->ItemIndex()), u"温州");

  // Ten Chinese characters are 30 bytes and fit whole; an address of 43
  // bytes is cut to 40 on a character boundary; the telephone box keeps
  // ASCII only; an age that is no number is saved as 0.
  s.E_NickName->SetText(u"一二三四五六七八九");
  for (char16_t typed : {u'十', u'零'}) {  // the box takes ten characters from the user
    s.E_NickName->SetSelStart(static_cast<int>(s.E_NickName->Text().size()));
    Word key = 0;
    WideChar ch = typed;
    s.E_NickName->KeyDown(key, ch, TShiftState{});
  }
  EXPECT_EQ(s.E_NickName->Text(), u"一二三四五六七八九十");
  s.E_Addr->SetText(u"a一二三四五六七八九十甲乙丙丁");
  s.E_Tel->SetText(u"020-８８12");
  EXPECT_EQ(s.E_Tel->Text(), u"020-12");
  s.E_Age->SetText(u"abc");
  s.C_Sex->SetItemIndex(1);
  s.C_ChangePass->SetIsChecked(true);
  s.E_OldPass->SetText(u"old-secret");
  s.E_NewPass->SetText(u"new-secret");
  s.E_NewPass2->SetText(u"new-secret");
  s.B_OK->Click();
  const std::string saved = Saved(peer);
  EXPECT_NE(saved.find("\"errors\": []"), std::string::npos) << saved;
  for (const std::string& piece :
       {Field("nick", "一二三四五六七八九十"), Field("addr", "a一二三四五六七八九十甲乙丙"), Field("tel", "020-12"),
        Field("province", "浙江"), Field("city", "温州"), Field("note", "你好"), Field("country", "中国"),
        Field("realname", "王明"), Field("postcode", "518000"), Field("homepage", "http://a.example/"),
        Field("pass_a", "old-secret"), Field("pass_b", "new-secret"), std::string("\"age\": 0,"),
        std::string("\"sex\": 1,"), std::string("\"visibility\": 0,"), std::string("\"change\": 1,"),
        std::string("\"face\": 1005,"), std::string("\"user\": 10001,"), std::string("\"online\": 31719840,")})
    EXPECT_NE(saved.find(piece), std::string::npos) << piece << " in " << saved;
  EXPECT_FALSE(f.Visible());
}

// A province or city that is on neither list is shown as received and goes
// back unchanged unless the user picks another.
TEST_F(ProfileTest, PlacesOffTheListsAreKeptAsReceived) {
  struct Case {
    const char* province;
    const char* city;
    int cities;  // entries of the city list
  };
  const Case cases[] = {{"火星", "奥林匹斯", 1}, {"广东", "汕头", 6}, {"", "", 0}};
  std::vector<std::string> args = {"--line", "127.0.0.164", "--user", "10001"};
  TNetPeer peer("hall_server.py", args);
  Open("127.0.0.164");
  std::size_t n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.province);
    // The server answers with the profile of its options; the window's
    // copy is replaced by the case's record before it is shown again.
    TfrmUserSetForm& f = Profile(peer);
    profile::TRecord rec = f.Record();
    profile::PutStr(rec, profile::kProvince, plat::FromUtf8(c.province));
    profile::PutStr(rec, profile::kCity, plat::FromUtf8(c.city));
    f.SetUserInfo(rec);
    TUserSetFormSkinMng& s = f.Skin();
    EXPECT_EQ(s.C_Province->Item(s.C_Province->ItemIndex()), plat::FromUtf8(c.province));
    EXPECT_EQ(s.C_City->Item(s.C_City->ItemIndex()), plat::FromUtf8(c.city));
    EXPECT_EQ(s.C_City->Count(), c.cities);
    s.B_OK->Click();
    const std::string saved = Saved(peer, ++n);
    EXPECT_NE(saved.find("\"errors\": []"), std::string::npos) << saved;
    EXPECT_NE(saved.find(Field("province", c.province)), std::string::npos) << saved;
    EXPECT_NE(saved.find(Field("city", c.city)), std::string::npos) << saved;
  }
}

TEST_F(ProfileTest, MismatchedNewPasswordsSendNothing) {
  TNetPeer peer("hall_server.py", {"--line", "127.0.0.165", "--user", "10001"});
  Open("127.0.0.165");
  TfrmUserSetForm& f = Profile(peer);
  TUserSetFormSkinMng& s = f.Skin();
  s.C_ChangePass->SetIsChecked(true);
  s.E_NewPass->SetText(u"new-secret");
  s.E_NewPass2->SetText(u"new-secreT");
  const std::size_t before = Boxes().size();  // the room window's slots tell of their layouts
  s.B_OK->Click();
  ASSERT_EQ(Boxes().size(), before + 1);
  EXPECT_EQ(Boxes().back(), u"密码不匹配");
  EXPECT_TRUE(f.Visible());
  // Unchecked, the two boxes do not matter: the save goes out, and it is
  // the first the server saw.
  s.C_ChangePass->SetIsChecked(false);
  s.B_OK->Click();
  const std::string saved = Saved(peer);
  EXPECT_NE(saved.find("\"change\": 0,"), std::string::npos) << saved;
  EXPECT_EQ(peer.Received(10107).size(), 1u);
}

// The picker's faces against the own group's face level: up to
// (level + 2) * 1000 is taken, above is refused, an unknown group does
// nothing.
TEST_F(ProfileTest, FaceLevelDecidesWhichFacesAreTaken) {
  TNetPeer peer("hall_server.py", {"--line", "127.0.0.166", "--user", "10001"});
  Open("127.0.0.166", 0);
  TfrmUserSetForm& f = Profile(peer);
  auto face = [&] { return dbconfig::GetU16(f.Record(), profile::kFaceAt); };
  struct Case {
    Byte level;
    int face;
    bool taken;
  };
  const Case cases[] = {{0, 2000, true}, {0, 2001, false}, {1, 2001, true}, {2, 4001, false}, {3, 4001, true},
                        {3, 5001, false}};
  std::size_t boxes = Boxes().size();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.face);
    WriteTables(*Common, c.level);
    groups.LoadFromCommon();
    const Word before = face();
    f.CheckFace(c.face);
    if (c.taken) {
      EXPECT_EQ(face(), c.face);
      EXPECT_EQ(f.Skin().img_HD->v4ResName(), u"face\\" + plat::FromUtf8(std::to_string(c.face)) + u"_2.png");
      EXPECT_EQ(Boxes().size(), boxes);
    } else {
      EXPECT_EQ(face(), before);
      ASSERT_EQ(Boxes().size(), ++boxes);
      EXPECT_EQ(Boxes().back(), u"您的等级不够，不能使用该头像");
    }
  }
  // The own user's group unknown: nothing happens.
  TRoomUserInfo me = TRoomUserInfo::Read(Common->MyUser);
  me.UserType = 7;
  me.Write(Common->MyUser);
  f.CheckFace(1002);
  EXPECT_EQ(face(), 4001);
  EXPECT_EQ(Boxes().size(), boxes);

  // Through the picker: the noble tab at level 3, a click on its first face.
  me.UserType = 2;
  me.Write(Common->MyUser);
  f.ChooseFace();
  TfrmFaceSelForm* picker = f.FaceSel();
  ASSERT_NE(picker, nullptr);
  EXPECT_TRUE(picker->Visible());
  picker->Skin().B_Noble->Click();
  picker->Cell(331 + 2).Image->Click();
  EXPECT_EQ(face(), 4003);
  EXPECT_FALSE(picker->Visible());
  f.ChooseFace();
  EXPECT_EQ(f.FaceSel(), picker);  // made once, shown again
  EXPECT_TRUE(picker->Visible());

  // The save carries the face chosen last.
  f.Skin().B_OK->Click();
  const std::string saved = Saved(peer);
  EXPECT_NE(saved.find("\"face\": 4003,"), std::string::npos) << saved;
  EXPECT_NE(saved.find("\"errors\": []"), std::string::npos) << saved;
}

TEST_F(ProfileTest, FacePickerLaysOutEachGroupInRowsOfEight) {
  vgRegisterV4Classes();
  Start({{"一线", "127.0.0.167"}});
  TfrmFaceSelForm picker(nullptr);
  TFaceSelFormSkinMng& s = picker.Skin();
  const float cw = s.Facebg0->Width(), ch = s.Facebg0->Height();
  ASSERT_GT(cw, 0);
  // Every cell has its own picture and effect, named after its face.
  for (int i = 0; i < TfrmFaceSelForm::kCellCount; ++i) {
    const auto& c = picker.Cell(i);
    ASSERT_NE(c.Image, nullptr) << i;
    EXPECT_NE(c.Effect, nullptr) << i;
    EXPECT_EQ(c.Image->Tag(), TfrmFaceSelForm::FaceOfCell(i));
    EXPECT_EQ(c.Image->v4ResName(), u"Face\\" + plat::FromUtf8(std::to_string(c.Image->Tag())) + u"_2.png");
    EXPECT_TRUE(std::filesystem::is_regular_file(plat::ResolvePath(c.Image->v4ResName()))) << i;
    if (i > 0) {
      EXPECT_EQ(c.Cell->Name(), "Facebg" + std::to_string(i));
    }
  }
  EXPECT_EQ(TfrmFaceSelForm::FaceOfCell(255), 1256);
  EXPECT_EQ(TfrmFaceSelForm::FaceOfCell(256), 2001);
  EXPECT_EQ(TfrmFaceSelForm::FaceOfCell(330), 3035);
  EXPECT_EQ(TfrmFaceSelForm::FaceOfCell(360), 4030);
  EXPECT_EQ(TfrmFaceSelForm::FaceOfCell(361), -1);
  const std::array<TvgCustomButton*, 4> tabs{s.B_Std, s.B_Vip, s.B_Art, s.B_Noble};
  const int counts[] = {256, 40, 35, 30};
  const int rows[] = {32, 5, 5, 4};
  EXPECT_EQ(picker.Group(), 0);  // shown at creation
  for (int g : {3, 1, 2, 0}) {
    SCOPED_TRACE(g);
    tabs[static_cast<std::size_t>(g)]->Click();
    EXPECT_EQ(picker.Group(), g);
    for (int t = 0; t < 4; ++t) EXPECT_EQ(tabs[static_cast<std::size_t>(t)]->IsPressed(), t == g);
    EXPECT_EQ(s.FaceList_bg->Height(), ch * static_cast<float>(rows[g]));
    EXPECT_EQ(s.FaceList_bg->Width(), s.FaceList_sc->Width() - 25);
    EXPECT_EQ(s.FaceList_bg->Position()->X(), 5);
    int shown = 0;
    for (int i = 0; i < TfrmFaceSelForm::kCellCount; ++i) shown += picker.Cell(i).Cell->Visible();
    EXPECT_EQ(shown, counts[g]);
    const int first = TfrmFaceSelForm::kGroups[static_cast<std::size_t>(g)].FirstCell;
    for (int k = 0; k < counts[g]; ++k) {
      const auto* cell = picker.Cell(first + k).Cell;
      ASSERT_TRUE(cell->Visible());
      EXPECT_EQ(cell->Position()->X(), cw * static_cast<float>(k % 8));
      EXPECT_EQ(cell->Position()->Y(), ch * static_cast<float>(k / 8));
    }
  }
  // The noble tab: 30 cells in rows of 8, 8, 8 and 6.
  s.B_Noble->Click();
  EXPECT_EQ(picker.Cell(331 + 29).Cell->Position()->Y(), ch * 3);
  EXPECT_EQ(picker.Cell(331 + 29).Cell->Position()->X(), cw * 5);
  // Without a handler a choice only hides the picker; B_Cancel closes it.
  picker.Show();
  picker.Cell(0).Image->Click();
  EXPECT_FALSE(picker.Visible());
  int chosen = 0;
  picker.SetOnSelect([](void* Owner, TfrmFaceSelForm*, int Face) { *static_cast<int*>(Owner) = Face; }, &chosen);
  picker.Show();
  picker.Cell(260).Image->Click();
  EXPECT_EQ(chosen, 2005);
  picker.Show();
  s.B_Cancel->Click();
  EXPECT_FALSE(picker.Visible());
  EXPECT_EQ(chosen, 2005);
}

TEST_F(ProfileTest, UserInfoWindowShowsTheRecordReadOnly) {
  vgRegisterV4Classes();
  Start({{"一线", "127.0.0.167"}});
  profile::TRecord rec{};
  for (std::size_t i = 0; i < rec.size(); ++i) rec[i] = static_cast<Byte>(i * 13);
  dbconfig::PutU32(rec, profile::kUserIdAt, 20001);
  dbconfig::PutU16(rec, profile::kFaceAt, 3007);
  dbconfig::PutU32(rec, profile::kOnlineAt, 59);
  dbconfig::PutU32(rec, profile::kAgeAt, 25);
  rec[profile::kSexAt] = 1;
  profile::PutStr(rec, profile::kNickName, u"甲乙");
  profile::PutStr(rec, profile::kProvince, u"火星");
  profile::PutStr(rec, profile::kCity, u"奥林匹斯");
  profile::PutStr(rec, profile::kTel, u"12345");
  profile::PutStr(rec, profile::kMemo, u"说明");
  // A length byte past its field reads only the field.
  rec[profile::kRealName.At] = 0xFF;
  TfrmUserInfoForm w(nullptr);
  w.SetUserInfo(rec);
  TUserInfoFormSkinMng& s = w.Skin();
  EXPECT_EQ(s.E_UserID->Text(), u"20001");
  EXPECT_EQ(s.E_NickName->Text(), u"甲乙");
  EXPECT_EQ(s.img_HD->v4ResName(), u"face\\3007_2.png");
  EXPECT_EQ(s.L_OnlineTime->Text(), u"0分");
  EXPECT_EQ(s.E_Age->Text(), u"25");
  EXPECT_EQ(s.E_Tel->Text(), u"12345");
  EXPECT_EQ(s.E_Memo->Text(), u"说明");
  EXPECT_EQ(s.E_RealName->Text(), profile::GetStr(rec, profile::kRealName));
  EXPECT_LE(s.E_RealName->Text().size(), profile::kRealName.Max);
  EXPECT_EQ(s.C_Sex->Item(s.C_Sex->ItemIndex()), u"男");
  EXPECT_EQ(s.C_Country->Item(s.C_Country->ItemIndex()), u"中国");
  ASSERT_EQ(s.C_Province->Count(), 1);
  EXPECT_EQ(s.C_Province->Item(0), u"火星");
  ASSERT_EQ(s.C_City->Count(), 1);
  EXPECT_EQ(s.C_City->Item(0), u"奥林匹斯");
  EXPECT_TRUE(s.E_NickName->ReadOnly());
  EXPECT_EQ(w.Record(), rec);
  EXPECT_EQ(s.PageIndex(), 0);
  s.B_Contact->Click();
  EXPECT_TRUE(s.P_Contact->Visible());
  EXPECT_FALSE(s.P_UserInfo->Visible());
  w.Show();
  s.B_Cancel->Click();
  EXPECT_FALSE(w.Visible());
}

// Age and telephone texts and the cut of every profile string at its size.
TEST(ProfileRecord, NumbersAndCuts) {
  struct AgeCase {
    const char16_t* text;
    Integer age;
  };
  for (const AgeCase& c : {AgeCase{u"25", 25}, AgeCase{u"abc", 0}, AgeCase{u"", 0}, AgeCase{u"12a", 0},
                           AgeCase{u"99999999999", 0}, AgeCase{u"-3", -3}, AgeCase{u" 7", 0}})
    EXPECT_EQ(profile::AgeOf(c.text), c.age) << plat::ToUtf8(c.text);
  profile::TRecord rec{};
  rec.fill(0xAA);
  const std::pair<profile::TField, std::size_t> fields[] = {
      {profile::kNickName, 30}, {profile::kMemo, 60}, {profile::kCountry, 30}, {profile::kProvince, 39},
      {profile::kCity, 30}, {profile::kAddr, 39}, {profile::kPostCode, 9}, {profile::kRealName, 18},
      {profile::kHomePage, 39}};
  for (const auto& [field, whole] : fields) {
    SCOPED_TRACE(field.At);
    // Three-byte characters: the cut keeps whole ones only.
    profile::PutStr(rec, field, UnicodeString(field.Max, u'字'));
    EXPECT_EQ(rec[field.At], whole);
    EXPECT_EQ(profile::GetStr(rec, field), UnicodeString(whole / 3, u'字'));
    for (std::size_t i = whole; i < field.Max; ++i) EXPECT_EQ(rec[field.At + 1 + i], 0);
    EXPECT_EQ(rec[field.At + field.Max + 1], 0xAA);  // the next byte untouched
  }
  profile::PutTel(rec, u"+86 (10) 1234-5678 转 9");
  EXPECT_EQ(profile::GetStr(rec, profile::kTel), u"+86 (10) 1234-5");
}

class HintCardTest : public WindowsFixture {
 protected:
  void SetUp() override {
    WindowsFixture::SetUp();
    vgRegisterV4Classes();
    Start({{"一线", "127.0.0.167"}});
    WriteTables(*Common, 0);
    groups.LoadFromCommon();
    cars.LoadFromCommon();
    users = std::make_unique<TUserMng>(groups, gifts);
    TRoomUserInfo a;
    a.UserID = 20001;
    a.NickName.Set("有车的");
    a.HeaderIndex = 1010;
    a.UserType = 2;
    a.Grade = 45;
    a.MngIconIndex = 1;
    a.CarID = 1;
    users->Add(a);
    TRoomUserInfo b = a;
    b.UserID = 20002;
    b.NickName.Set("没车的");
    b.CarID = 0;
    users->Add(b);
    card = std::make_unique<TfrmUserHintForm>(nullptr, *users, &cars, [this](Cardinal id) { asked.push_back(id); });
  }
  void TearDown() override {
    card.reset();
    users.reset();
    WindowsFixture::TearDown();
  }
  TUserGroupMng groups;
  TGiftInfoMng gifts;
  TCarMng cars;
  std::unique_ptr<TUserMng> users;
  std::unique_ptr<TfrmUserHintForm> card;
  std::vector<Cardinal> asked;
};

TEST_F(HintCardTest, ShowsTheUserAndItsCarOrNone) {
  TUserHintFormSkinMng& s = card->Skin();
  ASSERT_TRUE(card->ShowUser(20001));
  EXPECT_EQ(s.L_NickName->Text(), u"有车的");
  EXPECT_EQ(s.L_UserID->Text(), u"20001");
  EXPECT_EQ(s.L_Grade->Text(), u"45");
  EXPECT_EQ(s.I_Face->v4ResName(), u"FACE\\1010_2.PNG");
  EXPECT_EQ(s.I_Grade->v4ResName(), u"icon\\H2_1.PNG");
  EXPECT_EQ(s.I_UserType->v4ResName(), u"icon\\u_2.gif");
  EXPECT_EQ(s.L_Car->Text(), u"跑车");
  EXPECT_TRUE(s.I_Car->Visible());
  EXPECT_EQ(s.I_Car->v4ResName(), u"car\\car1_ico.png");
  EXPECT_TRUE(s.I_Car_Big->Visible());
  EXPECT_EQ(s.I_Car_Big->v4ResName(), u"car\\car1.png");
  // The pictures the card names are in the program folder.
  for (auto* img : {s.I_Face, s.I_Grade, s.I_UserType, s.I_Car, s.I_Car_Big})
    EXPECT_TRUE(std::filesystem::is_regular_file(plat::ResolvePath(img->v4ResName()))) << plat::ToUtf8(img->v4ResName());
  ASSERT_TRUE(card->ShowUser(20002));
  EXPECT_EQ(s.L_Car->Text(), u"无");
  EXPECT_FALSE(s.I_Car->Visible());
  EXPECT_FALSE(s.I_Car_Big->Visible());
  // Someone not in the room changes nothing.
  EXPECT_FALSE(card->ShowUser(29999));
  EXPECT_EQ(s.L_NickName->Text(), u"没车的");
  // The link asks for the profile of the user selected in the room.
  Common->SelUserID = 20001;
  s.L_Detail->Click();
  EXPECT_EQ(asked, std::vector<Cardinal>{20001});
}

TEST_F(HintCardTest, HidesAt3000msUnlessThePointerIsOnIt) {
  auto& loop = plat::GuiManualLoop();
  card->ShowUser(20001);
  card->ShowCard();
  loop.RunFor(2999);
  EXPECT_TRUE(card->Visible());
  loop.RunFor(1);
  EXPECT_FALSE(card->Visible());
  // Under the pointer at that moment: it stays.
  card->ShowCard();
  card->Skin().bg->OnMouseEnter(card->Skin().bg);
  loop.RunFor(3000);
  EXPECT_TRUE(card->Visible());
  card->Skin().bg->OnMouseLeave(card->Skin().bg);
  EXPECT_FALSE(card->MouseOver());
  // Shown again 2000 ms after a show: the hiding counts from the new show.
  card->Hide();
  card->ShowCard();
  loop.RunFor(2000);
  card->ShowCard();
  loop.RunFor(2999);
  EXPECT_TRUE(card->Visible());
  loop.RunFor(1);
  EXPECT_FALSE(card->Visible());
}

}  // namespace
