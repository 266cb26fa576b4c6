// The loudspeaker bar of the room: the view web_Horn with the loudspeaker
// lines of every room of the platform, each with its kind's picture, the
// sender, the text and a sound, and the room links in them.
//
// Five room packets fill it: a loudspeaker line (20107), the answer to the
// own line (20108), ready-made loudspeaker HTML (20110), a loudspeaker
// notice (20111) and the lucky-gift prizes (41017). Every packet is taken
// at its exact length only. Text and HTML from the wire are cleaned of
// everything but plain formatting before they reach a template, and go in
// as the last placeholder filled, so they can neither expand a placeholder
// nor bring a link that acts for the clicker.
//
// A line with an existing sound file counts; the first three after a clear
// of the view are silent, so entering a room does not greet the user with
// the lines the server replays. The sound plays asynchronously.
//
// Made with the room window, which owns it, calls InitHorn once its set-up
// is done and ClearHorn at each room entry, and hands it the room packets.
// The part also keeps, in order, the calls the room window makes of it
// (see uRoomPart.h). GUI thread only.
#pragma once

#include <functional>

#include "intf.h"
#include "types.h"
#include "uRoomPart.h"

class Iv4DSound;
class TvgVclWeb;

class TRoom3VclXiaolaba : public TRoomSkinPart {
 public:
  // Record lengths.
  static constexpr Integer kMessageSize = 378;   // 20107
  static constexpr Integer kAnswerSize = 33;     // 20108
  static constexpr std::int64_t kHtmlHead = 16;  // 20110: n + 16
  static constexpr std::int64_t kNoticeHead = 15;  // 20111: 2n + 15
  static constexpr Integer kLuckSize = 89;       // 41017
  // The lines of one lucky-gift broadcast at most (a larger count is the
  // server's error or a forged packet: the view would take minutes).
  static constexpr std::int32_t kMaxLuckLines = 100;
  // The prize this bar announces: 500 times the gift's price.
  static constexpr std::int32_t kLuckBei = 500;
  // Lines with a sound file after a clear that stay silent.
  static constexpr Integer kSilentLines = 3;
  // The room right to see anonymous senders.
  static constexpr Cardinal kRightSeeMystery = 23;
  // The largest room id a link may name (what the hall's EnterRoom takes).
  static constexpr std::int64_t kMaxRoomID = 2147483647;
  static constexpr const char16_t* kMystery = u"神秘人";
  static constexpr const char16_t* kStyleSheet = u"config\\view_xlb.css";
  static constexpr const char16_t* kNoMoney = u"发送失败，金币不足";
  static constexpr const char16_t* kSent = u"发送喇叭成功";
  // The sounds of the three kinds (program folder).
  static constexpr const char16_t* kSounds[3] = {u"wav\\x_s.wav", u"wav\\x_b.wav", u"wav\\x_m.wav"};
  static constexpr const char16_t* kTemplates[3] = {u"xiaolaba_s", u"xiaolaba_b", u"xiaolaba_m"};

  // Plays one sound file (a real path) asynchronously.
  using TSoundPlayer = std::function<void(const Utf8String& FileName)>;

  TRoom3VclXiaolaba(plat::Form& Owner, IRoomInterface* Room, TRoomFormSkinMng* Skin, const TRoomTables& Tables);
  ~TRoom3VclXiaolaba() override;

  // Once the room window is set up: the view's style sheet, and this bar's
  // link handler as the view's own.
  void InitHorn();
  // At room entry: an empty view and no lines counted.
  void ClearHorn();
  // Every room packet; commands not handled here are ignored.
  void DoPack(Cardinal Cmd, const Byte* Data, Integer Len);
  // A link clicked in the view, as the view delivers it.
  void OnHornLink(TvgVclWeb* Sender, const UnicodeString& Url);

  // Replaces the player (tests record the sounds); an empty one restores
  // the default, which plays through the library's sound player.
  void SetSoundPlayer(TSoundPlayer Player);

  // Lines with an existing sound file since the view was last cleared.
  Integer SoundCount = 0;

 private:
  void DoMessage(const Byte* Data, Integer Len);  // 20107
  void DoAnswer(const Byte* Data, Integer Len);   // 20108
  void DoHtml(const Byte* Data, Integer Len);     // 20110
  void DoNotice(const Byte* Data, Integer Len);   // 20111
  void DoLuck(const Byte* Data, Integer Len);     // 41017
  void Append(const UnicodeString& Html);
  // The sound rule of a line: counted when the file exists, played from
  // the fourth counted line on unless sounds are off.
  void Sound(const char16_t* File);
  void PlayDefault(const Utf8String& FileName);

  TSoundPlayer FPlayer;
  TIntf<Iv4DSound> FSound;  // made on the first sound
};
