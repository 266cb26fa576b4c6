// The chat input bar of the room: the target box, whisper mode, the rich
// editor, send, and the tool buttons around it (emoticons, font, flowers,
// seal, horn, car, announcement, noble broadcast, quick replies, automatic
// reply, room settings). Every message is checked before it leaves; a sent
// one is shown in the private view and handed to the room client as a chat
// request. Windows other parts build (editors, menus) open through the
// room's openers table.
//
// Made with the room window, which owns it; its skin objects live as long
// as the window's skin binder. The room window calls Reset at every room
// entry, LoadFont once after its set-up and hands it the room packets.
// GUI thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "types.h"
#include "uRoomPart.h"

class TvgVclRichEdit;
class TvgCombobox4;
class TvgCheckBox;
class TvgVisualObject;
class TRoom3NetMng;
class TEmotionForm2;
class TfrmHornForm;

namespace plat {
class NativeComboBox;
}

class TRoom3VclChat : public TRoomSkinPart {
 public:
  // Two messages are at least this far apart (milliseconds).
  static constexpr std::uint32_t kSendIntervalMs = 1000;
  // Flower greetings are at least this far apart (milliseconds).
  static constexpr std::uint32_t kFlowerIntervalMs = 6000;
  // The longest message, as chat XML in UTF-16 units, markup included.
  static constexpr std::size_t kMaxChatXml = 480;
  // The noble broadcast: at most this many characters typed, and at most
  // this many code-page bytes, which is what the room server takes.
  static constexpr std::size_t kMaxBroadcastChars = 1200;
  static constexpr std::size_t kMaxBroadcastBytes = 800;
  // The room right that allows whispering.
  static constexpr Cardinal kRightWhisper = 24;
  // The target box's first item: everybody.
  static constexpr const char16_t* kEveryone = u"所有人";
  // The font the editor gets when the user stored none (or the default).
  static constexpr const char16_t* kDefaultFontName = u"宋体";
  static constexpr int kDefaultFontSize = 12;
  // The emoticon picker opens this far above the button.
  static constexpr int kPickerGapY = 10;
  // The quick-reply menu opens at this point of its button.
  static constexpr int kFastReplyMenuX = 70;
  // A car bought (45012 with result 0) runs for this many days.
  static constexpr Integer kCarDays = 31;

  TRoom3VclChat(plat::Form& Owner, IRoomInterface* Room, TRoomFormSkinMng* Skin, const TRoomTables& Tables);
  ~TRoom3VclChat() override;

  // At room entry: everybody as the target, an empty editor.
  void Reset();
  // The editor's font from the user settings (path "Chat").
  void LoadFont();
  // The send button and Enter.
  void Send();
  // Makes a user the chat target (appended when the box lacks the user).
  void SetTarget(Cardinal UserID);
  // Plain text at the editor's caret; the clipboard's text at the caret.
  void InsertText(const UnicodeString& Text);
  void PasteText();
  // The room packets the bar follows: a user leaving (31014), a car bought
  // (45012) or sold (45022).
  void DoPack(Cardinal Cmd, const Byte* Data, Integer Len);

  // The tools, as their buttons call them.
  void FontClick();
  void EmotionClick();
  void FlowerClick();
  void SealClick();
  void HornClick();
  void CarClick();
  void RoomMessageClick();
  void VipRoomMessageClick();
  void SendsClick();
  void SetClick();
  void AutoRepClick();

  std::uint32_t LastSendTick() const { return FLastSendTick; }
  std::uint32_t LastFlowerTick() const { return FLastFlowerTick; }
  // Whether the car window was opened (its displays follow the car packets).
  bool CarWindowOpened() const { return FCarOpened; }

  // The skin objects (null when the skin holds another kind of object).
  TvgVclRichEdit* Editor() const;
  plat::NativeComboBox* TargetBox() const;
  TvgCheckBox* SilentBox() const;
  TvgCheckBox* AutoRepBox() const;
  // The horn editor once the horn button made it (the bar's opener of it).
  TfrmHornForm* HornForm() const { return FHornForm.get(); }

 private:
  void BindEvents();
  // The selected target's user id; 0 with no selection.
  Cardinal SelectedTarget() const;
  bool Whisper() const;
  // The room record's flag at Offset.
  bool RoomForbids(std::size_t Offset) const;
  bool OwnCanChat() const;
  void FocusEditor();
  // The screen point of a button's top-left corner moved by (Dx, Dy).
  void ButtonScreenPoint(TvgVisualObject* Button, int Dx, int Dy, int& X, int& Y) const;
  // A user's five placeholders of a chat line (prefix 's' or 'd').
  UnicodeString FillUser(UnicodeString Html, char16_t Prefix, Cardinal UserID) const;
  TRoom3NetMng* Net() const;
  TEmotionForm2* Picker() const;

  std::uint32_t FLastSendTick = 0;
  std::uint32_t FLastFlowerTick = 0;
  bool FCarOpened = false;
  std::unique_ptr<TfrmHornForm> FHornForm;
};
