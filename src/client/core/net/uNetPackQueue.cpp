#include "uNetPackQueue.h"

#include <cstring>
#include <stdexcept>

extern "C" void __Get_ThreadSafePackList_Class(Iv4ThreadSafePackList** out);

namespace {

// Holds the list's lock for one scope, also when the work inside throws.
class TListLock {
 public:
  explicit TListLock(Iv4ThreadSafePackList* L) : FOuter(L) { FOuter->Lock(FInner.put()); }
  ~TListLock() {
    FInner.reset();
    FOuter->Unlock();
  }
  Iv4PackList* operator->() const { return FInner.get(); }
  explicit operator bool() const { return static_cast<bool>(FInner); }

 private:
  Iv4ThreadSafePackList* FOuter;
  TIntf<Iv4PackList> FInner;
};

}  // namespace

TNetPackQueue::TNetPackQueue()
    : FBuf(std::make_unique_for_overwrite<std::uint64_t[]>(kBufWords)) {
  std::memset(FBuf.get(), 0, PackItemHeaderSize);
  __Get_ThreadSafePackList_Class(FList.put());
  if (!FList) throw std::runtime_error("no packet list");
}

TNetPackQueue::~TNetPackQueue() {
  TListLock l(FList.get());
  if (l) l->Clear();
}

bool TNetPackQueue::Add(Cardinal IP, Word Port, const void* Buf, Integer Size) {
  if (Size < 0 || Size > NetMaxMessage) return false;
  TListLock l(FList.get());
  return l && l->Add(1, IP, Port, Buf, Size);
}

bool TNetPackQueue::TakeFirst() {
  auto* item = reinterpret_cast<TPackItem*>(FBuf.get());
  const Integer cap = static_cast<Integer>(kBufWords * 8);
  TListLock l(FList.get());
  if (!l || l->GetCount() == 0) return false;
  const bool ok = l->First(item, cap);
  // A message that does not fit is never left at the head, where it would
  // hold back every message behind it.
  l->DeleteFirst();
  return ok;
}

Integer TNetPackQueue::Count() {
  TListLock l(FList.get());
  return l ? l->GetCount() : 0;
}

void TNetPackQueue::Clear() {
  TListLock l(FList.get());
  if (l) l->Clear();
}
