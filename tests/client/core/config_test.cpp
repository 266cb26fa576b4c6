/*
 * Checks how Tv3ConfigMng reads its XML files when it is constructed and writes them back when it
 * is destroyed. The fixture gives each of its tests a private copy of an application folder, which
 * the test alters on disk before opening a manager on it. Inner braces end a manager's life at a
 * chosen point, so that what its destructor saved can be examined in the raw file, in a dump made
 * by the fixture script or through a second manager. After files change on disk the path cache is
 * cleared, so that later lookups do not rest on the earlier state of the folder.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <mutex>

#include "../../fixtures/py_fixture.h"
#include "log.h"
#include "path.h"
#include "text.h"
#include "uConfig.h"

using plat::FromUtf8;
using plat::ToAnsi;
using plat::ToUtf8;

namespace {

// Collects log lines while alive.
class LogCapture {
 public:
  // The sink keeps this object's address as its context, so the capture has to stay in place until
  // its destructor runs.
  LogCapture() { plat::SetLogSink(&LogCapture::Sink, this); }
  // Clears the sink instead of restoring an earlier one. Two captures must therefore not overlap:
  // the end of the inner one would also silence the outer one.
  ~LogCapture() { plat::SetLogSink(nullptr, nullptr); }
  // Returns a copy made under the lock, so a caller can search it without holding the mutex.
  std::string All() {
    std::lock_guard<std::mutex> l(m_);
    return text_;
  }

 private:
  // Static because the sink is a plain function with a context pointer; self is the address
  // registered by the constructor. The added newline keeps neighbouring messages apart when a test
  // searches the text.
  static void Sink(void* self, std::string_view line) {
    auto* c = static_cast<LogCapture*>(self);
    std::lock_guard<std::mutex> l(c->m_);
    c->text_.append(line).append("\n");
  }
  std::mutex m_;
  std::string text_;
};

class ConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fixture::CopyAppDir(dir.path());
    plat::ClearPathCache();
  }
  std::string Dump(const char* rel) { return fixture::RunPy({"dump", AppFile(dir.app(), rel)}); }
  fixture::TempDir dir;
};

std::string Pass(const Tv3ConfigMng& c, Cardinal id) {
  TSavedUser u;
  if (!c.GetUser(id, u)) return "<none>";
  return u.Password();
}

}  // namespace

TEST_F(ConfigTest, ReadsTheFixtureFolder) {
  Tv3ConfigMng c(dir.app());
  EXPECT_EQ(ToUtf8(c.AppName), "视频聊天室");
  EXPECT_EQ(c.DefVer, 3);
  EXPECT_EQ(c.LineMode, 1);
  EXPECT_TRUE(c.Runway2Visible);
  EXPECT_EQ(c.AudioMode, 2);
  EXPECT_TRUE(c.AudioDSP);
  EXPECT_EQ(c.VideoFrameRate, 20);  // 30 clamped
  EXPECT_EQ(c.VideoQuetily, 25);    // 10 clamped
  EXPECT_TRUE(c.PMicEnable);
  EXPECT_EQ(ToUtf8(c.GiftGroupName[1]), "浪漫");
  EXPECT_EQ(ToUtf8(c.SealGroupName[1]), "印章二");
  EXPECT_TRUE(c.SealGroupName[2].empty());
  // Presets stop at the first count of 0.
  EXPECT_EQ(c.GiftBatchGiveCount[0].Count, 10);
  EXPECT_EQ(ToUtf8(c.GiftBatchGiveCount[1].Text), "长长久久");
  EXPECT_EQ(c.GiftBatchGiveCount[2].Count, 0);
  EXPECT_EQ(c.GiftBatchGiveCount[3].Count, 0);
  EXPECT_TRUE(c.GiftBatchGiveCount[3].Text.empty());
  EXPECT_EQ(c.UserListColor[0], 0x0000FF);
  EXPECT_EQ(c.UserListColor[5], 0);  // malformed
  EXPECT_EQ(c.UserListColor[199], 0xFFA000);

  // Ten accounts of the eleven; passwords decoded from Base64 of code page 936.
  ASSERT_EQ(c.UserList->GetCount(), 10);
  EXPECT_EQ(c.SavedUser(0).UserID, 10001u);
  EXPECT_EQ(c.SavedUser(9).UserID, 10010u);
  // Passwords are held as bytes of the ANSI code page, so the UTF-8 literal is converted before
  // the comparison.
  EXPECT_EQ(Pass(c, 10001), ToAnsi(FromUtf8("密码abc")));
  EXPECT_EQ(Pass(c, 10002), ToAnsi(FromUtf8("p?ssw?rd€")));
  EXPECT_EQ(Pass(c, 10003), std::string(32, 'x'));
  EXPECT_EQ(Pass(c, 10004), "");  // not remembered
  EXPECT_EQ(Pass(c, 10011), "<none>");
  EXPECT_EQ(c.LastLoginUserID, 10002);
  EXPECT_EQ(ToUtf8(c.SkinName), "蓝色");
  EXPECT_TRUE(c.VideoDrvIndexHasSet);
  EXPECT_EQ(c.VideoDrvIndex, 2);
  EXPECT_EQ(c.AudioInDrvIndex, 1);
  EXPECT_EQ(c.AudioOutDrvIndex, 3);
  EXPECT_EQ(c.RecVol, 80);
  EXPECT_EQ(c.PlayVol, 65);

  // Two server lines: the third has no name.
  EXPECT_EQ(c.LineCount(), 2);
  EXPECT_EQ(ToUtf8(c.Lines[0].Name), "电信一线");
  // Addresses are held in network byte order, hence htonl around the readable constant. On a
  // little-endian machine 0x0A010203 is stored as 0x0302010A.
  EXPECT_EQ(c.Lines[0].IP, htonl(0x7F000001));
  EXPECT_EQ(c.Lines[1].IP, htonl(0x0A010203));
  EXPECT_EQ(c.Lines[1].Index, 1u);
  EXPECT_EQ(ToUtf8(c.Lines[1].ExchangeURL), "http://s1.example/ExchangeURL");
  EXPECT_EQ(ToUtf8(c.Lines[0].UserFindPassWord), "http://s0.example/UserFindPassWord");
  EXPECT_TRUE(c.Lines[2].Name.empty());
  EXPECT_EQ(c.Lines[2].IP, 0u);
}

TEST_F(ConfigTest, MissingFilesGiveDefaultsAndAreCreatedAtExit) {
  std::filesystem::remove(AppFile(dir.app(), "Config\\set.xml"));
  std::filesystem::remove_all(AppFile(dir.app(), "UserInfo"));
  plat::ClearPathCache();
  {
    Tv3ConfigMng c(dir.app());
    EXPECT_TRUE(c.AppName.empty());
    EXPECT_EQ(c.VideoFrameRate, 3);
    EXPECT_EQ(c.VideoQuetily, 25);
    EXPECT_EQ(c.UserList->GetCount(), 0);
    c.SaveUser(77, "pw", true);
  }
  plat::ClearPathCache();
  const std::string cfg = AppFile(dir.app(), "UserInfo\\cfg.xml");
  ASSERT_TRUE(std::filesystem::exists(AppFile(dir.app(), "Config\\set.xml")));
  // Masking with 0777 removes the file type bits from st_mode, which leaves 0600: read and write
  // for the owner, nothing for group or others.
  struct stat st {};
  ASSERT_EQ(::stat(cfg.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);  // remembered passwords are private
  Tv3ConfigMng again(dir.app());
  EXPECT_EQ(Pass(again, 77), "pw");
}

// Unlike set.xml, whose absence gives defaults, server.xml must exist and parse. The constructor
// throws in both cases tried here: no file, and a file that ends with its elements still open.
TEST_F(ConfigTest, ServerListIsRequired) {
  std::filesystem::remove(AppFile(dir.app(), "Config\\server.xml"));
  plat::ClearPathCache();
  EXPECT_THROW(Tv3ConfigMng c(dir.app()), EConfigError);
  fixture::WriteFile(dir.path() / "Config" / "server.xml", "<root><Server0>");
  plat::ClearPathCache();
  EXPECT_THROW(Tv3ConfigMng c(dir.app()), EConfigError);
}

TEST_F(ConfigTest, WritesTheTenMostRecentAccountsAndOnlyRememberedPasswords) {
  {
    Tv3ConfigMng c(dir.app());
    // The list may hold more than ten accounts until it is written. If this call already dropped
    // the oldest, saving 10001 next would push out 10002, which is expected first in the file.
    // After the four calls exactly ten remain: seven untouched ones, then 20000, 10001 and 10005.
    c.SaveUser(20000, ToAnsi(FromUtf8("新密码")), true);   // an eleventh account, the newest
    c.SaveUser(10001, ToAnsi(FromUtf8("密码abc")), true);  // moves to the end
    c.SaveUser(10005, "s5", false);                        // no longer remembered
    c.DelUser(10006);
    c.LastLoginUserID = 20000;
  }
  plat::ClearPathCache();
  const std::string dump = Dump("UserInfo\\cfg.xml");
  // Oldest first; 10006 deleted.
  const char* order[] = {"10002", "10003", "10004", "10007", "10008", "10009", "10010", "20000", "10001", "10005"};
  // Each search starts where the previous id was found, so the loop checks the order of the
  // accounts and not just their presence.
  std::size_t pos = 0;
  for (const char* id : order) {
    const std::size_t p = dump.find(std::string("\"UserID\": \"") + id + "\"", pos);
    ASSERT_NE(p, std::string::npos) << id << "\n" << dump;
    pos = p;
  }
  // Items are numbered from 0, so ten accounts end at Item9.
  EXPECT_NE(dump.find("\"/root/Users/Item9\""), std::string::npos) << dump;
  EXPECT_EQ(dump.find("\"/root/Users/Item10\""), std::string::npos) << dump;
  EXPECT_NE(dump.find("\"UserPass\": \"" + fixture::RunPy({"b64", "新密码"}).substr(0, 8)), std::string::npos);
  // Accounts without the remember flag carry no password at all.
  EXPECT_NE(dump.find(R"({"UserID": "10005", "IsSavePassWord": "0"})"), std::string::npos) << dump;
  EXPECT_NE(dump.find(R"({"UserID": "10004", "IsSavePassWord": "0"})"), std::string::npos) << dump;
  EXPECT_NE(dump.find(R"("LastLoginUserID": "20000")"), std::string::npos);

  Tv3ConfigMng back(dir.app());
  ASSERT_EQ(back.UserList->GetCount(), 10);
  EXPECT_EQ(back.SavedUser(7).UserID, 20000u);
  EXPECT_EQ(Pass(back, 20000), ToAnsi(FromUtf8("新密码")));
  EXPECT_EQ(Pass(back, 10005), "");
  EXPECT_EQ(ToUtf8(back.SkinName), "蓝色");
  EXPECT_EQ(back.PlayVol, 65);
}

TEST_F(ConfigTest, NewestAccountSurvivesAFullList) {
  {
    Tv3ConfigMng c(dir.app());
    // The fixture's ten accounts are already loaded, and twelve more are added behind them. Only
    // the last ten are written, so ids 3 to 12 come back and even 1 and 2, saved in this run, are
    // gone.
    for (Cardinal id = 1; id <= 12; ++id) c.SaveUser(id, "p" + std::to_string(id), true);
  }
  plat::ClearPathCache();
  Tv3ConfigMng back(dir.app());
  ASSERT_EQ(back.UserList->GetCount(), 10);
  EXPECT_EQ(back.SavedUser(0).UserID, 3u);
  EXPECT_EQ(back.SavedUser(9).UserID, 12u);
  EXPECT_EQ(Pass(back, 12), "p12");
}

TEST(SavedUser, PasswordsAreCutTo32BytesOnCharacterBoundaries) {
  struct Case {
    std::string in;
    std::size_t out_len;
  } cases[] = {
      {std::string(40, 'x'), 32},
      {ToAnsi(FromUtf8("中中中中中中中中中中中中中中中中中中中中")), 32},  // 40 bytes
      {"a" + ToAnsi(FromUtf8("中中中中中中中中中中中中中中中中")), 31},     // 33 bytes: no half character
      {"", 0},
  };
  for (const Case& c : cases) {
    TSavedUser u;
    u.SetPassword(c.in);
    EXPECT_EQ(u.Password().size(), c.out_len);
    // The result must be an exact prefix of the input. For the 33-byte case a cut at 32 would
    // split the last two-byte character, so 1 + 15 * 2 = 31 bytes stay.
    EXPECT_EQ(u.Password(), c.in.substr(0, c.out_len));
    // The first element of the stored field is the length, and the text follows it.
    EXPECT_EQ(u.UserPass[0], c.out_len);
  }
}

TEST_F(ConfigTest, UnreadableSetFileIsKeptAndFailedSavesAreLoggedWithoutSecrets) {
  const std::string garbage = "<root><AppName value='x'></root";
  fixture::WriteFile(dir.path() / "Config" / "set.xml", garbage);
  // Declared outside the manager's block so that it outlives the manager and receives what the
  // destructor logs.
  LogCapture log;
  {
    Tv3ConfigMng c(dir.app());
    EXPECT_TRUE(c.AppName.empty());
    c.SaveUser(5, "hunter2secret", true);
    // UserInfo turns into a file: cfg.xml cannot be written.
    std::filesystem::remove_all(dir.path() / "UserInfo");
    fixture::WriteFile(dir.path() / "UserInfo", "not a folder");
    plat::ClearPathCache();
  }  // must not throw
  EXPECT_EQ(fixture::ReadFile(dir.path() / "Config" / "set.xml"), garbage);
  const std::string lines = log.All();
  EXPECT_NE(lines.find("cfg.xml not saved"), std::string::npos) << lines;
  EXPECT_EQ(lines.find("hunter2secret"), std::string::npos);
  // The encoded form must not leak either. Twelve Base64 characters stand for the first nine bytes
  // of the password, which is enough to recognise it.
  EXPECT_EQ(lines.find(fixture::RunPy({"b64", "hunter2secret"}).substr(0, 12)), std::string::npos);
}

// Settings files nested deeper than any of them needs are unreadable: never
// written back (a deep file's indentation would grow it quadratically) and
// never taken for settings. Exactly the limit still reads.
TEST_F(ConfigTest, DeeplyNestedFilesAreUnreadable) {
  // The root counts as the first level, so both loops start at 1: nested(64, ...) gives the root
  // and 63 nested elements. The setting is placed before the chain, directly under the root, so it
  // would be found if a refused file were used after all.
  auto nested = [](int depth, const std::string& first) {
    // The root holds the setting and a chain of depth - 1 elements.
    std::string s = "<root>" + first;
    for (int i = 1; i < depth; ++i) s += "<a>";
    for (int i = 1; i < depth; ++i) s += "</a>";
    return s + "</root>";
  };
  struct Case {
    int depth;
    bool readable;
  };
  // 64 is the deepest file still read and 65 the first one refused; 30000 shows that far deeper
  // input ends the same way.
  for (const Case& c : {Case{64, true}, Case{65, false}, Case{30000, false}}) {
    SCOPED_TRACE(c.depth);
    const std::string set = nested(c.depth, "<AppName value='deep'/>");
    fixture::WriteFile(dir.path() / "Config" / "set.xml", set);
    const std::string cfg = nested(c.depth, "<LastUser value='4242'/>");
    fixture::WriteFile(dir.path() / "UserInfo" / "cfg.xml", cfg);
    plat::ClearPathCache();
    LogCapture log;
    {
      Tv3ConfigMng m(dir.app());
      EXPECT_EQ(ToUtf8(m.AppName), c.readable ? "deep" : "");
    }
    const std::string lines = log.All();
    // Compares two truth values, so the message must appear for a refused file and must be absent
    // for a readable one.
    EXPECT_EQ(lines.find("set.xml unreadable: elements nested deeper than 64") != std::string::npos,
              !c.readable) << lines;
    EXPECT_EQ(lines.find("cfg.xml unreadable") != std::string::npos, !c.readable) << lines;
    const std::string set_after = fixture::ReadFile(dir.path() / "Config" / "set.xml");
    const std::string cfg_after = fixture::ReadFile(dir.path() / "UserInfo" / "cfg.xml");
    // The two files are treated differently: an unreadable set.xml stays byte for byte, while
    // cfg.xml is replaced. At depth 30000 the old cfg.xml has over 200,000 bytes, so the small
    // size shows that none of the chain was carried over.
    if (!c.readable) {
      EXPECT_EQ(set_after, set);            // kept as it was
      EXPECT_LT(cfg_after.size(), 4096u);   // rewritten from defaults, small
    } else {
      EXPECT_GT(set_after.size(), set.size());  // written back in the readable layout
    }
  }
  // A deep server list is as unreadable as a broken one.
  fixture::WriteFile(dir.path() / "Config" / "server.xml",
                     nested(100, "<Server0><Name value='x'/></Server0>"));
  plat::ClearPathCache();
  EXPECT_THROW(Tv3ConfigMng c(dir.app()), EConfigError);
}
