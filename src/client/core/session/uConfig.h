// Configuration of the chat-room client: program and display settings
// (Config\set.xml), remembered accounts and devices (UserInfo\cfg.xml) and
// the server lines (Config\server.xml).
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "types.h"
#include "uChatXml.h"
#include "uQuillet_Intf.h"
#include "xml.h"

// One remembered account (a 40-byte record).
struct TSavedUser {
  Cardinal UserID = 0;
  Byte UserPass[33] = {};  // length byte, then up to 32 code-page bytes
  bool IsSavePassWord = false;
  Byte Padding[2] = {};

  AnsiString Password() const;
  void SetPassword(std::string_view cp936);  // cut to 32 bytes on a character boundary
};
static_assert(sizeof(TSavedUser) == 40);

struct TBatchGiveItem {
  Integer Count = 0;
  UnicodeString Text;
};

// One server line.
struct TLineItem {
  Cardinal Index = 0;
  UnicodeString Name;
  UnicodeString host;
  Cardinal IP = 0;  // network byte order, resolved at start
  UnicodeString GroupUrl, HallUrl, RoomWebUrl, UserCenterUrl, UserAccountUrl, UserRoomUrl,
      UserPayUrl, UserBuyUrl, UserFindPassWord, RoomMng, RankingUrl, ExchangeURL;
  Cardinal Reserved1 = 0, Reserved2 = 0;
  Cardinal PingValue = 0;  // from the line's ping answer
};

// How the client's own settings files are read: none nests more than a few
// levels, so anything deeper is a damaged or hostile file and is treated as
// unreadable.
constexpr plat::XmlLimits kConfigXmlLimits{64};

// server.xml could not be read: the client cannot run without it.
class EConfigError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Tv3ConfigMng {
 public:
  static constexpr int kMaxLines = 10;
  static constexpr int kMaxSavedUsers = 10;
  static constexpr int kUserListColors = 200;
  static constexpr int kBatchGiveItems = 30;

  // Reads the three files of the program folder app_path (with a trailing
  // separator). Throws EConfigError when Config\server.xml cannot be read.
  explicit Tv3ConfigMng(const std::string& app_path);
  // Writes set.xml and cfg.xml back; failures are logged.
  ~Tv3ConfigMng();
  Tv3ConfigMng(const Tv3ConfigMng&) = delete;
  Tv3ConfigMng& operator=(const Tv3ConfigMng&) = delete;

  void LoadConfig();
  void LoadServerList();

  // Remembers an account as the most recent one (the password is cut to 32
  // bytes); it is written with its password only when IsSavePassWord.
  void SaveUser(Cardinal UserID, std::string_view Password, bool IsSavePassWord);
  void DelUser(Cardinal UserID);
  bool GetUser(Cardinal UserID, TSavedUser& Rec) const;
  // Saves both files now (the destructor does this too).
  bool SaveFiles();
  // Called with the file's folder after each file that could not be
  // written (after its log line).
  std::function<void(const std::string& Folder)> OnSaveFailed;

  // Accounts (40-byte TSavedUser copies keyed by user id) in order of
  // their last save, oldest first.
  TIntf<Iv4MemList> UserList;
  // A copy of account i of UserList.
  TSavedUser SavedUser(Integer Index) const;

  std::array<TLineItem, kMaxLines> Lines;
  Integer LastLoginUserID = 0;
  UnicodeString SkinName;
  bool VideoDrvIndexHasSet = false;
  Integer VideoDrvIndex = 0;
  Integer AudioInDrvIndex = 0;
  Integer AudioOutDrvIndex = 0;
  Integer RecVol = 0;
  Integer PlayVol = 0;

  UnicodeString AppName;
  Integer DefVer = 0;
  Integer LineMode = 0;
  bool Runway2Visible = false;
  bool PMicEnable = false;
  Integer AudioMode = 0;
  bool AudioDSP = false;
  Integer VideoFrameRate = 3;
  Integer VideoQuetily = 25;
  std::array<UnicodeString, 6> GiftGroupName;
  std::array<TColor, kUserListColors> UserListColor{};
  std::array<TBatchGiveItem, kBatchGiveItems> GiftBatchGiveCount;
  std::array<UnicodeString, 6> SealGroupName;

  // Number of server lines read (those before the first without a name).
  int LineCount() const;

  const plat::XmlDocument& SetXml() const { return *FSetXml; }
  const plat::XmlDocument& CfgXml() const { return *FCfgXml; }

 private:
  std::string FAppPath;
  std::unique_ptr<plat::XmlDocument> FSetXml;
  std::unique_ptr<plat::XmlDocument> FCfgXml;
  bool FSetUnreadable = false;
};

// A file of the program folder named the way the program names it
// ("Config\set.xml").
std::string AppFile(const std::string& app_path, std::string_view win_name);
