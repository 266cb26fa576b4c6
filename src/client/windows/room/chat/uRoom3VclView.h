// The room's two chat views as the room packets fill them: the public view
// Web_Pub (what everybody in the room sees) and the private view
// Web_Private (lines for the user, hints and system notices). Each packet
// kind this part handles is checked for its exact length, its users are
// looked up, a named template is filled and the HTML is appended to one
// view; some kinds only give a hint line. The part also answers the links
// its templates put into the views: a verb, a colon and an argument.
//
// Text that other users wrote (room broadcasts, system and timed messages)
// is HTML: it is cleaned of everything but plain formatting before it goes
// into a template, and it is always the last placeholder filled, so it can
// neither expand a placeholder nor bring a link that acts for the clicker.
//
// Gifts, seals, cars, VIP identities and the rock-paper-scissors challenge
// have lines of their own; every gift the room hears of is also replayed
// in the public view by the gift show queue, one line per tick of a 30 ms
// timer that the first gift starts. A lucky-gift prize is a picture drawn
// here and saved under the program folder's "temp" folder, where the views
// may read it.
//
// The part also keeps, in order, the calls the room window makes of it and
// the packets it is offered (see uRoomPart.h). GUI thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "types.h"
#include "uColorBarMng.h"
#include "uRoomPart.h"

class TGiftShowMng;
class TRoom3NetMng;
class TsTimer;
class TvgWeb;
struct TRoomUserInfo;

class TRoom3VclView : public TRoomSkinPart {
 public:
  // The link text is split into at most this many parts.
  static constexpr int kMaxLinkParts = 50;
  static constexpr const char16_t* kMystery = u"神秘人";
  // The buttons of the three views.
  static constexpr const char16_t* kLockButton = u"Skin\\Common\\B_Lock.png";
  static constexpr const char16_t* kClearButton = u"Skin\\Common\\B_Clear.png";
  static constexpr const char16_t* kStyleSheet = u"config\\view.css";
  // Background picture fields of the current room record.
  static constexpr std::size_t kPubBackAt = 693;
  static constexpr std::size_t kPrivateBackAt = 794;
  static constexpr std::size_t kBackMax = 100;
  static constexpr std::size_t kRoomNameAt = 9;

  // Skins the lock and clear buttons of the three views.
  TRoom3VclView(plat::Form& Owner, IRoomInterface* Room, TRoomFormSkinMng* Skin, const TRoomTables& Tables);
  ~TRoom3VclView() override;

  // The gift show timer's period.
  static constexpr Cardinal kGiftShowMs = 30;
  // A batch gift's line shows at most this many pictures and names.
  static constexpr std::int64_t kBatchPicsMax = 202;
  static constexpr std::size_t kBatchNamesMax = 32;
  // The prize picture of a lucky gift, in the program folder.
  static constexpr const char* kPrizePicture = "icon\\roomprice.jpg";
  // Where the prize pictures are saved (a folder of the program folder).
  static constexpr const char* kPrizeFolder = "temp\\";
  // The accept window of a challenge sits this far above the pointer.
  static constexpr int kAcceptAbovePointer = 5;
  // The accept window's top-left corner: its horizontal centre at the
  // pointer, its bottom kAcceptAbovePointer pixels above it.
  static void AcceptWindowPlace(int PointerX, int PointerY, int Width, int Height, int& Left, int& Top);

  // Empties both views.
  void ClearViews();
  // The style sheet of both views, the link handler of the three, then the
  // room's background pictures.
  void InitView();
  // The room's background pictures, unless the user switched them off.
  void LoadBackImage();
  void AddPubHtml(const UnicodeString& Html);
  void AddPrivateHtml(const UnicodeString& Html);

  // Every room packet, after the other parts; commands not handled here
  // are ignored.
  void DoPack(Cardinal Cmd, const Byte* Data, Integer Len);
  // One tick of the gift show timer: one line of the queue.
  void OnGiftShowTimer();
  TGiftShowMng& GiftShow() { return *FGiftShow; }
  TsTimer& GiftShowTimer() { return *FGiftShowTimer; }
  // The prize pictures saved so far (full paths), oldest first.
  const std::vector<std::string>& PrizePictures() const { return FPrizePictures; }
  // A link clicked in one of the views: its target text.
  void OnLinkClick(TvgWeb* Sender, const UnicodeString& Url);
  // The user is in the user table and is the own user, is not anonymous,
  // or the own user may see anonymous users.
  bool IsUserShown(Cardinal UserID) const;

  // The user id and stake of the last open challenge (gift and game lines).
  Integer ChallengerID = 0;
  double ChallengeStake = 0;

 private:
  // ---- Chat and system lines
  void DoChat(const Byte* Data, Integer Len);          // 33001
  void DoSystemMessage(const Byte* Data, Integer Len);  // 33002
  void DoFlower(const Byte* Data, Integer Len);        // 33004
  void DoRoomBroadcast(const Byte* Data, Integer Len);  // 20113
  void DoTimerMessage(const Byte* Data, Integer Len);  // 35010
  void DoRoomCmd(const Byte* Data, Integer Len);       // 34001
  void DoUserLeft(const Byte* Data, Integer Len);      // 31014
  void DoColorBar(const Byte* Data, Integer Len);      // 45002
  void DoHierarchy(const Byte* Data, Integer Len);     // 46010
  void DoWage(const Byte* Data, Integer Len);          // 43003
  void DoTransMoney(const Byte* Data, Integer Len);    // 20115

  // ---- Gifts, seals, cars and VIP identities
  void DoGift(const Byte* Data, Integer Len);          // 41003
  void DoGroupGift(const Byte* Data, Integer Len);     // 41011
  void DoBatchGift(const Byte* Data, Integer Len);     // 41037
  void DoFireworkSent(const Byte* Data, Integer Len);  // 41015
  void DoFirework(const Byte* Data, Integer Len);      // 41016
  void DoLuckyPrize(const Byte* Data, Integer Len);    // 41017
  void DoSeal(const Byte* Data, Integer Len);          // 41033
  void DoSealClear(const Byte* Data, Integer Len);     // 41036
  // 45013, 45023, 45033: a user bought or sold a car, bought a VIP identity.
  void DoShop(Cardinal Cmd, const Byte* Data, Integer Len);
  // A hint when the byte at At of a packet of exactly Size bytes is not 0
  // (Ok: the hint when it is 0; nullptr for none).
  void ResultHint(const Byte* Data, Integer Len, Integer Size, std::size_t At, const char16_t* Ok,
                  const char16_t* Failed);

  // ---- The challenge
  void DoGuessInvite(const Byte* Data, Integer Len);   // 52005
  void DoGuessStarted(const Byte* Data, Integer Len);  // 52002
  void DoGuessTaken(const Byte* Data, Integer Len);    // 52004
  void DoGuessResult(const Byte* Data, Integer Len);   // 52007
  void DoGuessEnd(const Byte* Data, Integer Len);      // 52008
  void OnGuessGo(const UnicodeString& Arg);

  // The lucky-gift prize picture with its counts and text, saved as a
  // JPEG under a name of its own; the "{APPDIR}" form of its path, empty
  // when it could not be made.
  UnicodeString MakePrizePicture(const UnicodeString& Text, std::int32_t Count10, std::int32_t Count50,
                                 std::int32_t Count500);
  // The user's {UserTypePic} and {NickNameIDA}, anonymous users masked.
  UnicodeString FillPlainUser(UnicodeString Html, const TRoomUserInfo& User) const;

  // The five (or, without the plain name link, four) placeholders of one
  // user of a message: Source picks the s forms, else the d forms.
  UnicodeString FillUser(UnicodeString Html, const TRoomUserInfo& User, bool Source, bool WithNameA = true) const;
  // The template with its picture and time placeholders filled, and then,
  // last, the content.
  UnicodeString FillContent(UnicodeString Html, const UnicodeString& Content) const;
  // The link verbs that answer a one-to-one chat request.
  void AnswerChatRequest(const UnicodeString& Url, const UnicodeString& Arg, Cardinal Answer,
                         const UnicodeString& SpanText);
  // Opens a folder of the user's own folder in the desktop's file manager.
  void OpenUserFolder(const char* Folder);
  TRoom3NetMng* Net() const;
  Cardinal OwnID() const;

  // The colour-bar texts (the list has no source file: every text is empty).
  TColorBarMng FColorBars;
  std::unique_ptr<TGiftShowMng> FGiftShow;
  std::unique_ptr<TsTimer> FGiftShowTimer;
  std::vector<std::string> FPrizePictures;
  Cardinal FPrizeSerial = 0;
};
