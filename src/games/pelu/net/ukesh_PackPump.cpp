/*
 * Carries received messages from the connection's list to the table's handlers, one timer tick at
 * a time. Each message is copied into a single reused buffer under the list's lock and dispatched
 * after the unlock.
 */
#include "ukesh_PackPump.h"

#include "clock.h"
#include "loop.h"
#include "uqzLog.h"

static_assert((PackItemHeaderSize + Tkesh_PackPump::kCopyRoom) % 8 == 0,
              "the copy buffer holds exactly the header and kCopyRoom bytes");

Tkesh_PackPump::Tkesh_PackPump(Tkesh_NetMng& Net)
    : net_(Net), item_((PackItemHeaderSize + kCopyRoom) / 8, 0) {
  timer_ = std::make_unique<TsTimer>();
  timer_->SetInterval(kTickMs);
  timer_->SetOnTimer(plat::Method(this, &Tkesh_PackPump::DoTimer));
  timer_->SetEnabled(true);
}

// Stopped explicitly: members die in reverse order, so item_ would otherwise be gone before the
// timer that uses it.
Tkesh_PackPump::~Tkesh_PackPump() { timer_.reset(); }

void Tkesh_PackPump::SetEnabled(bool Value) { timer_->SetEnabled(Value); }

void Tkesh_PackPump::DoTimer(TsTimer*) { PumpPacks(); }

void Tkesh_PackPump::PumpPacks() {
  const Cardinal now = plat::GetTickCount();
  // Unsigned subtraction stays right when the tick wraps. This runs before the Held test, so a
  // held pump still sends the keep-alive.
  if (now - last_keep_alive_ > kKeepAliveMs) {
    net_.SendKeepAlive();
    last_keep_alive_ = now;
  }
  if (Held()) return;
  auto* item = reinterpret_cast<TPackItem*>(item_.data());
  const auto room = static_cast<Integer>(item_.size() * sizeof(std::uint64_t));
  // A handler may open a question that holds the pump: the rest waits.
  for (Integer i = 0; i < kPerTick && !Held(); ++i) {
    bool fits = false;
    {
      TqzLocked<TsPackList> list(*net_.Packs);
      if (!list->GetFirst(item, room)) return;
      // GetFirst leaves a message over the room uncopied (Size 0, logged
      // by the list); it is removed all the same.
      fits = item->Size > 0;
      list->DeleteFirst();
    }
    // A nested loop in a handler may tick again and overwrite the buffer; handlers work on the
    // parsed record, not on these bytes.
    if (fits) DispatchPack(item->Data(), static_cast<Integer>(item->Size));
  }
}

kesh::TKeshDispatch Tkesh_PackPump::DispatchPack(const void* Data, Integer Size) {
  const auto res = kesh::DispatchPack(Handlers, Data, Size, refused_log_);
  if (res == kesh::TKeshDispatch::Refused) ++refused_;
  return res;
}

void Tkesh_PackPump::Log(std::string_view Text) { QzLog(Text); }
