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
// The part also keeps, in order, the calls the room window makes of it and
// the packets it is offered (see uRoomPart.h). GUI thread only.
#pragma once

#include <string>

#include "types.h"
#include "uColorBarMng.h"
#include "uRoomPart.h"

class TRoom3NetMng;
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
};
