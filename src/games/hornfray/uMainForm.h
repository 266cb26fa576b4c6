// The bull-game client's main window. It owns the connection to the game
// server (created with the window, its handler the protocol's dispatch
// table), logs in with the command line when it is first shown, and sends
// the logouts when it closes: ten from the close button, ten more at the
// start of its destruction and ten before the connection is freed.
//
// Of the answers it acts only on the login: on success it keeps the session
// and user id; on a refusal it shows why and asks the application to quit.
// Everything runs on the GUI thread.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "forms.h"
#include "types.h"
#include "uBullProto.h"
#include "uNetMng.h"

class TfrmMainForm : public plat::Form {
 public:
  static constexpr int kClientWidth = 648;
  static constexpr int kClientHeight = 425;

  // Params: the program's parameters (after its own name). Terminate: the
  // application's quit request; the window calls it when it closes or the
  // login cannot go on.
  TfrmMainForm(std::vector<Utf8String> Params, std::function<void()> Terminate);
  ~TfrmMainForm() override;

  // Shows the window; the first time also logs in from the command line.
  void ShowMain();
  // Hides the window and ends the program.
  void Close() override;
  // The close button: the logout, then Close.
  void CloseClick();

  TNetMng& NetMng() { return *FNetMng; }
  TBullDispatcher& Dispatcher() { return FDispatcher; }
  plat::Control& CloseButton() { return *FCloseButton; }
  // The password of the command line, for the web-page links.
  const UnicodeString& UserPass() const { return _UserPass; }

 private:
  void FormCreate();
  void FormShow();
  void DoLogin(const TLoginAns& A);

  std::vector<Utf8String> FParams;
  std::function<void()> FTerminate;
  TBullDispatcher FDispatcher;
  std::unique_ptr<TNetMng> FNetMng;
  std::unique_ptr<plat::Control> FCloseButton;
  UnicodeString _UserPass;
  bool FShown = false;
};
