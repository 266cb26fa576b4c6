/*
 * Holds the client's session state and moves settings between disk and memory. Construction loads
 * the configuration, builds the paths that later steps use and takes in the cached room
 * configuration image, from which single values are then looked up by id. Per-user settings pass
 * from UserSet.xml through one in-memory XML document into plain fields, and back the same way on
 * saving. UserPath and UserID must be set before the user settings are loaded, and an empty
 * UserPath keeps them off the disk. Failed saves, the configuration manager's included, meet in
 * one handler that shows at most one box.
 */
#include "uCommon.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "dialogs.h"
#include "log.h"
#include "path.h"
#include "text.h"
#include "uQuillet_Intf.h"
#include "uv4Base64.h"

TCommon* Common = nullptr;

namespace {

// The table is a 4-byte count followed by pairs of a 4-byte id and a 4-byte float. With all 280
// slots it ends at 63608 + 4 + 280 * 8 = 65852, inside the 65856-byte image.
constexpr std::size_t kSettingsOffset = 63608;
constexpr std::size_t kSettingsSlots = 280;
constexpr std::size_t kSettingsPairSize = 8;
// Octal: the owner may read and write, nobody else has access.
constexpr unsigned kUserSetMode = 0600;

// Builds the value byte by byte, lowest first, so neither host byte order nor alignment matters:
// 01 02 00 00 gives 513.
std::uint32_t ReadU32(const Byte* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

float ReadF32(const Byte* p) {
  const std::uint32_t bits = ReadU32(p);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

UnicodeString FastReplyName(int i) { return plat::FromUtf8("A" + std::to_string(i)); }

}  // namespace

// Loading and saving both walk this table, so a switch without an entry here is neither restored
// nor kept. The names are also the keys in existing user files; renaming one loses its stored
// value.
const TCommon::SwitchRef TCommon::kSwitches[13] = {
    {u"DisablePrivateChat", &TCommon::DisablePrivateChat},
    {u"DisablePubChat", &TCommon::DisablePubChat},
    {u"DisableRoomBroadcast", &TCommon::DisableRoomBroadcast},
    {u"DisableRoomBackImage", &TCommon::DisableRoomBackImage},
    {u"DisableInOutMessage", &TCommon::DisableInOutMessage},
    {u"DisableGive", &TCommon::DisableGive},
    {u"DisableMicControl", &TCommon::DisableMicControl},
    {u"DisableFireWork", &TCommon::DisableFireWork},
    {u"DisableAni", &TCommon::DisableAni},
    {u"ViewPrivateChat", &TCommon::ViewPrivateChat},
    {u"DisableSound", &TCommon::DisableSound},
    {u"DisableGiveLuck", &TCommon::DisableGiveLuck},
    {u"DisableGuess", &TCommon::DisableGuess},
};

TCommon::TCommon(const std::string& app_path) : AppPath(app_path) {
  EventMng = std::make_unique<TsTimerEvent>();
  EventMng->SetEnabled(true);
  ConfigMng = std::make_unique<Tv3ConfigMng>(AppPath);
  ConfigMng->OnSaveFailed = [this](const std::string& Folder) { SaveFailed(Folder); };
  plat::SetApplicationTitle(ConfigMng->AppName);

  SkinPath = AppFile(AppPath, "skin\\");
  TrayIconFile = AppFile(AppPath, "skin\\oem\\tray.ico");
  TempPath = AppFile(AppPath, "temp\\");
  // With an error code the call does not throw, so a missing temp folder costs a log line and
  // startup goes on.
  std::error_code ec;
  std::filesystem::create_directories(TempPath, ec);
  if (ec) plat::LogLine("Common: cannot create " + TempPath + ": " + ec.message());

  UserSetXml = std::make_unique<plat::XmlDocument>();
  UserSetXmlFunc = std::make_unique<TXmlFunc2>(*UserSetXml);

  // Needs TempPath. The result may be ignored: without a usable cache the image stays all zero,
  // its count is 0 and every lookup gives 0.
  LoadDbConfig();
  CurLine = ConfigMng->Lines[0];

  std::ifstream html(AppFile(AppPath, "config\\loginShow.htm"), std::ios::binary);
  if (html) LoginShowHtml = plat::FromUtf8(std::string(std::istreambuf_iterator<char>(html), {}));

  IsWideScreen = plat::Dialogs().ScreenWidth() >= 1220;
}

// FClosing goes up first because resetting ConfigMng can still call SaveFailed, which must not
// open a box now. SaveFastReply has to precede SaveUserSet, which writes out the document the
// replies are put into. An exception leaving a destructor would end the program, so both handlers
// stop it here.
TCommon::~TCommon() {
  FClosing = true;
  try {
    SaveFastReply();
    EventMng.reset();
    ConfigMng.reset();  // writes its files
    SaveUserSet();
  } catch (const std::exception& e) {
    plat::LogLine(std::string("Common: saving at exit failed: ") + e.what());
  } catch (...) {
    plat::LogLine("Common: saving at exit failed");
  }
}

// Accepts only a file of exactly the image size and reads it into a local buffer, so a failed read
// leaves the previous DbConfig whole.
bool TCommon::LoadDbConfig() {
  const std::string file = plat::ResolvePath(TempPath + "dbConfig.dat");
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  if (ec || size != kDbConfigSize) return false;
  std::ifstream in(file, std::ios::binary);
  std::array<Byte, kDbConfigSize> buf;
  if (!in.read(reinterpret_cast<char*>(buf.data()), static_cast<std::streamsize>(buf.size()))) return false;
  DbConfig = buf;
  return true;
}

// The scan runs to the end, so the last of several pairs with the same id wins. An absent id gives
// 0, which callers cannot tell from a stored 0.
double TCommon::GetConfigValue(Integer Id) const {
  const Byte* table = DbConfig.data() + kSettingsOffset;
  // The count comes from the server: never scan past the table's slots.
  const std::size_t count = std::min<std::size_t>(ReadU32(table), kSettingsSlots);
  double value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const Byte* pair = table + 4 + i * kSettingsPairSize;
    if (ReadU32(pair) == static_cast<std::uint32_t>(Id)) value = ReadF32(pair + 4);
  }
  return value;
}

void TCommon::LoadFastReply() {
  const plat::XmlNode n = XmlFunc.PathFind(*UserSetXml, u"\\FastReply");
  for (int i = 0; i < kFastReplySaved; ++i) {
    FastReply[static_cast<std::size_t>(i)] = XmlFunc.NodeGetAttAsString(n, FastReplyName(i));
  }
}

// Changes only the XML document; the replies reach the disk with the next SaveUserSet.
void TCommon::SaveFastReply() {
  // Written through the node so that a reply the user cleared stays cleared.
  const plat::XmlNode n = XmlFunc.PathFindOrCreate(*UserSetXml, u"\\FastReply");
  for (int i = 0; i < kFastReplySaved; ++i) {
    XmlFunc.NodeSetAttAsString(n, FastReplyName(i), FastReply[static_cast<std::size_t>(i)]);
  }
}

// Without a user file the fields are filled from whatever the document already holds. The
// automatic reply is stored as Base64 of its ANSI bytes, and text that does not decode becomes an
// empty reply.
void TCommon::LoadUserSet() {
  const std::string file = UserPath.empty() ? std::string() : plat::ResolvePath(UserPath + "UserSet.xml");
  if (!UserPath.empty() && std::filesystem::exists(file)) {
    const plat::XmlResult r = UserSetXml->LoadFromFile(file, kConfigXmlLimits);
    if (!r) plat::LogLine("Common: UserSet.xml unreadable: " + r.message);
  }
  LoadFastReply();
  const UnicodeString reply = XmlFunc.PathGetAttAsString(*UserSetXml, u"\\AutoReplyStr", u"value");
  AutoReplyStr = reply.empty() ? UnicodeString() : plat::FromAnsi(quillet::Base64Decode(plat::ToUtf8(reply)).value_or(std::string()));
  for (const SwitchRef& s : kSwitches) {
    this->*s.Field = XmlFunc.PathGetAttAsBool(*UserSetXml, UnicodeString(u"\\") + s.Name, u"value");
  }
  plat::SetApplicationTitle(ConfigMng->AppName + u" " + plat::FromUtf8(std::to_string(UserID)));
}

// Updates the document even before a login, then returns false without touching the disk. It does
// not collect the fast replies, so SaveFastReply must run first for changed ones to be written.
bool TCommon::SaveUserSet() {
  plat::XmlDocument& doc = *UserSetXml;
  // The node setter writes empty values too: a cleared reply stays cleared.
  XmlFunc.NodeSetAttAsString(XmlFunc.PathFindOrCreate(doc, u"\\AutoReplyStr"), u"value",
                             plat::FromUtf8(quillet::Base64Encode(plat::ToAnsi(AutoReplyStr))));
  for (const SwitchRef& s : kSwitches) {
    XmlFunc.PathSetAttAsBool(doc, UnicodeString(u"\\") + s.Name, u"value", this->*s.Field);
  }
  if (UserPath.empty()) return false;
  // The code is not checked: if the folder cannot be made, the save below fails and reports it.
  std::error_code ec;
  std::filesystem::create_directories(UserPath, ec);
  const plat::XmlResult r = doc.SaveToFile(plat::ResolvePath(UserPath + "UserSet.xml"), kUserSetMode);
  if (!r) {
    plat::LogLine("Common: UserSet.xml not saved: " + r.message);
    SaveFailed(plat::ResolvePath(UserPath));
    return false;
  }
  return true;
}

void TCommon::SaveFailed(const std::string& Folder) {
  plat::LogLine("Common: settings not saved in " + Folder);
  if (FSaveFailureShown || FClosing) return;
  // Set before the box opens, so a further failure while it is showing is only logged.
  FSaveFailureShown = true;
  // Trailing slashes are dropped for display, but a lone "/" stays: "/home/u/" is shown as
  // "/home/u".
  std::string shown = Folder;
  while (shown.size() > 1 && shown.back() == '/') shown.pop_back();
  plat::Dialogs().ShowMessage({u"提示",
                               u"设置无法保存：文件夹 " + plat::FromUtf8(shown) +
                                   u" 不能写入。\n记住的帐号和设置在下次启动时将不会保留。",
                               plat::MessageIcon::Warning});
}

// Text is both the initial content and the result; unless the user confirms, it keeps its old
// value.
bool TCommon::InputDialog(bool Memo, const UnicodeString& Caption, const UnicodeString& Hint,
                          UnicodeString& Text) {
  plat::InputDialogRequest req;
  req.Kind = Memo ? plat::InputDialogKind::Memo : plat::InputDialogKind::Line;
  req.Caption = Caption;
  req.Prompt = Hint;
  req.Text = Text;
  plat::InputDialogResult r = plat::Dialogs().ShowInput(req);
  if (r.ModalResult != plat::kModalOk) return false;
  Text = std::move(r.Text);
  return true;
}

bool TCommon::InputText(const UnicodeString& Caption, const UnicodeString& Hint, UnicodeString& Text) {
  return InputDialog(false, Caption, Hint, Text);
}

bool TCommon::InputMemo(const UnicodeString& Caption, const UnicodeString& Hint, UnicodeString& Text) {
  return InputDialog(true, Caption, Hint, Text);
}

// Returns -1 when nothing valid is selected.
Integer TCommon::ComboGetObject(const TComboObjects& Combo) {
  const int i = Combo.ItemIndex();
  if (i < 0 || i >= Combo.Count()) return -1;
  return static_cast<Integer>(Combo.Object(i));
}

// Selects the first item carrying Id. Default is an item index, not an id, and is used when no
// item matches.
void TCommon::ComboSelectObject(TComboObjects& Combo, Integer Id, Integer Default) {
  for (int i = 0; i < Combo.Count(); ++i) {
    if (static_cast<Integer>(Combo.Object(i)) == Id) {
      Combo.SetItemIndex(i);
      return;
    }
  }
  Combo.SetItemIndex(Default);
}

// Removes only the first match and returns at once, since deleting shifts the later indexes.
void TCommon::ComboDelObject(TComboObjects& Combo, Integer Id) {
  for (int i = 0; i < Combo.Count(); ++i) {
    if (static_cast<Integer>(Combo.Object(i)) == Id) {
      Combo.Delete(i);
      return;
    }
  }
}
