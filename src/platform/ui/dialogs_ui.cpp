// Without GTK the scripted dialogs stay.
#include "dialogs_ui.h"

namespace plat {

#ifndef DUNSO_HAVE_GTK
bool UseWindowDialogs() { return false; }
#endif

}  // namespace plat
