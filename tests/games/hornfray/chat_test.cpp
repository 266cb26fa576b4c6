// The table's chat and user list with the built skin, headless, on the
// virtual clock, against the scripted bull-game server (127.0.0.130-139):
// users coming and going with their lines, chat lines by sender and by the
// hide switch, a message at the wire's length limit with an emoticon picked
// in the picker going out in the code page and coming back, one over it
// staying in the input, nicknames that look like markup shown as text, and
// the list's rows with their moving pictures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../../libs/vg_vcl/vclhost/chatpanel_probe.h"
#include "skinned_fixture.h"
#include "gfx.h"
#include "path.h"
#include "text.h"
#include "uMainChat.h"
#include "uMainForm.h"
#include "vg_richedit.h"
#include "vg_sceneclasses.h"
#include "vg_v4.h"
#include "vg_vclhosts.h"
#include "window.h"
#include "../../support/lsan_fonts.h"  // text is laid out with pango

using namespace bulltest;

namespace {

// Text as the peer's JSON lines write it (UTF-8 kept).
std::string JsonText(const std::string& s) {
  std::string out = "\"";
  for (const char c : s) {
    if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
  }
  return out + "\"";
}

class ChatTest : public SkinnedFixture {
 protected:
  void TearDown() override {
    form.reset();
    peer.reset();
    SkinnedFixture::TearDown();
  }
  // Logs in as 10001 to a peer at ip.
  void LogIn(const char* ip) {
    peer = std::make_unique<TNetPeer>(
        "bull_server.py", std::vector<std::string>{"--bind", ip, "--password", "pw", "--session", "4242"});
    form = std::make_unique<TfrmMainForm>(std::vector<Utf8String>{std::to_string(Ip(ip)) + "|0|10001|pw"},
                                          [] {});
    form->OnNotice = [this](const UnicodeString& h) { notices.push_back(plat::ToUtf8(h)); };
    form->ShowMain();
    ASSERT_TRUE(PumpUntil([&] { return form->UserID() == 10001; }));
  }
  void Push(int cmd, const std::string& fields) {
    peer->Control("{\"push\": " + std::to_string(cmd) + ", \"fields\": " + fields + "}");
  }
  // Users as the peer's 5 takes them.
  void Join(const std::string& users, std::size_t rows) {
    Push(5, "{\"users\": " + users + "}");
    ASSERT_TRUE(PumpUntil([&] { return List().RowCount() == static_cast<int>(rows); })) << users;
  }
  TvgVclVirtualTree& List() { return *dynamic_cast<TvgVirtualListbox*>(form->SkinMng().L_UserList)->Obj(); }
  TvgVclRichEdit& Input() { return *dynamic_cast<TvgRichEdit*>(form->SkinMng().L_Chat)->Obj(); }
  // What "W_Chat" shows, once the queued lines are in the page.
  std::string Page() {
    plat::GuiManualLoop().RunFor(5);
    auto* web = dynamic_cast<TvgWeb*>(form->SkinMng().W_Chat);
    std::string body;
    ChatPanelView(*web->Obj()).BodyHtml([&](Utf8String h) { body = std::move(h); });
    PumpUntil([&] { return !body.empty(); }, 1000);
    return body;
  }
  bool Noticed(const std::string& piece) const {
    for (const auto& n : notices)
      if (n.find(piece) != std::string::npos) return true;
    return false;
  }
  void ClickObj(TvgVisualObject* o) {
    ASSERT_NE(o, nullptr);
    const TvgRect r = o->AbsoluteRect();
    plat::headless::Click(form->GetWindow(), static_cast<int>((r.Left + r.Right) / 2),
                          static_cast<int>((r.Top + r.Bottom) / 2));
  }

  std::unique_ptr<TNetPeer> peer;
  std::unique_ptr<TfrmMainForm> form;
  std::vector<std::string> notices;
};

// One user coming in makes a line, the list at entry (three) none; a user
// leaving makes a line and loses the row; the own user's leave is ignored.
// Nicknames that look like markup are shown as text.
TEST_F(ChatTest, UsersComeAndGoWithTheirLines) {
  LogIn("127.0.0.130");
  Join("[[20001, \"甲\", 5], [20002, \"乙\", 6], [10001, \"我自己\", 7]]", 3);
  EXPECT_FALSE(Noticed("进来了"));
  EXPECT_TRUE(form->UserMng().HasUser(20002));

  struct Case {
    Cardinal id;
    const char* nick;  // as sent (at most 16 bytes)
    const char* shown;
  };
  const Case joins[] = {
      {20003, "路人", "[<font color=blue><u>路人</u></font>]<font color=gray>进来了</font>"},
      {20004, "<img src=x oner", "<u>&lt;img src=x oner</u>"},
      {20005, "</font><script>", "<u>&lt;/font&gt;&lt;script&gt;</u>"},
  };
  std::size_t rows = 3;
  for (const Case& c : joins) {
    SCOPED_TRACE(c.nick);
    Join("[[" + std::to_string(c.id) + ", \"" + c.nick + "\", 1]]", ++rows);
    EXPECT_TRUE(Noticed(c.shown));
  }
  for (const auto& n : notices) {
    EXPECT_EQ(n.find("<script>"), std::string::npos) << n;
    EXPECT_EQ(n.find("<img src=x"), std::string::npos) << n;
  }

  // The own user's leave changes nothing.
  Push(6, "{\"user\": 10001}");
  PumpFor(200);
  EXPECT_EQ(List().RowCount(), 6);
  EXPECT_TRUE(form->UserMng().HasUser(10001));
  // Another user's removes the row, the user and says so.
  Push(6, "{\"user\": 20005}");
  ASSERT_TRUE(PumpUntil([&] { return List().RowCount() == 5; }));
  EXPECT_FALSE(form->UserMng().HasUser(20005));
  EXPECT_EQ(List().Find(20005), -1);
  EXPECT_TRUE(Noticed("[<font color=blue><u>&lt;/font&gt;&lt;script&gt;</u></font>]<font color=gray>离开了</font>"));
}

// Chat lines by sender: the own line always, another user's only while
// chat is shown, an unknown sender's never; plain notices follow the
// switch too.
TEST_F(ChatTest, ChatLinesBySenderAndTheHideSwitch) {
  LogIn("127.0.0.131");
  Join("[[10001, \"我自己\", 7], [20001, \"</u>甲\", 5]]", 2);
  auto chat = [](Cardinal from, const std::string& text) {
    return "{\"sender\": " + std::to_string(from) +
           ", \"text\": \"<Chat FontName=\\\"宋体\\\"><0 Class=\\\"TEXT\\\" Text=\\\"" + text + "\\\"/></Chat>\"}";
  };
  struct Case {
    bool hidden;
    Cardinal from;
    const char* text;
    bool shown;
    const char* who;
  };
  const Case cases[] = {
      // (texts no page template holds: "one" is in "none")
      {false, 10001, "line-one", true, "[ <u>我</u> ]: "},
      {false, 20001, "line-two", true, "[ <u>&lt;/u&gt;甲</u> ]: "},
      {false, 30003, "line-three", false, ""},
      {true, 20001, "line-four", false, ""},
      {true, 10001, "line-five", true, "[ <u>我</u> ]: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    if (form->ChatHidden() != c.hidden) ClickObj(form->SkinMng().B_Screen);
    ASSERT_EQ(form->ChatHidden(), c.hidden);
    Push(52, chat(c.from, c.text));
    std::string page;
    if (!c.shown) {
      PumpFor(150);
      page = Page();
      EXPECT_EQ(page.find(c.text), std::string::npos) << page;
      continue;
    }
    // A loaded machine may take a while to hand the line over.
    PumpUntil([&] {
      page = Page();
      return page.find(c.text) != std::string::npos;
    });
    const std::size_t at = page.find(c.text);
    ASSERT_NE(at, std::string::npos) << page;
    const std::size_t line = page.rfind("[ <u>", at);
    ASSERT_NE(line, std::string::npos);
    EXPECT_EQ(page.compare(line, std::string(c.who).size(), c.who), 0) << page.substr(line, 80);
  }
  // The switch's picture follows, and plain notices wait for it.
  form->DoSystemChat(u"plain", false);
  EXPECT_FALSE(Noticed("plain"));
  ClickObj(form->SkinMng().B_Screen);
  EXPECT_FALSE(form->ChatHidden());
  form->DoSystemChat(u"plain", false);
  EXPECT_TRUE(Noticed("plain"));
}

// A message of exactly 1,024 characters with an emoticon picked in the
// picker goes out in the code page and comes back as the own line with
// the picture; one character more stays in the input with a notice.
TEST_F(ChatTest, MessageAtTheLimitGoesOutInTheCodePageAndComesBack) {
  LogIn("127.0.0.132");
  Join("[[10001, \"我自己\", 7]]", 1);

  // The picker from its button, its first cell clicked.
  ClickObj(form->SkinMng().B_Emotion);
  plat::Form* picker = plat::Form::ActiveForm();
  ASSERT_NE(picker, nullptr);
  ASSERT_NE(picker, form.get());
  const TvgRect b = form->SkinMng().B_Emotion->AbsoluteRect();
  int bx = static_cast<int>(b.Left), by = static_cast<int>(b.Top);
  form->ClientToScreen(bx, by);
  EXPECT_EQ(picker->Left() + picker->Width(), bx);
  EXPECT_EQ(picker->Top() + picker->Height(), by);
  plat::headless::Click(picker->GetWindow(), 5 + 15, 4 + 15);
  EXPECT_FALSE(picker->Visible());
  ASSERT_EQ(Input().PicList().size(), 1u);

  // Text before the picture up to exactly 1,024 characters of chat XML.
  auto fill = [&](std::size_t chars) {
    Input().Edit().SetCaret(0);
    Input().Edit().InsertText(std::u16string(chars, u'字'));
  };
  fill(10);
  const std::size_t base = Input().XmlStr().size();
  ASSERT_LT(base, 1024u);
  fill(1024 - base);
  const UnicodeString xml = Input().XmlStr();
  ASSERT_EQ(xml.size(), 1024u);

  // One more character: not sent, still there, a notice.
  fill(1);
  ASSERT_EQ(Input().XmlStr().size(), 1025u);
  ClickObj(form->SkinMng().B_Send);
  PumpFor(300);
  EXPECT_TRUE(peer->Received(bull::cmdChat).empty());
  EXPECT_EQ(Input().XmlStr().size(), 1025u);
  EXPECT_TRUE(Noticed("太长"));

  // Back to 1,024 and Enter in the input, as the editor takes its keys:
  // with Shift not sent (and the text kept); alone, sent.
  Input().Edit().Select(0, 1);
  Input().Edit().Key(plat::kVkDelete, 0);
  ASSERT_EQ(Input().XmlStr(), xml);
  Input().Edit().Key(plat::kVkReturn, u'\r', true);
  PumpFor(300);
  EXPECT_TRUE(peer->Received(bull::cmdChat).empty());
  ASSERT_EQ(Input().XmlStr(), xml);
  Input().Edit().Key(plat::kVkReturn, u'\r');
  ASSERT_TRUE(peer->WaitReceived(bull::cmdChat, 1, 5000, [] { Tick(); }));
  const auto got = peer->Received(bull::cmdChat);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_NE(got[0].find("\"text\": " + JsonText(plat::ToUtf8(xml))), std::string::npos) << got[0];
  EXPECT_TRUE(Input().XmlStr().empty());

  // The echo: the own line, the text and the picture from the program folder.
  ASSERT_TRUE(PumpUntil([&] { return Page().find("[ <u>我</u> ]: ") != std::string::npos; }));
  const std::string page = Page();
  EXPECT_NE(page.find("字字字字字字字字字字"), std::string::npos);
  EXPECT_NE(page.find("Emotion/1001.gif"), std::string::npos) << page.substr(0, 400);
  EXPECT_NE(page.find("<img"), std::string::npos);
}

// Enter on the window, the input not focused, sends the input too; with
// Shift it does not.
TEST_F(ChatTest, EnterOnTheWindowSends) {
  LogIn("127.0.0.134");
  Input().Edit().InsertText(u"hello table");
  form->SkinMng().SetFocus();
  plat::headless::Key(form->GetWindow(), plat::kVkReturn, plat::kModShift);
  PumpFor(300);
  EXPECT_TRUE(peer->Received(bull::cmdChat).empty());
  plat::headless::Key(form->GetWindow(), plat::kVkReturn);
  ASSERT_TRUE(peer->WaitReceived(bull::cmdChat, 1, 5000, [] { Tick(); }));
  EXPECT_NE(peer->Received(bull::cmdChat)[0].find("hello table"), std::string::npos);
  EXPECT_TRUE(Input().XmlStr().empty());
}

// Rows: nothing for an unknown user, the row and its coins for a known
// one; long nicknames are cut on a character boundary.
TEST_F(ChatTest, UserListRows) {
  struct Nick {
    const char* sent;
    const char* shown;
  };
  const Nick nicks[] = {
      {"五个字名字", "五个字名字"},
      {"七个字的名字啊", "七个字的.."},
      {"ab七个汉字", "ab七个汉.."},
      {"a七个汉字x", "a七个汉.."},
  };
  for (const Nick& n : nicks)
    EXPECT_EQ(plat::ToUtf8(TChatPanel::ListNickName(plat::Utf8ToAnsi(n.sent))), n.shown) << n.sent;

  LogIn("127.0.0.133");
  Join("[{\"id\": 20001, \"nick\": \"甲\", \"money\": 1234.5, \"type\": 1}]", 1);
  ASSERT_TRUE(List().OnDrawItem3);
  auto draw = [&](int id) {
    plat::TBitmap32 row(200, TChatPanel::kRowHeight);
    row.Clear(0xFF123456u);
    Tv2PaintInfo info;
    info.ID = id;
    info.Buffer = &row;
    List().OnDrawItem3(&List(), info);
    return row;
  };
  const plat::TBitmap32 unknown = draw(30003);
  EXPECT_EQ(unknown.Row(12)[100], 0xFF123456u);

  // The row shows in the window's picture: the list is painted over the
  // table's scene.
  form->SkinMng().L_UserList->Repaint();
  plat::GuiManualLoop().RunFor(250);
  {
    const plat::Bitmap32& shown = form->GetWindow().Surface();
    const int x = List().Left() + 2, y = List().Top() + 2;
    ASSERT_LT(y, shown.Height);
    ASSERT_LT(x, shown.Width);
    EXPECT_EQ(shown.Row(y)[x], TChatPanel::kRowColor) << std::hex << shown.Row(y)[x];
  }
  const plat::TBitmap32 first = draw(20001);
  EXPECT_EQ(first.Row(1)[1], TChatPanel::kRowColor);
  bool text = false;
  for (int x = 135; x < 200 && !text; ++x)
    for (int y = 0; y < TChatPanel::kRowHeight && !text; ++y) text = first.Row(y)[x] != TChatPanel::kRowColor;
  EXPECT_TRUE(text) << "the coins are drawn";
}

}  // namespace
