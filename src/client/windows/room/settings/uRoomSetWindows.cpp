/*
 * Links the menu hooks in DmWindows() to the managers window and the settings windows.
 * InstallRoomSetWindows stores borrowed pointers and sets the hooks, which look up State() when
 * called. RemoveRoomSetWindows undoes both and must run while the session and the room client
 * still exist.
 */
#include "uRoomSetWindows.h"

#include <memory>
#include <vector>

#include "log.h"
#include "uCommon.h"
#include "uDm.h"
#include "uRoom3NetMng.h"
#include "ufrmRoomSetAdvForm.h"
#include "ufrmRoomSetStdForm.h"
#include "ufrmSetMngForm.h"

namespace {

struct TRoomSetWindows {
  plat::Form* Hall = nullptr;
  TCommon* Session = nullptr;
  TRoom3NetMng* Net = nullptr;
  const TRoomCmdMng* Rights = nullptr;
  std::unique_ptr<TfrmSetMngForm> Managers;
  std::vector<std::unique_ptr<plat::Form>> Settings;

  // A new settings window; the ones closed before are freed now.
  template <class T>
  T& Make(plat::Form* Owner) {
    // Closed windows are freed here rather than on closing, so a click handler that closes its
    // window can still return into it. A new window is hidden at first: show it before the next
    // Make, or that call frees it.
    std::erase_if(Settings, [](const std::unique_ptr<plat::Form>& f) { return !f->Visible(); });
    auto w = std::make_unique<T>(Owner, *Session, *Net, *Rights);
    // Stays valid after the move: the vector holds pointers, so its growth does not move the
    // window.
    T& r = *w;
    Settings.push_back(std::move(w));
    return r;
  }
};

TRoomSetWindows& State() {
  static TRoomSetWindows s;
  return s;
}

// A window that throws while being made, for example over its skin, ends as a log line and not as
// an exception in the menu.
template <class F>
void Guarded(const char* What, F&& Fn) {
  try {
    Fn();
  } catch (const std::exception& e) {
    plat::LogLine(std::string("room settings: ") + What + " not opened: " + e.what());
  }
}

}  // namespace

std::function<void(plat::Form* Owner)>& TimerMessagesWindowHook() {
  static std::function<void(plat::Form*)> hook;
  return hook;
}

void InstallRoomSetWindows(plat::Form* Hall, TCommon& Session, TRoom3NetMng& Net, const TRoomCmdMng& Rights) {
  TRoomSetWindows& s = State();
  s.Hall = Hall;
  s.Session = &Session;
  s.Net = &Net;
  s.Rights = &Rights;
  TDmWindows& w = DmWindows();
  w.ShowSetMng = [] {
    Guarded("the managers window", [] {
      TRoomSetWindows& s = State();
      if (!s.Managers) s.Managers = std::make_unique<TfrmSetMngForm>(nullptr, *s.Session, *s.Net, *s.Rights);
      // The menu asks the server for the lists.
      s.Managers->Show();
    });
  };
  w.SetMngPack = [](Cardinal Cmd, const Byte* Data, Integer Len) {
    TRoomSetWindows& s = State();
    // False tells the caller that no window took the pack.
    if (!s.Managers) return false;
    s.Managers->DoPack(Cmd, Data, Len);
    return true;
  };
  w.ShowRoomSetAdv = [] {
    Guarded("the advanced settings", [] {
      TRoomSetWindows& s = State();
      TfrmRoomSetAdvForm& f = s.Make<TfrmRoomSetAdvForm>(s.Hall);
      f.LoadRoom(s.Session->CurRoom.data());
      // Capturing f by reference works because f itself holds this handler. The hook is looked up
      // at the click, so it may be set after the window was opened.
      f.OnOpenTimerMessages = [&f] {
        if (const auto& open = TimerMessagesWindowHook()) open(&f);
        else plat::LogLine("room settings: no timed broadcasts window to open");
      };
      f.Show();
    });
  };
  w.ShowRoomSetStd = [] {
    Guarded("the standard settings", [] {
      TRoomSetWindows& s = State();
      s.Make<TfrmRoomSetStdForm>(nullptr).Show();
    });
  };
}

TfrmSetMngForm* RoomSetManagersWindow() { return State().Managers.get(); }

plat::Form* LastRoomSetWindow() {
  // Make appends, so the newest window is at the back; a closed one may still be in the list and
  // is told by its visibility.
  const auto& list = State().Settings;
  return list.empty() || !list.back()->Visible() ? nullptr : list.back().get();
}

void RemoveRoomSetWindows() {
  TDmWindows& w = DmWindows();
  // The hooks go first so that no menu call reaches a window being freed. The windows go next,
  // while the pointers they were made with are still good.
  w.ShowSetMng = nullptr;
  w.SetMngPack = nullptr;
  w.ShowRoomSetAdv = nullptr;
  w.ShowRoomSetStd = nullptr;
  TRoomSetWindows& s = State();
  s.Managers.reset();
  s.Settings.clear();
  s = TRoomSetWindows{};
}
