// The room window: the one window of a room, made hidden once per run by
// the hall (its owner), which then enters and leaves rooms through it. It
// owns the room's skin, the room network client and every room part; runs
// the session (room login, the start-up exchange that fills the user list,
// leaving); offers each room packet first to its own handlers, then to the
// parts in a fixed order, then to the step that removes a departed user;
// and serves the parts through IRoomInterface.
//
// Everything runs on the GUI thread, except IRoomInterface's own-camera
// calls (OnLocalVideoFrame, OnLocalVideoData, OnLocalAudioData), which the
// codec's threads make: they read only an atomic copy of which public
// microphone the own user holds.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "forms.h"
#include "types.h"
#include "uCommon.h"
#include "uQuillet_Intf.h"
#include "uRoomTables.h"

class TRoomFormSkinMng;
class TRoom3NetMng;
class TRoomVideoSlot;
class TRoom3VclChat;
class TRoom3VclGiftList;
class TRoom3VclMicSet;
class TRoom3VclUserList;
class TRoom3VclXiaolaba;
class TRoom3VclView;
class TRoom3VclApp;
class TfrmRoomMessage3Form;
class TfrmRunwayForm;
class TfrmBoxForm;
class TfrmCityForm;
class TfrmWinForm;
class TPMicMng;
class TzqMng;
class TfrmSealForm;
class TEmotionForm2;
class TfrmGiftHintForm;
class TfrmMoney2MoneyForm;
class TfrmScore2MoneyForm;
class TfrmSkinForm;
class TIconNoteForm;
class TLocalVideoForm;
class TSkinMng;
class TfrmHall;
class TRoomSessionPacks;
class TRoomMoneyPacks;
struct TRoomUserInfo;

class TfrmRoomForm : public plat::Form, public IRoomInterface {
 public:
  static constexpr Integer kSlotCount = 3;
  // Sizes of the packets the window's own handlers take.
  static constexpr Integer kLoginAnswerSize = 1342;
  static constexpr Integer kWelcomeSize = 1016;
  static constexpr Integer kMicStateSize = 392;
  static constexpr Integer kUserLeftSize = 16;
  // User lists: a 16-bit count at 12, then 129-byte records from 14.
  static constexpr Integer kUserListHeader = 14;
  // The microphone order holds at most this many ids.
  static constexpr Cardinal kMicOrderMax = 80;
  // Neither chat view is made narrower than this by the splitter.
  static constexpr Integer kMinViewWidth = 100;
  static constexpr Cardinal kFlashTimerMs = 100;
  // The layout pass after entering waits this long.
  static constexpr Cardinal kEnterLayoutDelayMs = 50;
  // Screens this narrow or narrower have no room notice strip.
  static constexpr Integer kNoNoticeScreen = 1224;
  // The chest panel's width beside the video area.
  static constexpr Integer kChestWidth = 306;
  // Which public microphone the own user holds: none.
  static constexpr Integer kNoSlot = -1;

  // FormCreate: the skin for the screen's width, the room network client
  // (inactive) and every part. Tables are the hall's; LocalVideo is the
  // hall's own-camera window (may be null). Throws ESkinError when the
  // skin cannot be used.
  TfrmRoomForm(plat::Form* Owner, const TRoomTables& Tables, TLocalVideoForm* LocalVideo);
  // FormDestroy.
  ~TfrmRoomForm() override;

  // The hall: its skin binder (unused here) and its services; the wait box
  // and showing the hall go through it.
  void SetHall(TSkinMng* HallSkin, IHallInterface* Hall);
  // Wires the skin's buttons and the splitter.
  void InitEvents();
  // Prepares the window for a room and sends the room login (the server's
  // IPv4 address in network byte order).
  void EnterRoom(Integer RoomID, Cardinal ServerIP, Word ServerPort);
  // Ends the session and resets every part; the window hides.
  void LeaveRoom();

  // The room network client's packet hook (GUI thread).
  void DoPack(Cardinal IP, Word Port, const void* Data, Integer Len);
  void ResetParts();
  void InitParts();
  // Announces a user's arrival in the public view, when the user list
  // shows the user and the user's entries are not switched off.
  void AnnounceEntry(Cardinal UserID);
  // The hint template into the public view.
  void AddPubHint(const UnicodeString& Text);
  // Plays a gift's flash picture (pic\<gift id + 100>.swf) in the outside
  // player "morvellflash" of the program folder, after ending the players
  // this window started before; the players end again kFlashStopMs after
  // the latest start. Nothing happens when the picture is missing.
  void ShowFlash(Cardinal GiftID);
  // Ends, at once, every flash player this window started, and collects it.
  void KillFlashPlayer();
  static constexpr Cardinal kFlashStopMs = 10000;
  static constexpr Cardinal kFlashPictureBase = 100;
  // The player, a program of the program folder.
  static constexpr const char* kFlashPlayerName = "morvellflash";
  // The players this window started and has not ended yet.
  const std::vector<int>& FlashPlayers() const { return FFlashPlayers; }
  // The layout pass: slots, runway, notice, chest and city panels over
  // their places in the skin.
  void FormResize();

  // ---- IRoomInterface
  void SetSelUser(Cardinal UserID) override;
  void AddPubHtml(const UnicodeString& Html) override;
  void AddPrivateHtml(const UnicodeString& Html) override;
  void AddHint(const UnicodeString& Text) override;
  void NoOp1(Integer, Integer) override {}
  void OnLocalVideoFrame(void* Frame, Integer X) override;
  void OnLocalVideoData(const void* Buf, Integer Len) override;
  void OnLocalAudioData(const void* Buf, Integer Len) override;
  void NoOp2(Integer, Integer) override {}
  void NoOp3() override {}
  void RefreshMoney() override;
  void ClearPubView() override;
  void ClearPrivateView() override;
  void ClearAllView() override;
  void SetAutoScroll(bool Value) override;
  void InsertChatText(const UnicodeString& Text) override;
  void FlashForm() override;
  void SetRoomBackImage(bool Show) override;
  void SetPlayVolume(Integer Value) override;
  void SetRecVolume(Integer Value) override;
  void SetPlayAudio(bool On) override;
  void SetSendAudio(bool Enabled) override;
  void SetSendVideo(bool Enabled) override;
  void PasteChatText() override;
  std::int32_t QueryInterface(const TGUID& iid, void** obj) override;
  // The window lives as long as its owner says, not by references.
  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }

  // ---- Parts and state, for the hall, the parts and tests.
  TRoomFormSkinMng& Skin() { return *FSkin; }
  TRoom3NetMng& RoomNet() { return *FRoomNet; }
  TRoomVideoSlot& Video(Integer Index) { return *FVideos.at(static_cast<std::size_t>(Index)); }
  TRoom3VclChat& Chat() { return *FChat; }
  TRoom3VclGiftList& GiftList() { return *FGiftList; }
  TRoom3VclMicSet& MicSet() { return *FMicSet; }
  TRoom3VclUserList& UserList() { return *FUserList; }
  TRoom3VclXiaolaba& Xiaolaba() { return *FXiaolaba; }
  TRoom3VclView& View() { return *FView; }
  TRoom3VclApp& App() { return *FApp; }
  TfrmRoomMessage3Form& RoomMessage() { return *FRoomMessage; }
  TfrmRunwayForm& Runway() { return *FRunway; }
  TfrmBoxForm& Box() { return *FBox; }
  TfrmCityForm& City() { return *FCity; }
  TfrmWinForm& WinForm() { return *FWinForm; }
  TPMicMng& PMicMng() { return *FPMicMng; }
  TzqMng& DeMng() { return *FDeMng; }
  TRoomSessionPacks& SessionPacks() { return *FSessionPacks; }
  // Made on the first room entry (null before).
  TfrmSealForm* SealForm() const { return FSealForm.get(); }
  TEmotionForm2* EmotionForm() const { return FEmotionForm.get(); }
  TfrmGiftHintForm* GiftHintForm() const { return FGiftHintForm.get(); }
  // Made on first use (null before).
  TfrmSkinForm* SkinForm() const { return FSkinForm.get(); }
  TfrmMoney2MoneyForm* Money2MoneyForm() const { return FMoney2MoneyForm.get(); }
  TfrmScore2MoneyForm* Score2MoneyForm() const { return FScore2MoneyForm.get(); }
  TIconNoteForm* IconNoteForm() const { return FIconNoteForm.get(); }
  const TRoomTables& Tables() const { return FTables; }
  // The splitter between the private (left) and public (right) views.
  Integer SplitOffset() const { return FSplitOffset; }
  const AnsiString& PrivateRightFormula() const { return FPrivateRightFormula; }
  const AnsiString& PubLeftFormula() const { return FPubLeftFormula; }
  bool FlashPending() const { return FFlashPending; }
  // The window's caption ("房间", then the room's name and the own id).
  const UnicodeString& Caption() const { return FCaption; }
  bool FlashTimerEnabled() const;
  // Which public microphone (0..2) the own user holds; kNoSlot for none.
  Integer OwnSlot() const { return FOwnSlot.load(); }

  // Button actions (the skin's objects call them).
  void B_CloseClick();
  void B_MinClick();
  void B_MaxClick();
  void B_SkinClick();
  void B_BackHallClick();
  void B_Money2MoneyClick();
  void B_Score2MoneyClick();
  void B_MngClick();
  void B_FavClick();
  void B_AccountClick();
  void B_PayClick();
  void B_FindClick();
  void B_IconNoteClick();
  void C_MixerClick();

  // Form events.
  void Resize() override;

 protected:
  void ActivationChanged(bool Active, plat::Form* Other) override;
  // Windows that stand over the room window (the lucky-gift popup) follow it.
  void FormMoved() override;

 private:
  // The session's handlers work on the window's parts and state.
  friend class TRoomSessionPacks;

  void CreateParts();
  void SetCaption(const UnicodeString& Text);
  void SplitterDown();
  void SplitterUp();
  void SetSplitFormulas();
  void OnFlashTimer();
  // The own user's record: the user table's when it holds the own user,
  // else the session's copy.
  TRoomUserInfo OwnRecord() const;
  // Sets the own microphone slot from the own user's state in the table.
  void UpdateOwnSlot();
  UnicodeString HintHtml(const UnicodeString& Text);
  UnicodeString WelcomeHtml(const UnicodeString& Content);

  // The window's own command switch, and the step after the parts.
  void InternalDoPack(Cardinal Cmd, Cardinal IP, Word Port, const Byte* Data, Integer Len);
  void InternalDoAfterPack(Cardinal Cmd, Cardinal IP, Word Port, const Byte* Data, Integer Len);
  void DoLoginAnswer(const Byte* Data, Integer Len);
  void DoWelcome(const Byte* Data, Integer Len);
  void DoUserList(const Byte* Data, Integer Len);
  void DoUsersArrived(const Byte* Data, Integer Len);
  void DoMicState(const Byte* Data, Integer Len);
  void DoUserLeft(const Byte* Data, Integer Len);
  // How many records of a user list the packet holds (the count, cut to
  // the bytes that arrived; what the count claims beyond them is logged).
  Integer UserRecords(Cardinal Cmd, const Byte* Data, Integer Len) const;

  TRoomTables FTables;
  TCommon& FSession;
  TLocalVideoForm* FLocalVideo;
  plat::Form* FHallForm = nullptr;
  TfrmHall* FHall = nullptr;
  std::unique_ptr<TRoomFormSkinMng> FSkin;
  std::unique_ptr<TRoom3NetMng> FRoomNet;
  std::array<std::unique_ptr<TRoomVideoSlot>, kSlotCount> FVideos;
  std::unique_ptr<TfrmRoomMessage3Form> FRoomMessage;
  std::unique_ptr<TfrmRunwayForm> FRunway;
  std::unique_ptr<TfrmBoxForm> FBox;
  std::unique_ptr<TfrmCityForm> FCity;
  std::unique_ptr<TRoom3VclGiftList> FGiftList;
  std::unique_ptr<TRoom3VclView> FView;
  std::unique_ptr<TRoom3VclChat> FChat;
  std::unique_ptr<TRoom3VclMicSet> FMicSet;
  std::unique_ptr<TRoom3VclUserList> FUserList;
  std::unique_ptr<TRoom3VclXiaolaba> FXiaolaba;
  std::unique_ptr<TRoom3VclApp> FApp;
  std::unique_ptr<TfrmWinForm> FWinForm;
  std::unique_ptr<TPMicMng> FPMicMng;
  std::unique_ptr<TzqMng> FDeMng;
  std::unique_ptr<TfrmSealForm> FSealForm;
  std::unique_ptr<TEmotionForm2> FEmotionForm;
  std::unique_ptr<TfrmGiftHintForm> FGiftHintForm;
  std::unique_ptr<TfrmSkinForm> FSkinForm;
  std::unique_ptr<TfrmMoney2MoneyForm> FMoney2MoneyForm;
  std::unique_ptr<TfrmScore2MoneyForm> FScore2MoneyForm;
  std::unique_ptr<TIconNoteForm> FIconNoteForm;
  std::unique_ptr<TRoomSessionPacks> FSessionPacks;
  std::unique_ptr<TRoomMoneyPacks> FMoneyPacks;
  std::unique_ptr<TsTimer> Timer_FlashTimer;
  TIntf<Iv4Mixer> FMixer;
  UnicodeString FCaption;
  bool FFlashPending = false;
  // The layout pass follows the window's size once a room was entered.
  bool FResizeHooked = false;
  Integer FScreenWidth = 0;  // the screen the skin was chosen for
  // Splitter.
  bool FSplitDragging = false;
  int FDragStartX = 0, FDragStartY = 0;
  AnsiString FPrivateRightFormula, FPubLeftFormula;
  Integer FSplitOffset = 0;
  std::atomic<Integer> FOwnSlot{kNoSlot};
  // Flash players started (process ids), and how many starts so far: only
  // the stop armed by the latest start ends them.
  std::vector<int> FFlashPlayers;
  Cardinal FFlashStarts = 0;
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};
