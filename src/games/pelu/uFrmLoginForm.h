// The small login dialog the table shows when it is started without a
// command line: user id, password, server address and port. The boxes
// start empty but for the server address (the game server host of the
// settings) and the port; OK checks that the user id is a whole number.
#pragma once

#include <memory>

#include "forms.h"
#include "stdctls.h"
#include "types.h"

class TFrmLoginForm : public plat::Form {
 public:
  static constexpr int kClientWidth = 398;
  static constexpr int kClientHeight = 231;

  // ServerHost: the first text of the address box.
  explicit TFrmLoginForm(const Utf8String& ServerHost);
  ~TFrmLoginForm() override;

  void FormCreate() {}
  // Refuses a user id that is not a whole number (the dialog stays open
  // with the box focused); otherwise the dialog ends with OK.
  void B_OkClick();

  // The user id of the box, when it is a decimal number that fits 32 bits.
  static bool ParseUserId(const UnicodeString& Text, Cardinal& Out);

  plat::NativeEdit E_UserId;
  plat::NativeEdit E_Password;
  plat::NativeEdit E_IP;
  plat::NativeEdit E_Port;
  plat::NativeLabel L_User;
  plat::NativeLabel L_Password;
  plat::NativeLabel L_state;
  plat::NativeButton B_Ok;
  plat::NativeButton B_Cancel;
};
