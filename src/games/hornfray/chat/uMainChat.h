// The table's chat and its user list: sending chat (the "B_Send" button and
// Enter in "L_Chat"), the chat lines the server sends back, the users
// coming and going with their lines in "W_Chat", the font button, the
// switch that hides other users' chat, the emoticon picker, and the rows
// of "L_UserList" with their animated user-type pictures.
//
// Text from the wire reaches the HTML view as text: nicknames are escaped
// and chat bodies go through the chat-XML reader, which escapes the text
// and keeps only pictures under the program folder.
//
// Ownership: the game window owns the part; the part owns its timer, the
// picker and, when the process has none, a picture cache of its own. GUI
// thread only.
#pragma once

#include <memory>

#include "types.h"
#include "uBullProto.h"
#include "uQuillet_Intf.h"
#include "vg_vcltree.h"

class TfrmMainForm;
class TEmotionForm;
class TPicMng;
class TvgWeb;
class TvgRichEdit;
class TvgVirtualListbox;

class TChatPanel {
 public:
  // The user-list pictures move one frame in this many ms.
  static constexpr Cardinal kUserAniMs = 200;
  static constexpr Integer kUserAniFrames = 6;
  static constexpr int kRowHeight = 25;
  // A nickname of this many characters or more is cut to this many bytes
  // of the code page (whole characters) and "..".
  static constexpr std::size_t kNickCutChars = 6;
  static constexpr std::size_t kNickCutBytes = 8;
  static constexpr std::uint32_t kRowColor = 0xFFFFFFFFu;
  static constexpr std::uint32_t kSelRowColor = 0xFFC0C0C0u;
  static constexpr std::uint32_t kRowTextColor = 0x900E19u;  // RGB 144, 14, 25
  // Emoticons the picker offers.
  static constexpr Integer kFirstEmotion = 1001;
  static constexpr Integer kLastEmotion = 1108;

  explicit TChatPanel(TfrmMainForm& AForm);
  ~TChatPanel();
  TChatPanel(const TChatPanel&) = delete;
  TChatPanel& operator=(const TChatPanel&) = delete;

  // ---- Inputs (the skin's buttons and keys call these; tests too)
  // Sends the input as chat and clears it; too long a message stays in the
  // input with a notice.
  void B_SendClick();
  void B_ColorClick();
  void B_ScreenClick();
  void B_EmotionClick();

  // ---- Answers
  void DoChat(const TChatAns& A);
  void DoUserList(const TUserListAns& A);
  void DoUserLeave(const TUserLeaveAns& A);

  // One row of the user list.
  void DoL_UserListDrawItem3(TvgVclVirtualTree* Sender, const Tv2PaintInfo& AInfo);
  void DoL_UserListMouseDown() {}

  // The nickname as the user list shows it.
  static UnicodeString ListNickName(const AnsiString& NickName);

  TsTimer& UserAniTimer() { return *_UserAniTimer; }
  // The picker, once "B_Emotion" made it.
  TEmotionForm* EmotionForm() const { return FEmotionForm.get(); }

 private:
  void HookInput();
  void HookList();
  void AddLine(const UnicodeString& Html);
  void RepaintList();
  void UserAniTimerTimer(TsTimer* Sender);

  TfrmMainForm& F;
  TvgWeb* W_Chat = nullptr;
  TvgRichEdit* L_Chat = nullptr;
  TvgVirtualListbox* L_UserList = nullptr;
  bool FInputHooked = false;
  bool FListHooked = false;
  std::unique_ptr<TsTimer> _UserAniTimer;
  std::unique_ptr<TEmotionForm> FEmotionForm;
  std::unique_ptr<TPicMng> FOwnPics;
  TPicMng* FPics = nullptr;
};
