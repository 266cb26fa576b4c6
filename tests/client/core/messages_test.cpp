// Message templates: decoding of config\Messages.xml made by the fixture
// script, every replace operation against its golden HTML, and escaping of
// plain-text values.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <regex>

#include "clock.h"
#include "path.h"
#include "roomdata_fixture.h"
#include "text.h"
#include "uDataMng.h"
#include "uMessageMng2.h"
#include "uUserMng.h"
#include "uv4XmlFunc.h"

using plat::FromUtf8;
using plat::ToUtf8;

namespace {

// The shared opening of most expected links, ending inside the href quote, so a want string goes
// on with the target, the closing quote and bracket, the text and the end tag. Links with a
// colour, with two spaces before href or with no style do not start this way and are spelled out
// in full.
const std::string L = "<a hideFocus style= \"outline:none;\" href=\"";

// Fields not set here keep the defaults of TRoomUserInfo, so a case that needs a role, a VIP type
// or a seal sets it on the returned record. The name is given as UTF-8.
TRoomUserInfo Rec(Cardinal id, const char* name, Byte type = 2) {
  TRoomUserInfo u;
  u.UserID = id;
  u.NickName.Set(name);
  u.UserType = type;
  u.HeaderIndex = 1001;
  return u;
}

// Every test starts from newly built managers filled from one standard image and from a scratch
// program folder, so a test may delete files or reload templates without touching the next one.
// The four records are reused as the ordinary user, the hidden user, the "everyone" target with id
// 0, and the user with a hostile nickname.
class MessagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto& image = roomfix::StandardImage();
    gifts.LoadFromImage(image);
    groups.LoadFromImage(image);
    cars.LoadFromImage(image);
    vips.LoadFromImage(image);
    fixture::WriteFile(dir.path() / "config" / "Messages.xml", roomfix::Bytes("Messages.xml"));
    // Just these three icons exist, because the user type pictures come out empty when their file
    // is absent: type 1 has no u_1.gif and type 2 has no u_2_big.gif, and both are expected to
    // give an empty string. The role pictures such as op_6_3.png are expected although no such
    // file is written here.
    for (const char* icon : {"u_2.gif", "u_50.gif", "u_60_big.gif"})
      fixture::WriteFile(dir.path() / "Icon" / icon, "GIF89a");
    // Keep this order: write the files, clear the cache, then load, so that lookups in this folder
    // start from what is now on disk.
    plat::ClearPathCache();
    // A fatal failure in SetUp makes gtest skip the test body, so no test goes on to compare
    // against templates that were not loaded.
    ASSERT_TRUE(msgs.LoadFromFile(dir.app() + "config\\Messages.xml"));

    // The values are picked to be recognisable in the golden HTML: role 6 with icon 3 gives
    // op_6_3.png, seal 205 gives Seal/5_2.png, header 1005 gives face/1005_1.png and car 3 gives
    // car3.gif. Changing one of them means changing the want strings that carry it.
    a = Rec(1001, "小明");
    a.RoomRole = 6;
    a.MngIconIndex = 3;
    a.SealID = 205;
    a.HeaderIndex = 1005;
    a.CarID = 3;
    mystery = Rec(1002, "隐身");
    mystery.Mystery = 1;
    // Id 0 is the special case of the name links: the text is the bare name, where any other
    // tested id is appended in brackets, as in 小明(1001).
    everyone = Rec(0, "大家", 0);
    // The nickname holds each character that must be escaped, namely angle brackets, braces,
    // square brackets, ampersand and both quotes, and it spells two real placeholders.
    evil = Rec(1003, "<b>{Content}</b>&'\"[RoomLink]");
  }

  fixture::TempDir dir;
  TGiftInfoMng gifts;
  TUserGroupMng groups;
  TCarMng cars;
  TVipMng vips;
  // Must stay below dir and the managers, since members are built in declaration order and this
  // initialiser uses them. SetUp fills the managers after this constructor has run and their data
  // still shows in the results, so the object works on these very managers, not on copies taken at
  // construction.
  TMessageMng2 msgs{dir.app(), groups, gifts, cars, vips};
  TRoomUserInfo a, mystery, everyone, evil;
};

}  // namespace

// The expected text is not written out but computed from the chat XML fixture of the same name
// with XmlToHtmlM, so the test pins GetMsg to that converter, not to a fixed HTML string.
TEST_F(MessagesTest, TemplatesAreDecodedAsTheChatConverterReadsThem) {
  for (const char* name : {"chat_public_to_user", "give", "twice"}) {
    SCOPED_TRACE(name);
    const UnicodeString want = XmlFunc.XmlToHtmlM(FromUtf8(roomfix::Bytes(std::string("chat_") + name + ".xml")));
    // Without this check a converter that fails and returns nothing would match a GetMsg that also
    // returns nothing, and the test would pass for the wrong reason.
    ASSERT_FALSE(want.empty());
    EXPECT_EQ(msgs.GetMsg(FromUtf8(name)), want);
  }
  // The braces have to survive the decoding, or the replace step that follows would find nothing
  // to fill.
  EXPECT_NE(ToUtf8(msgs.GetMsg(u"chat_public_to_user")).find("{Content}"), std::string::npos);
  EXPECT_TRUE(msgs.GetMsg(u"no_such_template").empty());
  EXPECT_TRUE(msgs.GetMsg(u"empty").empty());
  EXPECT_TRUE(msgs.GetMsg(u"garbage").empty());  // Base64 of text that is no chat XML
}

// The template is fetched before the file is removed, so the second fetch can be right only if it
// needs no file.
TEST_F(MessagesTest, EachTemplateIsDecodedOnceUntilTheNextLoad) {
  const UnicodeString first = msgs.GetMsg(u"give");
  std::filesystem::remove(dir.path() / "config" / "Messages.xml");
  EXPECT_EQ(msgs.GetMsg(u"give"), first);  // served from the decoded copy
  // A load that fails also discards what was loaded before: the next GetMsg gives an empty string,
  // not the stale template.
  EXPECT_FALSE(msgs.LoadFromFile(dir.app() + "config\\Messages.xml"));
  EXPECT_TRUE(msgs.GetMsg(u"give").empty());
}

// Looking for any opening brace works only while the template has no placeholder besides the
// nickname ones.
TEST_F(MessagesTest, TwoPlaceholdersInAnyCaseAreBothFilled) {
  const std::string html = ToUtf8(msgs.Replace_NickName(msgs.GetMsg(u"twice"), a));
  EXPECT_EQ(html.find('{'), std::string::npos) << html;
  EXPECT_NE(html.find("小明 与 小明"), std::string::npos) << html;
}

TEST(ReplacePlaceholder, CaseAndPositions) {
  struct Case {
    const char16_t* html;
    const char16_t* want;
  };
  // The rows cover the edges of the search. A placeholder cut off at the end of the text stays as
  // it is. In {{NickName}} the match starts at the second brace, so the outer pair remains around
  // x. {NickNameID} is no match because the closing brace belongs to the placeholder; matching the
  // bare name would leave a stray ID behind.
  const Case cases[] = {
      {u"{NICKNAME}-{nickName}-{NickName}", u"x-x-x"},
      {u"{NickName}{NickName}", u"xx"},
      {u"a{NickNam", u"a{NickNam"},
      {u"{{NickName}}", u"{x}"},
      {u"", u""},
      {u"{NickNameID}", u"{NickNameID}"},
  };
  for (const Case& c : cases) EXPECT_EQ(ReplacePlaceholder(c.html, u"{NickName}", u"x"), c.want) << ToUtf8(c.html);
  EXPECT_EQ(ReplacePlaceholder(u"[roomlink]", u"[RoomLink]", u"R"), u"R");
}

TEST_F(MessagesTest, ReplacersGiveTheirHtml) {
  using F = std::function<UnicodeString(UnicodeString)>;
  // VIP type 50 tells two rules apart. UserTypeName and UserTypePic still go by user type 2 and
  // give 会员 and u_2.gif, while the d and s pictures go by group 50 and give u_50.gif. Type 60,
  // below, does change UserTypeName, to 紫钻.
  TRoomUserInfo vip50 = Rec(1004, "五十");
  vip50.VipType = 50;
  TRoomUserInfo vip60 = Rec(1005, "紫");
  vip60.VipType = 60;
  TRoomUserInfo guest = Rec(1006, "游", 1);
  // The group name of type 30 contains italic tags, which must come out as escaped text.
  TRoomUserInfo titled = Rec(1007, "金", 30);
  TRoomUserInfo role5 = a;
  role5.RoomRole = 5;
  // Three neighbours around one rule: manager type 2 with role 10 shows u3_10.gif; the same with
  // role 2, equal to the user type, shows nothing; manager type 1 with role 10 shows nothing
  // either.
  TRoomUserInfo fixed10 = Rec(1008, "主");
  fixed10.MngType = 2;
  fixed10.RoomRole = 10;
  TRoomUserInfo fixedSame = fixed10;
  fixedSame.RoomRole = 2;
  TRoomUserInfo temp10 = fixed10;
  temp10.MngType = 1;
  TRoomUserInfo noSeal = a;
  noSeal.SealID = 0;
  // Being hidden affects just one side here: as the recipient (dUserTypePic) this user keeps the
  // icon, as the sender (sUserTypePic) the icon is dropped.
  TRoomUserInfo vip50Mystery = vip50;
  vip50Mystery.Mystery = 1;

  struct Case {
    const char* what;
    const char16_t* html;
    // The lambdas capture the records above by reference, which holds because the loop below calls
    // them before this function returns.
    F fill;
    std::string want;
  };
  // {APPDIR} is part of the expected output: the replacers leave it unexpanded. The case of the
  // folder names (Icon, icon, Car, car) is compared exactly as well.
  const std::string img = "<img src=\"{APPDIR}/";
  // Number formats differ by placeholder: Money 1.5 prints six decimals, GiveLuckMoney prints 0.1
  // and 100 without padding, GiveSumMoney turns 3.7 into 4, and Time drops the 400 ms. Numbered
  // placeholders match their whole number, so car 3 leaves {CarPic30} alone. Content, GiftPicText
  // and dNickNameIDAText take ready HTML and insert it unescaped; plain names and texts are
  // escaped.
  const std::vector<Case> cases = {
      {"Content", u"<p>{Content}</p>", [&](auto h) { return msgs.Replace_Content(h, u"<b>hi</b>"); }, "<p><b>hi</b></p>"},
      {"NickName", u"[{NickName}]", [&](auto h) { return msgs.Replace_NickName(h, a); }, "[小明]"},
      {"NickName mystery", u"{NickName}", [&](auto h) { return msgs.Replace_NickName(h, mystery); }, "神秘人"},
      {"NickNameText", u"{NickName}", [&](auto h) { return msgs.Replace_NickNameText(h, u"a<b", false); }, "a&lt;b"},
      {"NickNameText mystery", u"{NickName}", [&](auto h) { return msgs.Replace_NickNameText(h, u"a", true); }, "神秘人"},
      {"NickNameID", u"{NickNameID}", [&](auto h) { return msgs.Replace_NickNameID(h, a); }, "小明(1001)"},
      {"NickNameIDA", u"{NickNameIDA}", [&](auto h) { return msgs.Replace_NickNameIDA(h, a); },
       L + "UserID:1001\">小明(1001)</a>"},
      {"NickNameIDA mystery", u"{NickNameIDA}", [&](auto h) { return msgs.Replace_NickNameIDA(h, mystery); }, "神秘人"},
      {"NickNameIDAById 0", u"{NickNameIDA}", [&](auto h) { return msgs.Replace_NickNameIDAById(h, 0, "大家"); },
       L + "UserID:0\">大家</a>"},
      {"NickNameIDAById", u"{NickNameIDA}", [&](auto h) { return msgs.Replace_NickNameIDAById(h, 7, "七"); },
       L + "UserID:7\">七(7)</a>"},
      {"NickNameIDAColor", u"{NickNameIDA}", [&](auto h) { return msgs.Replace_NickNameIDAColor(h, a); },
       "<a hideFocus style= \"outline:none; color:#ffff00\" href=\"UserID:1001\">小明(1001)</a>"},
      {"dNickName", u"{dNickName}", [&](auto h) { return msgs.Replace_dNickName(h, u"x&y"); }, "x&amp;y"},
      {"dNickNameA", u"{dNickNameA}", [&](auto h) { return msgs.Replace_dNickNameA(h, a); }, L + "UserID:1001\">小明</a>"},
      {"dNickNameIDA", u"{dNickNameIDA}", [&](auto h) { return msgs.Replace_dNickNameIDA(h, a); },
       L + "UserID:1001\">小明(1001)</a>"},
      {"dNickNameIDA 0", u"{dNickNameIDA}", [&](auto h) { return msgs.Replace_dNickNameIDA(h, everyone); },
       L + "UserID:0\">大家</a>"},
      {"dNickNameIDAText", u"{dNickNameIDA}", [&](auto h) { return msgs.Replace_dNickNameIDAText(h, u"<a>x</a>"); },
       "<a>x</a>"},
      {"sNickNameA", u"{sNickNameA}", [&](auto h) { return msgs.Replace_sNickNameA(h, a); }, L + "UserID:1001\">小明</a>"},
      {"sNickNameA mystery", u"{sNickNameA}", [&](auto h) { return msgs.Replace_sNickNameA(h, mystery); }, "神秘人"},
      {"sNickNameIDA", u"{sNickNameIDA}", [&](auto h) { return msgs.Replace_sNickNameIDA(h, a); },
       L + "UserID:1001\">小明(1001)</a>"},
      {"sNickNameIDA 0", u"{sNickNameIDA}", [&](auto h) { return msgs.Replace_sNickNameIDA(h, everyone); },
       L + "UserID:0\">大家</a>"},
      {"sNickNameIDA mystery", u"{sNickNameIDA}", [&](auto h) { return msgs.Replace_sNickNameIDA(h, mystery); }, "神秘人"},
      {"UserID", u"{UserID}", [&](auto h) { return msgs.Replace_UserID(h, 42); }, "42"},
      {"UserTypeName", u"{UserTypeName}", [&](auto h) { return msgs.Replace_UserTypeName(h, a); }, "会员"},
      {"UserTypeName vip", u"{UserTypeName}", [&](auto h) { return msgs.Replace_UserTypeName(h, vip60); }, "紫钻"},
      {"UserTypeName vip50", u"{UserTypeName}", [&](auto h) { return msgs.Replace_UserTypeName(h, vip50); }, "会员"},
      {"UserTypeName escaped", u"{UserTypeName}", [&](auto h) { return msgs.Replace_UserTypeName(h, titled); },
       "&lt;i&gt;金牌&lt;/i&gt;"},
      {"UserTypeNameText", u"{UserTypeName}", [&](auto h) { return msgs.Replace_UserTypeNameText(h, u"<x>"); }, "&lt;x&gt;"},
      {"UserTypePic", u"{UserTypePic}", [&](auto h) { return msgs.Replace_UserTypePic(h, a); },
       img + "Icon/u_2.gif\" title=\"会员\"/>"},
      {"UserTypePic vip50 uses the level", u"{UserTypePic}", [&](auto h) { return msgs.Replace_UserTypePic(h, vip50); },
       img + "Icon/u_2.gif\" title=\"会员\"/>"},
      {"UserTypePic no file", u"{UserTypePic}", [&](auto h) { return msgs.Replace_UserTypePic(h, guest); }, ""},
      {"UserTypePic mystery", u"{UserTypePic}", [&](auto h) { return msgs.Replace_UserTypePic(h, mystery); }, ""},
      {"UserTypePic everyone", u"{UserTypePic}", [&](auto h) { return msgs.Replace_UserTypePic(h, everyone); }, ""},
      {"dUserTypePic vip50 uses group 50", u"{dUserTypePic}",
       [&](auto h) { return msgs.Replace_dUserTypePic(h, vip50Mystery); }, img + "Icon/u_50.gif\" title=\"VIP五十\"/>"},
      {"sUserTypePic", u"{sUserTypePic}", [&](auto h) { return msgs.Replace_sUserTypePic(h, vip50); },
       img + "Icon/u_50.gif\" title=\"VIP五十\"/>"},
      {"sUserTypePic mystery", u"{sUserTypePic}", [&](auto h) { return msgs.Replace_sUserTypePic(h, vip50Mystery); }, ""},
      {"UserTypePicById", u"{UserTypePic}", [&](auto h) { return msgs.Replace_UserTypePicById(h, 50); },
       img + "Icon/u_50.gif\" title=\"VIP五十\"/>"},
      {"UserTypePicB", u"{UserTypePicB}", [&](auto h) { return msgs.Replace_UserTypePicB(h, 60, u"紫<钻>"); },
       img + "Icon/u_60_big.gif\" title=\"紫&lt;钻&gt;\"/>"},
      {"UserTypePicB no file", u"{UserTypePicB}", [&](auto h) { return msgs.Replace_UserTypePicB(h, 2, u"x"); }, ""},
      {"MngPic role 6", u"{MngPic}", [&](auto h) { return msgs.Replace_MngPic(h, a); },
       img + "Icon/op_6_3.png\" title=\"巡管\"/>"},
      {"dMngPic role 5", u"{dMngPic}", [&](auto h) { return msgs.Replace_dMngPic(h, role5); },
       img + "Icon/op_5_3.png\" title=\"管理员\"/>"},
      {"sMngPic fixed", u"{sMngPic}", [&](auto h) { return msgs.Replace_sMngPic(h, fixed10); },
       img + "Icon/u3_10.gif\" title=\"房主\"/>"},
      {"MngPic role is the level", u"{MngPic}", [&](auto h) { return msgs.Replace_MngPic(h, fixedSame); }, ""},
      {"MngPic temporary", u"{MngPic}", [&](auto h) { return msgs.Replace_MngPic(h, temp10); }, ""},
      {"dUserSealPic", u"{dUserSealPic}", [&](auto h) { return msgs.Replace_dUserSealPic(h, a); },
       img + "Seal/5_2.png\" />"},
      {"sUserSealPic none", u"{sUserSealPic}", [&](auto h) { return msgs.Replace_sUserSealPic(h, noSeal); }, ""},
      {"HeaderPic", u"{HeaderPic}", [&](auto h) { return msgs.Replace_HeaderPic(h, a); }, img + "face/1005_1.png\" />"},
      {"GiftName", u"{GiftName}", [&](auto h) { return msgs.Replace_GiftName(h, 5); }, "玫瑰"},
      {"GiftName escaped", u"{GiftName}", [&](auto h) { return msgs.Replace_GiftName(h, 7); }, "跑车&lt;b&gt;"},
      {"GiftName unknown", u"{GiftName}", [&](auto h) { return msgs.Replace_GiftName(h, 777); }, ""},
      {"GiftUnit", u"{GiftUnit}", [&](auto h) { return msgs.Replace_GiftUnit(h, 5); }, "朵"},
      {"GiftPic", u"{GiftPic}", [&](auto h) { return msgs.Replace_GiftPic(h, 5); }, img + "pic/105.gif\"/>"},
      {"GiftPicText", u"{GiftPic}", [&](auto h) { return msgs.Replace_GiftPicText(h, u"<img/>"); }, "<img/>"},
      {"GiftTotal", u"{GiftTotal}", [&](auto h) { return msgs.Replace_GiftTotal(h, 12345); }, "12345"},
      {"GiveCount", u"{GiveCount}", [&](auto h) { return msgs.Replace_GiveCount(h, -1); }, "-1"},
      {"UserCount", u"{UserCount}", [&](auto h) { return msgs.Replace_UserCount(h, 32); }, "32"},
      {"GiveLuckBei", u"{GiveLuckBei}", [&](auto h) { return msgs.Replace_GiveLuckBei(h, 500); }, "500"},
      {"GiveLuckMoney", u"{GiveLuckMoney}", [&](auto h) { return msgs.Replace_GiveLuckMoney(h, 12.5); }, "12.5"},
      {"GiveLuckMoney whole", u"{GiveLuckMoney}", [&](auto h) { return msgs.Replace_GiveLuckMoney(h, 100); }, "100"},
      {"GiveLuckMoney tenth", u"{GiveLuckMoney}", [&](auto h) { return msgs.Replace_GiveLuckMoney(h, 0.1); }, "0.1"},
      {"GiveSumMoney", u"{GiveSumMoney}", [&](auto h) { return msgs.Replace_GiveSumMoney(h, 3.7); }, "4"},
      {"GiveSumMoneyText", u"{GiveSumMoney}", [&](auto h) { return msgs.Replace_GiveSumMoneyText(h, u"1{0}"); },
       "1&#123;0&#125;"},
      {"Money", u"{Money}", [&](auto h) { return msgs.Replace_Money(h, 1.5); }, "1.500000"},
      {"Time", u"({Time})",
       [&](auto h) { return msgs.Replace_Time(h, plat::EncodeOleDate({2026, 12, 13, 13, 2, 3, 400})); }, "(13:02:03)"},
      {"FlowerPicN", u"{FlowerPic3}x{FlowerPic4}", [&](auto h) { return msgs.Replace_FlowerPicN(h, 3); },
       img + "Flower/3.gif\"/>x{FlowerPic4}"},
      {"CarName", u"{CarName}", [&](auto h) { return msgs.Replace_CarName(h, 3); }, "宝马"},
      {"CarPic", u"{CarPic}", [&](auto h) { return msgs.Replace_CarPic(h, 3); }, img + "car/car3.gif\" />"},
      {"CarPicN", u"{CarPic3}{CarPic30}", [&](auto h) { return msgs.Replace_CarPicN(h, 3); },
       img + "car/car3.gif\" />{CarPic30}"},
      {"CarPicPath", u"{CarPic}", [&](auto h) { return msgs.Replace_CarPicPath(h, a); }, "{APPDIR}\\Car\\car3.gif"},
      {"VipName", u"{VipName}", [&](auto h) { return msgs.Replace_VipName(h, 60); }, "紫钻VIP"},
      {"VipName escaped", u"{VipName}", [&](auto h) { return msgs.Replace_VipName(h, 61); }, "&#123;VipName&#125;"},
      {"VipPic", u"{VipPic}", [&](auto h) { return msgs.Replace_VipPic(h, 1); }, img + "icon/u63_big.gif\" />"},
      {"Sys1", u"{Sys1}", [&](auto h) { return msgs.Replace_Sys1(h); }, img + "icon/Sys1.gif\" />"},
      {"Sys2", u"{Sys2}", [&](auto h) { return msgs.Replace_Sys2(h); }, img + "icon/Sys2.gif\" />"},
      {"Sys3", u"{Sys3}", [&](auto h) { return msgs.Replace_Sys3(h); }, img + "icon/Sys3.gif\" />"},
      {"Sys4", u"{Sys4}", [&](auto h) { return msgs.Replace_Sys4(h); }, img + "icon/Sys4.gif\" />"},
      {"xlbPicB", u"{xlbPicB}", [&](auto h) { return msgs.Replace_xlbPicB(h); }, img + "icon/x_b.gif\" />"},
      {"xlbPicG", u"{xlbPicG}", [&](auto h) { return msgs.Replace_xlbPicG(h); }, img + "icon/x_g.gif\" />"},
      {"xlbPicM", u"{xlbPicM}", [&](auto h) { return msgs.Replace_xlbPicM(h); }, img + "icon/x_m.gif\" />"},
      {"xlbPicS", u"{xlbPicS}", [&](auto h) { return msgs.Replace_xlbPicS(h); }, img + "icon/x_s.gif\" />"},
      {"App_EraserPic", u"{App_EraserPic}", [&](auto h) { return msgs.Replace_App_EraserPic(h); },
       img + "Skin/Chat/Room/app/B_Eraser.Gif\" />"},
      {"dFistPic rock", u"{dFistPic}", [&](auto h) { return msgs.Replace_dFistPic(h, 0); },
       img + "Guess/Skin/Mora/rockPic.png\"/>"},
      {"sFistPic scissors", u"{sFistPic}", [&](auto h) { return msgs.Replace_sFistPic(h, 1); },
       img + "Guess/Skin/Mora/scissorsPic.png\"/>"},
      {"sFistPic paper", u"{sFistPic}", [&](auto h) { return msgs.Replace_sFistPic(h, 7); },
       img + "Guess/Skin/Mora/paperPic.png\"/>"},
      {"RoomLink", u"[RoomLink]", [&](auto h) { return msgs.Replace_RoomLink(h, 88); },
       "<a hideFocus style= \"outline:none;\"  href=\"RoomID:88\">[进入房间]</a>"},
      {"GuessGo", u"{GuessGo}", [&](auto h) { return msgs.Replace_GuessGo(h, 9); }, L + "GuessGo:9\">迎战</a>"},
      {"Wish", u"{Wish}", [&](auto h) { return msgs.Replace_Wish(h, 7, u"100", u"恭喜"); },
       L + "wish:{fsuid:7,money:100}\">恭喜</a>"},
      {"sThank", u"{sThank}", [&](auto h) { return msgs.Replace_sThank(h, 7, u"3", u"朵", u"玫瑰"); },
       L + "thank:{fsuid:7,arg1:3朵,arg2:玫瑰}\">感谢！</a>"},
      {"Welcome", u"{Welcome}", [&](auto h) { return msgs.Replace_Welcome(h, a); }, L + "welcome:{fsuid:1001}\">欢迎！</a>"},
      {"FriendPVideoCertify", u"{FriendPVideoCertify}", [&](auto h) { return msgs.Replace_FriendPVideoCertify(h, 5); },
       "<a href=\"FriendPVideoCertify:5\">允许连接</a>"},
      {"OpenPVideo", u"{OpenPVideo}", [&](auto h) { return msgs.Replace_OpenPVideo(h, a); },
       "<a href=\"OpenVideo:1001\">观看该私麦</a>"},
      {"OpenAudioRecDir", u"{OpenAudioRecDir}", [&](auto h) { return msgs.Replace_OpenAudioRecDir(h, 2); },
       "<a href=\"OpenAudioRecDir:2\">打开目录</a>"},
      {"OpenCapDir", u"{OpenCapDir}", [&](auto h) { return msgs.Replace_OpenCapDir(h, 2); },
       "<a href=\"OpenCapDir:2\">打开目录</a>"},
      {"OpenVideoRecDir", u"{OpenVideoRecDir}", [&](auto h) { return msgs.Replace_OpenVideoRecDir(h, 2); },
       "<a href=\"OpenVideoRecDir:2\">打开目录</a>"},
  };
  // EXPECT lets the remaining rows run after a mismatch, and the what text names the row that
  // failed.
  for (const Case& c : cases) EXPECT_EQ(ToUtf8(c.fill(c.html)), c.want) << c.what;
}

TEST_F(MessagesTest, NoReqChatCarriesOneRandomSpanId) {
  const std::string html = ToUtf8(msgs.Replace_noReqChat(u"{noReqChat}", 5));
  // The id is random, so a pattern takes the place of a golden string. L can be pasted into it as
  // it stands because it has no character that is special in a regular expression.
  const std::regex re("<span id=(\\d+)>是" + L + "noreqchat:5:spanid:(\\d+)\\}\">残忍拒绝</a>还是" + L +
                      "yesreqchat:5:spanid:(\\d+)\\}\">欣然接受</a></span>");
  // The match keeps iterators into html, so html has to be a named string that outlives it.
  std::smatch m;
  // Fatal on purpose: without a match the groups would be empty and std::stoll below would throw.
  ASSERT_TRUE(std::regex_match(html, m, re)) << html;
  // Both links must carry the id of the span that encloses them, 5 being the user id that was
  // passed in.
  EXPECT_EQ(m[1], m[2]);
  EXPECT_EQ(m[1], m[3]);
  EXPECT_LT(std::stoll(m[1]), 99999999);
}

TEST_F(MessagesTest, PlainTextValuesCannotAddMarkupOrExpandLaterPlaceholders) {
  // Braces and square brackets are escaped along with the HTML characters. That is what keeps
  // {Content} in a nickname from being taken for a placeholder by a later replace call.
  const std::string escapedEvil = "&lt;b&gt;&#123;Content&#125;&lt;/b&gt;&amp;&#39;&quot;&#91;RoomLink&#93;";
  // A nickname holding placeholders, filled before them.
  UnicodeString h = u"{sNickNameIDA}: {Content} [RoomLink] {NickName}";
  // The order is the point: the nickname goes in first, so its {Content} and [RoomLink] are
  // already in the text when those two are filled. Unescaped, they would be replaced inside the
  // name.
  h = msgs.Replace_sNickNameIDA(std::move(h), evil);
  h = msgs.Replace_NickName(std::move(h), evil);
  h = msgs.Replace_Content(std::move(h), u"<i>hi</i>");
  h = msgs.Replace_RoomLink(std::move(h), 5);
  EXPECT_EQ(ToUtf8(h), L + "UserID:1003\">" + escapedEvil + "(1003)</a>: <i>hi</i> " +
                           "<a hideFocus style= \"outline:none;\"  href=\"RoomID:5\">[进入房间]</a> " + escapedEvil);

  // Gift, car and VIP names holding placeholders.
  UnicodeString g = u"{GiftName}{GiftUnit}|{VipName}|{NickName}";
  // Gift 9 is named {NickName} and its unit is [RoomLink], and VIP 61 is named {VipName}, its own
  // placeholder. The nickname and room link calls below must therefore change just the one real
  // {NickName} at the end.
  g = msgs.Replace_GiftName(std::move(g), 9);
  g = msgs.Replace_GiftUnit(std::move(g), 9);
  g = msgs.Replace_VipName(std::move(g), 61);
  g = msgs.Replace_NickName(std::move(g), a);
  g = msgs.Replace_RoomLink(std::move(g), 5);
  EXPECT_EQ(ToUtf8(g), "&#123;NickName&#125;&#91;RoomLink&#93;|&#123;VipName&#125;|小明");

  // Names inside link targets are escaped too.
  EXPECT_EQ(ToUtf8(msgs.Replace_Wish(u"{Wish}", 1, u"1\"><script>", u"{Content}")),
            L + "wish:{fsuid:1,money:1&quot;&gt;&lt;script&gt;}\">&#123;Content&#125;</a>");
  EXPECT_EQ(ToUtf8(msgs.Replace_NickNameIDAById(u"{NickNameIDA}", 3, "<{x}>")), L + "UserID:3\">&lt;&#123;x&#125;&gt;(3)</a>");
}

// Runs a real template through a chain of replacers, each working on the output of the one before.
// The message content goes in last, so no later call can reach into it.
TEST_F(MessagesTest, ATypicalChatLineIsFilledCompletely) {
  TRoomUserInfo to = Rec(2002, "小红");
  UnicodeString h = msgs.GetMsg(u"chat_public_to_user");
  // One-digit hour, minute and second show that each is padded to two digits.
  h = msgs.Replace_Time(std::move(h), plat::EncodeOleDate({2026, 1, 2, 9, 8, 7, 0}));
  h = msgs.Replace_sUserTypePic(std::move(h), a);
  h = msgs.Replace_sMngPic(std::move(h), a);
  h = msgs.Replace_sNickNameIDA(std::move(h), a);
  h = msgs.Replace_dUserTypePic(std::move(h), to);
  h = msgs.Replace_dNickNameIDA(std::move(h), to);
  h = msgs.Replace_Content(std::move(h), u"<span>你好</span>");
  const std::string s = ToUtf8(h);
  EXPECT_EQ(s.find("{Content}"), std::string::npos) << s;
  EXPECT_NE(s.find("(09:08:07) "), std::string::npos) << s;
  EXPECT_NE(s.find("Icon/op_6_3.png"), std::string::npos) << s;
  // Checked as one run of text, so the recipient's icon, link and the words around them must
  // follow each other with nothing left between. The icon is u_2.gif because this user has the
  // default type 2 and no VIP type.
  EXPECT_NE(s.find("UserID:1001\">小明(1001)</a> 对 <img src=\"{APPDIR}/Icon/u_2.gif\" title=\"会员\"/>" + L +
                   "UserID:2002\">小红(2002)</a> 说："),
            std::string::npos)
      << s;
  EXPECT_NE(s.find("<span>你好</span>"), std::string::npos) << s;
}
