// The horn editor: writes one loudspeaker message of at most 100 word
// units (characters, and two for each emoticon) with emoticons, a colour
// and links to the current room, and sends it as a paid loudspeaker line
// of the chosen kind to every room. The server's answer (20108, the
// loudspeaker bar) decides success; the editor does not wait for it.
//
// What is sent is the finished HTML in UTF-8, and the room server takes at
// most 250 bytes of it: a message whose HTML is longer is refused here with
// the length hint and nothing is sent, so a paid line is never cut in the
// middle of a tag or a character.
//
// One window for the chat bar, made on its first use and freed with it;
// hidden on close and on sending, it keeps its text for the next opening.
// Borderless, top-most, in the middle of the screen, sized by its skin's
// "bg". GUI thread only.
#pragma once

#include <functional>
#include <memory>

#include "forms.h"
#include "types.h"
#include "uHornFormSkinMng.h"

class TEmotionForm2;
class TRoom3NetMng;
class TvgVclRichEdit;
struct TRoomTables;

class TfrmHornForm : public plat::Form {
 public:
  // The longest message in word units.
  static constexpr std::int32_t kMaxWords = 100;
  // The longest HTML the room server keeps, in UTF-8 bytes.
  static constexpr std::size_t kMaxHtmlBytes = 250;
  // The emoticon picker opens this far below the button.
  static constexpr int kPickerGapY = 10;
  static constexpr const char16_t* kRoomLinkWord = u"[RoomLink]";
  static constexpr const char16_t* kRoomLinkText = u"[进入房间]";
  static constexpr const char16_t* kEmpty = u"消息内容不能为空";
  static constexpr const char16_t* kTooLong = u"您输入的文字太长";

  // Loads the skin (FormCreate); throws ESkinError when it cannot be used.
  // Picker gives the shared emoticon picker (null when there is none).
  TfrmHornForm(plat::Form* Owner, const TRoomTables& Tables, TRoom3NetMng& Net,
               std::function<TEmotionForm2*()> Picker);
  ~TfrmHornForm() override;

  // Shows the editor in the middle of the screen with the editor focused.
  void ShowEditor();

  // The buttons, as their clicks call them.
  void B_SendClick();
  void B_ColorClick();
  void B_EmotionClick();
  void B_RoomLinkClick();
  void B_CloseClick();

  // The message as it would be sent: the editor's content as HTML with the
  // room links and the larger font put in.
  UnicodeString MessageHtml() const;
  // "[RoomLink]" (exact case) as a link to the room, "12px" as "20px".
  static UnicodeString FinishHtml(UnicodeString Html, Cardinal RoomID);

  THornFormSkinMng& Skin() { return *FSkin; }
  TvgVclRichEdit& Editor() const;

 private:
  void BindEvents();
  void MessageChange();
  // Kind of loudspeaker chosen: 0 small, 1 big, 2 managers'.
  Byte Kind() const;

  const TRoomTables& FTables;
  TRoom3NetMng& FNet;
  std::function<TEmotionForm2*()> FPicker;
  std::unique_ptr<THornFormSkinMng> FSkin;
};
