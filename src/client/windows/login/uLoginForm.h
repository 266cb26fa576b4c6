// The modal login window: probes every server line once, picks the first
// that answers, offers the saved accounts, logs in with an account or as a
// guest, and on an accepted answer stores the session in TCommon and ends
// with the modal result OK. Any other ending ends the program.
//
// The window owns its skin binder and its own hall client; everything runs
// on the GUI thread (received answers come through the hall client's packet
// list and timer).
#pragma once

#include <memory>

#include "forms.h"
#include "types.h"
#include "uHallNetMng.h"
#include "uLoginFormSkinMng.h"

class TCommon;

class TfrmLoginForm : public plat::Form {
 public:
  // Answers the window reads, each at its exact size.
  static constexpr Integer kLoginAnswerSize = 176;
  static constexpr Integer kPingAnswerSize = 20;
  static constexpr Integer kRegisterAnswerSize = 17;
  // The line probes go out this long after the window is made, so that it
  // shows first.
  static constexpr Cardinal kPingDelayMs = 300;
  // The guest password field of the login answer: a length byte and up to
  // 34 bytes.
  static constexpr std::size_t kGuestPassMax = 34;

  // Loads the skin and fills the lists (FormCreate); throws ESkinError when
  // the skin cannot be used.
  explicit TfrmLoginForm(plat::Form* Owner);
  ~TfrmLoginForm() override;

  // The session as an accepted login answer (176 bytes) sets it: user id,
  // guest password and flag, the own record's base part, the user folder
  // with its snapshot folder, the per-user settings and the session key.
  static void ApplyLoginAnswer(TCommon& Session, const Byte* Data);

  void FormShow();
  static void STDCALL OnHallPack(void* Owner, Cardinal IP, Word Port, const void* Data, Integer Size);
  void DoLogin();
  void GuestLogin();
  void SelectLine(int Index);
  void PingLines();
  void ShowSavedPass();
  void ClearAccount();
  void FindPass();
  // L_Reg: the registration window, modal, with this window's hall client.
  void ShowRegistration();

  TLoginFormSkinMng& Skin() { return *FSkin; }
  THallNetMng& HallNet() { return *FHallNet; }
  bool LineChosen() const { return FLineChosen; }

 private:
  void DoLoginAnswer(const Byte* Data, Integer Size);
  void DoPingAnswer(Cardinal IP, const Byte* Data, Integer Size);
  void DoRegisterAnswer(const Byte* Data, Integer Size);
  void SetLoginEnabled(bool On);
  // Whether a server line is chosen; says so in an error box when not.
  bool HasLine();
  void OnKey(Word& Key, bool InPassword);

  std::unique_ptr<TLoginFormSkinMng> FSkin;
  std::unique_ptr<THallNetMng> FHallNet;
  bool FLineChosen = false;
};
