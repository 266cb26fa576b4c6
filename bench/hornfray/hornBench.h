// What the table's in-process benchmarks share: the built program folder,
// the loop left to finish its idle work, the table's GTK window found among
// the top-level windows, and the table logged in by its login answer (the
// server's part played through the dispatcher's handlers).
#pragma once

#include <gtk/gtk.h>
#include <stdlib.h>

#include <string>

#include "path.h"
#include "text.h"
#include "uMainForm.h"
#include "uQuillet_Intf.h"
#include "vg_sceneclasses.h"
#include "vg_v4.h"

namespace hornbench {

// The table's size, as its skin makes it.
constexpr int kTableW = 960, kTableH = 600;

// Points the process and the libraries at the built program folder and
// registers the scene classes.
inline void UseBuiltAppFolder() {
  const std::string app = std::string(DUNSO_BUILD_DIR) + "/app/";
  ::setenv("DUNSO_APPDIR", app.c_str(), 1);
  plat::ClearPathCache();
  // The libraries took the program folder when the process started.
  v4Func.AppPath = plat::FromUtf8(app);
  vgRegisterSceneClasses();
  vgRegisterV4Classes();
}

// Lets the toolkit finish what it does from idle.
inline void Settle() {
  for (int i = 0; i < 100000 && g_main_context_iteration(nullptr, FALSE); ++i) {
  }
}

// A shown top-level GTK window of the size; null when there is none.
inline GtkWidget* ShownToplevel(int Width, int Height) {
  GList* all = gtk_window_list_toplevels();
  GtkWidget* found = nullptr;
  for (GList* l = all; l && !found; l = l->next) {
    auto* w = GTK_WIDGET(l->data);
    if (!gtk_widget_get_mapped(w)) continue;
    if (gtk_widget_get_allocated_width(w) == Width && gtk_widget_get_allocated_height(w) == Height) found = w;
  }
  g_list_free(all);
  return found;
}

// The table's login answer for user 10001 with coins, the table in its
// betting phase with the given chips and phase lengths.
inline TLoginAns LoginAnswer(const std::array<double, 7>& Chips) {
  TLoginAns a;
  a.SessionID = 777;
  a.User.Base.UserID = 10001;
  a.User.Base.NickName = plat::Utf8ToAnsi("玩家10001");
  a.User.Base.UserSex = plat::Utf8ToAnsi("男");
  a.User.Online.UserMoney = 1e7;
  a.Desk.bA = Chips;
  a.Desk.State = tsBetting;
  a.Desk.BankerUserID = 20000;
  a.Desk.BankerName = plat::Utf8ToAnsi("庄家");
  a.Desk.BankerMoney = 1e9;
  a.Desk.BetTime = 20;
  a.Desk.OpenTime = 30;
  a.Desk.ChangeTime = 8;
  return a;
}

}  // namespace hornbench
