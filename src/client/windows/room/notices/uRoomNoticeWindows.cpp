/*
 * Connects the room's notice windows to the hooks that open them, and owns the announcement
 * windows and the timed broadcasts list. The hooks find the room through the shared State, so
 * InstallRoomNoticeWindows must run before a hook is called and RemoveRoomNoticeWindows before the
 * room goes. FillWaitingTimerList hands a server block to the open list while it waits.
 */
#include "uRoomNoticeWindows.h"

#include <exception>
#include <string>

#include "log.h"
#include "uCommon.h"
#include "uDm.h"
#include "uRoomOpeners.h"
#include "uRoomSetWindows.h"
#include "uRoomTables.h"
#include "ufrmAutoReplyForm.h"
#include "ufrmFastReplyForm.h"
#include "ufrmRoomForm.h"
#include "ufrmRoomMessageForm.h"
#include "uRoomTimerMessageForm.h"

namespace {

struct TNoticeWindows {
  TfrmRoomForm* Room = nullptr;
  std::vector<std::unique_ptr<TfrmRoomMessageForm>> Messages;
  std::unique_ptr<TRoomTimerMessageForm> Layout;
};

TNoticeWindows& State() {
  static TNoticeWindows s;
  return s;
}

// A window that cannot be made (its skin) is logged; the click does nothing.
template <class F>
auto Guarded(const char* What, F&& Fn) -> decltype(Fn()) {
  try {
    return Fn();
  } catch (const std::exception& e) {
    plat::LogLine(std::string("room: ") + What + " not opened: " + e.what());
  } catch (...) {
    plat::LogLine(std::string("room: ") + What + " not opened");
  }
  // A failed opening returns the type's default value, false for a bool; for void this is still
  // valid.
  return decltype(Fn())();
}

}  // namespace

const std::vector<std::unique_ptr<TfrmRoomMessageForm>>& RoomMessageWindows() { return State().Messages; }

void InstallRoomNoticeWindows(TfrmRoomForm& Room) {
  TNoticeWindows& s = State();
  s.Room = &Room;
  TDmWindows& w = DmWindows();
  w.EditFastReply = [] {
    return Guarded("the quick-reply list", [] {
      TfrmRoomForm& r = *State().Room;
      return TfrmFastReplyForm::Execute(&r, r.Tables().Session);
    });
  };
  w.ShowRoomMessage = [](IRoomInterface*, const UnicodeString& Title, const UnicodeString& Text, bool ReadOnly) {
    Guarded("the announcement window", [&] {
      TNoticeWindows& s = State();
      TfrmRoomForm& r = *s.Room;
      // Hidden announcement windows are freed here, at the next opening, while visible ones stay,
      // so several can be open together.
      std::erase_if(s.Messages, [](const std::unique_ptr<TfrmRoomMessageForm>& f) { return !f->Visible(); });
      auto f = std::make_unique<TfrmRoomMessageForm>(nullptr, r.Tables().Session, &r.RoomNet(), r.EmotionForm());
      if (!Title.empty() || !Text.empty() || ReadOnly) f->Prefill(Title, Text, ReadOnly);
      f->Show();
      // Stored after Show, so a window whose showing throws is freed and not kept.
      s.Messages.push_back(std::move(f));
    });
  };
  TRoomOpenerTable::Instance().Register(RoomOpeners::kAutoReplyEditor, [](const TRoomOpenArgs&) {
    return Guarded("the automatic-reply editor", [] {
      TfrmRoomForm& r = *State().Room;
      TfrmAutoReplyForm f(&r, r.Tables().Session, r.EmotionForm());
      return f.Execute();
    });
  });
  // The advanced settings' link: a new layout list that waits for the
  // server's copy. The room window owns it: the settings window may be
  // freed while the list is still open.
  TimerMessagesWindowHook() = [](plat::Form*) {
    Guarded("the timed broadcasts list", [] {
      TNoticeWindows& s = State();
      TfrmRoomForm& r = *s.Room;
      // The old list is freed before the new one is made; if making it fails, there is no list.
      s.Layout.reset();
      s.Layout = std::make_unique<TRoomTimerMessageForm>(&r, &r.RoomNet(), &r.Tables().Users, &r.Tables().Session);
      s.Layout->RequestMessages();
      s.Layout->Show();
    });
  };
}

void RemoveRoomNoticeWindows() {
  TDmWindows& w = DmWindows();
  // The hooks are cleared before the windows, so nothing can open a new one during the teardown;
  // resetting the state last also drops the room pointer.
  w.EditFastReply = nullptr;
  w.ShowRoomMessage = nullptr;
  TRoomOpenerTable::Instance().Unregister(RoomOpeners::kAutoReplyEditor);
  TimerMessagesWindowHook() = nullptr;
  TNoticeWindows& s = State();
  s.Messages.clear();
  s.Layout.reset();
  s = TNoticeWindows{};
}

TRoomTimerMessageForm* LayoutTimerList() {
  TNoticeWindows& s = State();
  // A closed list still exists but counts as none.
  return s.Layout && s.Layout->Visible() ? s.Layout.get() : nullptr;
}

bool FillWaitingTimerList(std::span<const Byte, 1464> Block) {
  TRoomTimerMessageForm* f = LayoutTimerList();
  // False tells the caller that the block was not used: no list is visible, or it is not waiting.
  if (!f || !f->Waiting()) return false;
  f->SetMessages(Block);
  return true;
}
