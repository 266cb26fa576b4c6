/*
 * Loads the client's settings, remembered accounts and server lines from XML when Tv3ConfigMng is
 * constructed, and writes them back through SaveFiles, which the destructor also calls. Two parsed
 * documents stay in memory between load and save, so a save updates selected nodes of cfg.xml and
 * keeps the rest of the tree. set.xml goes back as it was loaded: changing a member such as
 * AudioMode does not reach that file. The account list must exist before LoadConfig runs, because
 * that method clears and refills it.
 */
#include "uConfig.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "log.h"
#include "path.h"
#include "sys.h"
#include "text.h"
#include "uv4Base64.h"
#include "uv4XmlFunc.h"

extern "C" void __Get_MemList_Class(Iv4MemList** out);

namespace {

UnicodeString W(std::string_view s) { return plat::FromUtf8(s); }
// fmt must hold exactly one %d; the result is cut at 63 characters, which the short node paths
// used here stay well below.
UnicodeString N(const char* fmt, int i) {
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, i);
  return W(buf);
}

constexpr unsigned kPublicMode = 0644;
constexpr unsigned kPrivateMode = 0600;  // cfg.xml holds remembered passwords

}  // namespace

// win_name is appended to app_path without adding a separator, so app_path must already end in
// one. A folder name such as "Config\" keeps a trailing slash even if path resolution drops it, so
// callers can append to the result.
std::string AppFile(const std::string& app_path, std::string_view win_name) {
  std::string p = plat::ResolvePath(app_path + std::string(win_name));
  if (!win_name.empty() && (win_name.back() == '\\' || win_name.back() == '/') && p.back() != '/') p += '/';
  return p;
}

// ---- TSavedUser --------------------------------------------------------------

AnsiString TSavedUser::Password() const {
  // The length byte is capped at 32, so a damaged record cannot make the read run past the 33-byte
  // array.
  const std::size_t n = std::min<std::size_t>(UserPass[0], 32);
  return AnsiString(reinterpret_cast<const char*>(UserPass + 1), n);
}

void TSavedUser::SetPassword(std::string_view cp936) {
  const std::string_view cut = plat::CutAnsi(cp936, 32);
  // Clearing the whole field first leaves no tail of a longer earlier password behind a shorter
  // one. The argument must therefore not point into this record's own UserPass.
  std::fill(std::begin(UserPass), std::end(UserPass), Byte{0});
  UserPass[0] = static_cast<Byte>(cut.size());
  std::copy(cut.begin(), cut.end(), UserPass + 1);
}

// ---- Tv3ConfigMng ------------------------------------------------------------

Tv3ConfigMng::Tv3ConfigMng(const std::string& app_path)
    : FAppPath(app_path),
      FSetXml(std::make_unique<plat::XmlDocument>()),
      FCfgXml(std::make_unique<plat::XmlDocument>()) {
  __Get_MemList_Class(UserList.put());
  if (!UserList) throw std::runtime_error("no account list");
  const std::string set_file = AppFile(FAppPath, "Config\\set.xml");
  if (std::filesystem::exists(set_file)) {
    const plat::XmlResult r = FSetXml->LoadFromFile(set_file, kConfigXmlLimits);
    if (!r) {
      // Keep the file as it is: it is only read, and writing back what
      // could not be read would wipe it.
      FSetUnreadable = true;
      plat::LogLine("Config set.xml unreadable: " + r.message);
    }
  }
  const std::string cfg_file = AppFile(FAppPath, "UserInfo\\cfg.xml");
  if (std::filesystem::exists(cfg_file)) {
    const plat::XmlResult r = FCfgXml->LoadFromFile(cfg_file, kConfigXmlLimits);
    if (!r) plat::LogLine("Config cfg.xml unreadable: " + r.message);
  }
  LoadConfig();
  // If this throws, the constructor fails and the destructor does not run, so neither file is
  // written back.
  LoadServerList();
}

Tv3ConfigMng::~Tv3ConfigMng() {
  // An exception leaving a destructor would end the program, so whatever SaveFiles throws is
  // logged here and goes no further.
  try {
    SaveFiles();
  } catch (const std::exception& e) {
    plat::LogLine(std::string("Config save failed: ") + e.what());
  } catch (...) {
    plat::LogLine("Config save failed");
  }
}

int Tv3ConfigMng::LineCount() const {
  int n = 0;
  while (n < kMaxLines && !Lines[static_cast<std::size_t>(n)].Name.empty()) ++n;
  return n;
}

void Tv3ConfigMng::LoadConfig() {
  const plat::XmlDocument& set = *FSetXml;
  const plat::XmlDocument& cfg = *FCfgXml;
  const auto str = [&](const char16_t* path) { return XmlFunc.PathGetAttAsString(set, path, u"value"); };
  const auto num = [&](const char16_t* path) { return XmlFunc.PathGetAttAsInt(set, path, u"value"); };
  const auto flag = [&](const char16_t* path) { return XmlFunc.PathGetAttAsBool(set, path, u"value"); };

  AppName = str(u"\\AppName");
  DefVer = num(u"\\DefVer");
  LineMode = num(u"\\LineMode");
  Runway2Visible = flag(u"\\Runway2Visible");
  AudioMode = num(u"\\AudioMode");
  AudioDSP = flag(u"\\AudioDSP");
  // Out-of-range values are pulled to the nearest limit: a rate of 0 becomes 3 and 60 becomes 20.
  VideoFrameRate = std::clamp(num(u"\\VideoFrameRate"), 3, 20);
  VideoQuetily = std::clamp(num(u"\\VideoQuetily"), 25, 40);
  PMicEnable = flag(u"\\PMicEnable");
  for (int i = 0; i < 6; ++i) {
    GiftGroupName[static_cast<std::size_t>(i)] = str(N("\\GiftGroupName\\Item%d", i).c_str());
    SealGroupName[static_cast<std::size_t>(i)] = str(N("\\SealGroupName\\Item%d", i).c_str());
  }
  // LoadConfig can be called again, and the loop below stops at the first zero count; without this
  // reset, entries of a longer earlier list would survive behind a shorter new one.
  GiftBatchGiveCount.fill({});
  for (int i = 0; i < kBatchGiveItems; ++i) {
    const UnicodeString path = N("\\GiftBatchGiveCount\\Item%d", i);
    const Integer count = XmlFunc.PathGetAttAsInt(set, path, u"value");
    if (count == 0) break;
    GiftBatchGiveCount[static_cast<std::size_t>(i)] = {count, XmlFunc.PathGetAttAsString(set, path, u"Text")};
  }
  for (int i = 0; i < kUserListColors; ++i) {
    UserListColor[static_cast<std::size_t>(i)] =
        XmlFunc.PathGetAttAsColor(set, N("\\UserListColor\\UserType%d", i), u"RGB");
  }

  // Remembered accounts, at most ten, up to the first without an id.
  UserList->Clear();
  for (int i = 0; i < kMaxSavedUsers; ++i) {
    const UnicodeString path = N("\\Users\\Item%d", i);
    const Integer id = XmlFunc.PathGetAttAsInt(cfg, path, u"UserID");
    if (id == 0) break;
    TSavedUser u;
    // An id above 2147483647 passes through Integer as a negative number and this cast restores
    // it, so the end test above must compare with 0 and not with "less than 1".
    u.UserID = static_cast<Cardinal>(id);
    u.IsSavePassWord = XmlFunc.PathGetAttAsBool(cfg, path, u"IsSavePassWord");
    if (u.IsSavePassWord) {
      const std::string b64 = plat::ToUtf8(XmlFunc.PathGetAttAsString(cfg, path, u"UserPass"));
      // Text that does not decode gives an empty password; the account itself is still remembered.
      u.SetPassword(quillet::Base64Decode(b64).value_or(std::string()));
    }
    UserList->Add(u.UserID, &u, sizeof u);
  }
  LastLoginUserID = XmlFunc.PathGetAttAsInt(cfg, u"\\Users", u"LastLoginUserID");
  SkinName = XmlFunc.PathGetAttAsString(cfg, u"\\SkinName", u"SkinName");
  VideoDrvIndexHasSet = XmlFunc.PathGetAttAsBool(cfg, u"\\avSet", u"VideoDrvIndexHasSet");
  VideoDrvIndex = XmlFunc.PathGetAttAsInt(cfg, u"\\avSet", u"VideoDrvIndex");
  AudioInDrvIndex = XmlFunc.PathGetAttAsInt(cfg, u"\\avSet", u"AudioInDrvIndex");
  AudioOutDrvIndex = XmlFunc.PathGetAttAsInt(cfg, u"\\avSet", u"AudioOutDrvIndex");
  RecVol = XmlFunc.PathGetAttAsInt(cfg, u"\\avSet", u"RecVol");
  PlayVol = XmlFunc.PathGetAttAsInt(cfg, u"\\avSet", u"PlayVol");
}

void Tv3ConfigMng::LoadServerList() {
  plat::XmlDocument doc;
  const plat::XmlResult r = doc.LoadFromFile(AppFile(FAppPath, "Config\\server.xml"), kConfigXmlLimits);
  // The throw comes before Lines is cleared, so a failed reload leaves the earlier lines in place.
  if (!r) throw EConfigError("Config\\server.xml: " + (r.message.empty() ? std::string("unreadable") : r.message));
  for (TLineItem& l : Lines) l = TLineItem{};
  for (int i = 0; i < kMaxLines; ++i) {
    TLineItem& l = Lines[static_cast<std::size_t>(i)];
    l.Index = static_cast<Cardinal>(i);
    const auto get = [&](const char* key) {
      return XmlFunc.PathGetAttAsString(doc, N("\\Server%d\\", i) + W(key), u"value");
    };
    l.Name = get("Name");
    // The first line without a name ends the list, so named lines after a gap are not read: with
    // Server0 and Server2 only, LineCount gives 1.
    if (l.Name.empty()) break;
    l.host = get("host");
    // The lookup runs inside the load, once per line, and the load waits for it. An address of 0
    // means the host could not be resolved.
    l.IP = plat::ResolveIPv4(plat::ToUtf8(l.host)).value_or(0);
    l.GroupUrl = get("GroupUrl");
    l.HallUrl = get("HallUrl");
    l.RoomWebUrl = get("RoomWebUrl");
    l.UserCenterUrl = get("UserCenterUrl");
    l.UserAccountUrl = get("UserAccountUrl");
    l.UserRoomUrl = get("UserRoomUrl");
    l.UserPayUrl = get("UserPayUrl");
    l.UserBuyUrl = get("UserBuyUrl");
    l.UserFindPassWord = get("UserFindPassWord");
    l.RoomMng = get("RoomMng");
    l.RankingUrl = get("RankingUrl");
    l.ExchangeURL = get("ExchangeURL");
  }
}

void Tv3ConfigMng::SaveUser(Cardinal UserID, std::string_view Password, bool IsSavePassWord) {
  // Removing the old record first keeps one entry per id and puts the new one at the end, the
  // order SaveFiles relies on when it drops the oldest accounts. The password stays in memory even
  // when IsSavePassWord is false; only the file omits it.
  DelUser(UserID);
  TSavedUser u;
  u.UserID = UserID;
  u.SetPassword(Password);
  u.IsSavePassWord = IsSavePassWord;
  UserList->Add(UserID, &u, sizeof u);
}

void Tv3ConfigMng::DelUser(Cardinal UserID) {
  // Repeats until nothing is removed, because LoadConfig adds accounts without checking for an id
  // that occurs twice in cfg.xml.
  while (UserList->Remove(UserID)) {
  }
}

bool Tv3ConfigMng::GetUser(Cardinal UserID, TSavedUser& Rec) const {
  void* p = nullptr;
  if (!UserList->GetValue(UserID, p) || !p) return false;
  // Rec is written only on success. The raw byte copy requires TSavedUser to stay trivially
  // copyable, so it cannot take a string member.
  std::memcpy(&Rec, p, sizeof Rec);
  return true;
}

TSavedUser Tv3ConfigMng::SavedUser(Integer Index) const {
  TSavedUser u;
  // When the list returns null for Index, the caller gets a default record with UserID 0.
  if (const void* p = UserList->GetItem(Index)) std::memcpy(&u, p, sizeof u);
  return u;
}

bool Tv3ConfigMng::SaveFiles() {
  plat::XmlDocument& cfg = *FCfgXml;
  // The old account nodes go first; otherwise deleted accounts and passwords no longer to be kept
  // would remain in the tree and be written again.
  XmlFunc.PathDel(cfg, u"\\Users");
  // Only the ten most recent accounts are read back, so only they are written.
  const Integer count = UserList->GetCount();
  // With 12 accounts first is 2, so list entries 2 to 11 are written as Item0 to Item9. Numbering
  // must start at 0 without gaps, since LoadConfig stops at the first missing id.
  const Integer first = count > kMaxSavedUsers ? count - kMaxSavedUsers : 0;
  for (Integer i = first; i < count; ++i) {
    const TSavedUser u = SavedUser(i);
    const UnicodeString path = N("\\Users\\Item%d", i - first);
    XmlFunc.PathSetAttAsInt(cfg, path, u"UserID", static_cast<Integer>(u.UserID));
    // A password is kept only for accounts whose user asked for it.
    if (u.IsSavePassWord && u.UserPass[0] > 0) {
      XmlFunc.PathSetAttAsString(cfg, path, u"UserPass", W(quillet::Base64Encode(u.Password())));
    }
    XmlFunc.PathSetAttAsBool(cfg, path, u"IsSavePassWord", u.IsSavePassWord);
  }
  // This attribute sits on the Users node deleted above, so it has to be written after the delete.
  XmlFunc.PathSetAttAsInt(cfg, u"\\Users", u"LastLoginUserID", LastLoginUserID);
  XmlFunc.PathSetAttAsString(cfg, u"\\SkinName", u"SkinName", SkinName);
  XmlFunc.PathSetAttAsBool(cfg, u"\\avSet", u"VideoDrvIndexHasSet", VideoDrvIndexHasSet);
  XmlFunc.PathSetAttAsInt(cfg, u"\\avSet", u"VideoDrvIndex", VideoDrvIndex);
  XmlFunc.PathSetAttAsInt(cfg, u"\\avSet", u"AudioInDrvIndex", AudioInDrvIndex);
  XmlFunc.PathSetAttAsInt(cfg, u"\\avSet", u"AudioOutDrvIndex", AudioOutDrvIndex);
  XmlFunc.PathSetAttAsInt(cfg, u"\\avSet", u"RecVol", RecVol);
  XmlFunc.PathSetAttAsInt(cfg, u"\\avSet", u"PlayVol", PlayVol);

  bool ok = true;
  std::error_code ec;
  // The error code overload does not throw, and ec is not examined: a folder that could not be
  // created shows up as a failed save below.
  std::filesystem::create_directories(AppFile(FAppPath, "Config"), ec);
  const plat::XmlResult rs = FSetUnreadable ? plat::XmlResult{}
                                             : FSetXml->SaveToFile(AppFile(FAppPath, "Config\\set.xml"), kPublicMode);
  if (!rs) {
    plat::LogLine("Config set.xml not saved: " + rs.message);
    ok = false;
    // The handler may run from the destructor, so it must not rely on the configuration object
    // outliving the call. A failure here does not stop cfg.xml from being saved.
    if (OnSaveFailed) OnSaveFailed(AppFile(FAppPath, "Config\\"));
  }
  std::filesystem::create_directories(AppFile(FAppPath, "UserInfo"), ec);
  const plat::XmlResult rc = cfg.SaveToFile(AppFile(FAppPath, "UserInfo\\cfg.xml"), kPrivateMode);
  if (!rc) {
    plat::LogLine("Config cfg.xml not saved: " + rc.message);
    ok = false;
    if (OnSaveFailed) OnSaveFailed(AppFile(FAppPath, "UserInfo\\"));
  }
  return ok;
}
