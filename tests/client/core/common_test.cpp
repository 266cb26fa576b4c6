/*
 * Checks the client's session object, TCommon, against a scratch copy of the application folder:
 * what its constructor loads, the room image and its value table, the per-user settings, the input
 * dialogs and the list-box helpers. Nothing here calls a save. The settings tests change fields
 * inside a block, let the session be destroyed at its end, then clear the path cache and read the
 * file back through the Python helper or a second session. The list-box test needs no folder and
 * works on an in-memory list.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <mutex>

#include "../../fixtures/py_fixture.h"
#include "dialogs.h"
#include "log.h"
#include "loop.h"
#include "path.h"
#include "text.h"
#include "uCommon.h"
#include "uQuillet_Intf.h"

using plat::FromUtf8;
using plat::ToUtf8;

namespace {

class CommonTest : public ::testing::Test {
 protected:
  // The folder is copied before the path cache is cleared, so the first session looks its files up
  // afresh in this test's own copy.
  void SetUp() override {
    plat::SelectLoop(plat::LoopBackend::Manual);
    fixture::CopyAppDir(dir.path());
    plat::ClearPathCache();
    plat::HeadlessDialogBackend().Reset();
    plat::SetDialogBackend(nullptr);
  }
  // The loop backend is a process-wide choice that outlives the test object, so it is put back for
  // whatever runs next.
  void TearDown() override { plat::SelectLoop(plat::LoopBackend::GLib); }
  std::string File(const char* rel) { return AppFile(dir.app(), rel); }
  std::string Dump(const char* rel) { return fixture::RunPy({"dump", File(rel)}); }
  // A member, so it outlives the sessions local to a test body, which can still write their
  // settings while being destroyed.
  fixture::TempDir dir;
};

// A list without a widget. Delete leaves index alone and Object throws on a bad position through
// at(), so a helper that trusts a stale selection fails the test.
class FakeCombo : public TComboObjects {
 public:
  std::vector<std::intptr_t> items;
  int index = -1;
  int Count() const override { return static_cast<int>(items.size()); }
  std::intptr_t Object(int i) const override { return items.at(static_cast<std::size_t>(i)); }
  int ItemIndex() const override { return index; }
  void SetItemIndex(int i) override { index = i; }
  void Delete(int i) override { items.erase(items.begin() + i); }
};

}  // namespace

TEST_F(CommonTest, CreationReadsEverythingItNeeds) {
  std::filesystem::remove_all(dir.path() / "temp");  // made again by the session
  TCommon c(dir.app());
  EXPECT_EQ(ToUtf8(plat::ApplicationTitle()), "视频聊天室");
  EXPECT_EQ(c.SkinPath, dir.app() + "skin/");
  EXPECT_EQ(c.TrayIconFile, dir.app() + "skin/oem/tray.ico");
  EXPECT_EQ(c.TempPath, dir.app() + "temp/");
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "temp"));
  EXPECT_TRUE(c.UserPath.empty());
  EXPECT_EQ(ToUtf8(c.CurLine.Name), "电信一线");
  EXPECT_EQ(ToUtf8(c.LoginShowHtml), "<p>欢迎</p>");
  EXPECT_TRUE(c.IsWideScreen);  // the headless screen is 1366 wide
  EXPECT_TRUE(c.EventMng);
  EXPECT_EQ(c.SelMicOrderIndex, -1);
  // dbConfig.dat lives in the temp folder removed above, so the constructor finds no image and the
  // buffer stays zero.
  EXPECT_EQ(c.DbConfig[0], 0);  // no image yet

  // These records have fixed byte sizes; a changed member or added padding stops the build here.
  static_assert(sizeof(c.MyUser) == 129);
  static_assert(sizeof(c.CurRoom) == 1095);
  static_assert(sizeof(c.DbConfig) == 65856);
  static_assert(sizeof(c.SelMic) == 14);

  plat::HeadlessDialogBackend().SetScreenWidth(1219);
  TCommon narrow(dir.app());
  EXPECT_FALSE(narrow.IsWideScreen);
}

TEST_F(CommonTest, RoomImageIsTakenOnlyAtItsExactSize) {
  TCommon c(dir.app());
  EXPECT_EQ(c.DbConfig[0], 7);  // the fixture's image
  const auto file = dir.path() / "temp" / "dbConfig.dat";
  const auto good = dir.path() / "good.dat";
  std::filesystem::copy_file(file, good);
  // One byte short, one byte over, and empty, around the accepted 65856.
  for (const std::uintmax_t size : {65855u, 65857u, 0u}) {
    // Copied afresh each round, because resizing the previous round's file would not bring back
    // the bytes it cut off.
    std::filesystem::copy_file(good, file, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::resize_file(file, size);
    // A marker the image does not hold (it starts with 7), so a refused load that still wrote to
    // the buffer would show.
    c.DbConfig[0] = 42;
    EXPECT_FALSE(c.LoadDbConfig()) << size;
    EXPECT_EQ(c.DbConfig[0], 42) << size;  // kept as it was
  }
  std::filesystem::remove(file);
  EXPECT_FALSE(c.LoadDbConfig());
  std::filesystem::copy_file(good, file);
  EXPECT_TRUE(c.LoadDbConfig());
  EXPECT_EQ(c.DbConfig[0], 7);
}

TEST_F(CommonTest, ConfigValuesTakeTheLastMatchWithinTheTable) {
  TCommon c(dir.app());
  EXPECT_DOUBLE_EQ(c.GetConfigValue(21), 7.5);  // (21, 5), (130, 100), (21, 7.5)
  EXPECT_DOUBLE_EQ(c.GetConfigValue(130), 100.0);
  EXPECT_DOUBLE_EQ(c.GetConfigValue(99), 0.0);

  // A count beyond the 280 slots reads no further than the table.
  constexpr std::size_t kTable = 63608;
  const std::uint32_t count = 0xFFFFFFFF;
  // The table is a 4-byte count followed by 280 slots of 8 bytes, key then float: 63608 + 4 + 2240
  // = 65852, which leaves 4 spare bytes at the end of the image.
  std::memcpy(c.DbConfig.data() + kTable, &count, 4);
  const std::uint32_t key = 555;
  const float value = 3.25f;
  // Slot 279, the last real one, at byte 65844; its value follows at 65848.
  std::memcpy(c.DbConfig.data() + kTable + 4 + 279 * 8, &key, 4);
  std::memcpy(c.DbConfig.data() + kTable + 4 + 279 * 8 + 4, &value, 4);
  // The same key where a slot 280 would begin. The last match wins, so reading one slot too far
  // would take this one, with its value beyond the buffer, instead of 3.25.
  std::memcpy(c.DbConfig.data() + kTable + 4 + 280 * 8, &key, 4);  // the spare bytes
  EXPECT_DOUBLE_EQ(c.GetConfigValue(555), 3.25);
}

TEST_F(CommonTest, PerUserSettingsLoadAndSave) {
  {
    TCommon c(dir.app());
    c.UserID = 10001;
    c.UserPath = File("UserInfo\\10001\\");
    c.LoadUserSet();
    EXPECT_EQ(ToUtf8(plat::ApplicationTitle()), "视频聊天室 10001");
    EXPECT_EQ(ToUtf8(c.AutoReplyStr), "我不在，稍后回复");
    EXPECT_EQ(ToUtf8(c.FastReply[0]), "快捷回复0");
    EXPECT_EQ(ToUtf8(c.FastReply[18]), "快捷回复18");
    EXPECT_TRUE(c.FastReply[19].empty());
    // Even-numbered switches are on in the fixture; DisableGuess is missing.
    EXPECT_TRUE(c.DisablePrivateChat);
    EXPECT_FALSE(c.DisablePubChat);
    EXPECT_TRUE(c.DisableAni);
    EXPECT_FALSE(c.ViewPrivateChat);
    EXPECT_TRUE(c.DisableSound);
    EXPECT_FALSE(c.DisableGuess);

    c.AutoReplyStr.clear();  // cleared by the user: must stay cleared
    c.FastReply[3].clear();
    c.FastReply[4] = FromUtf8("新的<回复>&");
    c.DisableGuess = true;
    // One switch goes from off to on and the other from on to off, so both directions must reach
    // the file.
    c.DisablePrivateChat = false;
  }
  plat::ClearPathCache();
  const std::string file = File("UserInfo\\10001\\UserSet.xml");
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // Readable and writable by the owner only; the mask drops the file-type bits of st_mode.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const std::string dump = Dump("UserInfo\\10001\\UserSet.xml");
  EXPECT_NE(dump.find(R"(["/root/DisableGuess", {"value": "1"}])"), std::string::npos) << dump;
  EXPECT_NE(dump.find(R"(["/root/DisablePrivateChat", {"value": "0"}])"), std::string::npos) << dump;
  EXPECT_NE(dump.find(R"("A4": "新的<回复>&")"), std::string::npos) << dump;

  TCommon again(dir.app());
  // UserID is left unset here: the folder alone decides which settings are loaded.
  again.UserPath = File("UserInfo\\10001\\");
  again.LoadUserSet();
  EXPECT_TRUE(again.AutoReplyStr.empty());
  EXPECT_TRUE(again.FastReply[3].empty());
  EXPECT_EQ(ToUtf8(again.FastReply[4]), "新的<回复>&");
  EXPECT_TRUE(again.DisableGuess);
  EXPECT_FALSE(again.DisablePrivateChat);
}

TEST_F(CommonTest, AutoReplyIsBase64OfCodePage936) {
  {
    TCommon c(dir.app());
    c.UserPath = File("UserInfo\\20002\\");
    c.LoadUserSet();  // no file yet: defaults
    EXPECT_TRUE(c.AutoReplyStr.empty());
    EXPECT_FALSE(c.DisableAni);
    // The angle brackets would need escaping if stored as plain XML text, and the euro sign is the
    // single byte 0x80 in code page 936, which stricter GBK tables lack.
    c.AutoReplyStr = FromUtf8("<Chat>稍等€</Chat>");
  }
  plat::ClearPathCache();
  const std::string dump = Dump("UserInfo\\20002\\UserSet.xml");
  // The expected text comes from the Python helper, so the client's encoder is not checked against
  // itself.
  std::string b64 = fixture::RunPy({"b64", "<Chat>稍等€</Chat>"});
  ASSERT_FALSE(b64.empty());
  b64.pop_back();  // the line end
  std::string expect = R"(["/root/AutoReplyStr", {"value": ")";
  expect.append(b64).append(R"("}])");
  EXPECT_NE(dump.find(expect), std::string::npos) << dump << b64;
}

// UserPath stays empty until a login sets it, so destroying a changed session must write no
// settings file.
TEST_F(CommonTest, NothingIsSavedBeforeALogin) {
  {
    TCommon c(dir.app());
    c.DisableAni = true;
    c.FastReply[0].assign(1, u'x');
  }
  int files = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path() / "UserInfo")) {
    if (e.path().filename() == "UserSet.xml") ++files;
  }
  EXPECT_EQ(files, 1);  // only the fixture's own
}

TEST_F(CommonTest, InputDialogs) {
  plat::HeadlessDialogs& d = plat::HeadlessDialogBackend();
  TCommon c(dir.app());
  UnicodeString text = u"old";
  // Answers are queued before the calls and used in order: the first replaces text, the cancelled
  // one must leave it as it was.
  d.QueueOk(u"new");
  EXPECT_TRUE(c.InputText(u"Cap", u"Hint", text));
  EXPECT_EQ(text, u"new");
  d.QueueCancel();
  EXPECT_FALSE(c.InputMemo(u"Cap2", u"Hint2", text));
  EXPECT_EQ(text, u"new");
  ASSERT_EQ(d.Requests().size(), 2u);
  EXPECT_EQ(d.Requests()[0].Kind, plat::InputDialogKind::Line);
  // The request keeps the text the dialog opened with, not the answer.
  EXPECT_EQ(d.Requests()[0].Text, u"old");
  EXPECT_EQ(d.Requests()[1].Kind, plat::InputDialogKind::Memo);
  EXPECT_EQ(d.Requests()[1].Caption, u"Cap2");
  EXPECT_EQ(d.Requests()[1].Prompt, u"Hint2");
}

TEST(CommonCombo, ObjectHelpers) {
  FakeCombo combo;
  EXPECT_EQ(TCommon::ComboGetObject(combo), -1);
  combo.items = {0, 10001, 10002};
  // The last argument is the position selected when no item holds the object: 10002 is found at 2,
  // while 5 is absent and moves the selection to 0.
  TCommon::ComboSelectObject(combo, 10002, 0);
  EXPECT_EQ(combo.index, 2);
  EXPECT_EQ(TCommon::ComboGetObject(combo), 10002);
  TCommon::ComboSelectObject(combo, 5, 0);
  EXPECT_EQ(combo.index, 0);
  TCommon::ComboDelObject(combo, 10001);
  // Deleting an object that is not in the list must change nothing.
  TCommon::ComboDelObject(combo, 5);
  EXPECT_EQ(combo.items, (std::vector<std::intptr_t>{0, 10002}));
  combo.index = 7;  // stale selection
  EXPECT_EQ(TCommon::ComboGetObject(combo), -1);
}

TEST_F(CommonTest, MissingServerListStopsTheSession) {
  std::filesystem::remove(dir.path() / "Config" / "server.xml");
  plat::ClearPathCache();
  // The exception leaves the constructor, so no session exists and no destructor runs to save
  // anything.
  EXPECT_THROW(TCommon c(dir.app()), EConfigError);
}
