/*
 * Stores packets as fixed-size Tv4PackRec records whose Data points to a separate copy in the
 * global memory manager. The inner list or queue copies and frees only the record, so the code
 * here has to free Data itself. Adding copies the data first and the record second, and undoes the
 * first step if the second fails. Reading fills a caller's TPackItem buffer: the list keeps its
 * packet, while the cache gives it up whether or not it fits.
 */
#include "uv4PackList.h"

#include <cstdio>
#include <cstring>
#include <exception>

#include "log.h"
#include "uv4Factory.h"

namespace {

// Copy of Size bytes in the global manager; nullptr for Size 0. False when
// the size is outside what the manager holds.
bool CopyData(const void* Data, Integer Size, void*& Copy) {
  Copy = nullptr;
  // Null Data is accepted only with Size 0, which succeeds with a null Copy.
  if (Size < 0 || Size > Tv4MemMng::MaxSize || (Size > 0 && !Data)) return false;
  if (Size == 0) return true;
  Copy = Tv4MemMng::Global().GetMem2(Size);
  if (!Copy) return false;
  std::memcpy(Copy, Data, static_cast<std::size_t>(Size));
  return true;
}

void FreeData(void* Copy) {
  if (Copy) Tv4MemMng::Global().FreeMem2(Copy);
}

// Header and data into a caller's buffer of Capacity bytes; the two bytes
// after the port stay as the caller had them.
bool CopyOut(const Tv4PackRec& r, TPackItem* Dest, Integer Capacity) {
  // The header check comes first so that the subtraction cannot go negative and turn into a huge
  // unsigned limit.
  if (!Dest || Capacity < PackItemHeaderSize ||
      r.Size > static_cast<Cardinal>(Capacity - PackItemHeaderSize))
    return false;
  Dest->Tag = r.Tag;
  Dest->IP = r.IP;
  Dest->Port = r.Port;
  Dest->Size = r.Size;
  if (r.Size) std::memcpy(Dest->Data(), r.Data, r.Size);
  return true;
}

}  // namespace

// ----- Tv4PackList -----------------------------------------------------------------

Boolean Tv4PackList::GetPack(Integer Index, TPackItem* Dest, Integer Capacity) {
  const auto* r = static_cast<const Tv4PackRec*>(_List.GetItem(Index));
  return r && CopyOut(*r, Dest, Capacity);
}

Boolean Tv4PackList::Add(Cardinal Tag, Cardinal IP, Word Port, const void* Data, Integer Size) {
  // A negative Size wraps in this cast, but CopyData rejects it before the record is stored.
  Tv4PackRec r{Tag, IP, Port, 0, static_cast<Cardinal>(Size), nullptr};
  if (!CopyData(Data, Size, r.Data)) return false;
  const Integer before = _List.GetCount();
  try {
    _List.Add(0, &r, sizeof r);
  } catch (...) {
    FreeData(r.Data);
    throw;
  }
  // The inner Add returns nothing, so an unchanged count is the sign that it could not store the
  // record; the data copy would then have no owner.
  if (_List.GetCount() == before) {
    FreeData(r.Data);
    return false;
  }
  return true;
}

void Tv4PackList::Clear() {
  // Data has to be freed while the records still exist, since _List.Clear frees them.
  for (Integer i = 0; i < _List.GetCount(); ++i)
    FreeData(static_cast<Tv4PackRec*>(_List.GetItem(i))->Data);
  _List.Clear();
}

void Tv4PackList::DeleteFirst() {
  const auto* r = static_cast<const Tv4PackRec*>(_List.GetItem(0));
  if (!r) return;
  // r points into the list's own copy of the record, so Data goes before Delete frees that copy.
  FreeData(r->Data);
  _List.Delete(0);
}

// ----- Tv4PackCache ----------------------------------------------------------------

bool Tv4PackCache::DoPush(Cardinal Tag, Cardinal IP, Word Port, const void* Data,
                          Integer Size) {
  Tv4PackRec r{Tag, IP, Port, 0, static_cast<Cardinal>(Size), nullptr};
  if (!CopyData(Data, Size, r.Data)) return false;
  const Integer before = _Queue.GetCount();
  try {
    _Queue.Push(&r, sizeof r);
  } catch (...) {
    FreeData(r.Data);
    throw;
  }
  // As in Tv4PackList::Add, the count reveals a push that the queue dropped silently.
  if (_Queue.GetCount() == before) {
    FreeData(r.Data);
    return false;
  }
  return true;
}

Boolean Tv4PackCache::Pop(TPackItem* Item, Integer Capacity) {
  Tv4PackRec r;
  if (!_Queue.Pop(&r, sizeof r)) return false;
  // The record has already left the queue, so a packet too large for the buffer is logged and
  // lost. False therefore means either empty or dropped.
  const bool ok = CopyOut(r, Item, Capacity);
  if (!ok) {
    char line[96];
    std::snprintf(line, sizeof line, "Tv4PackCache.Pop dropped Size:%u Capacity:%d", r.Size,
                  Capacity);
    plat::LogLine(line);
  }
  FreeData(r.Data);
  return ok;
}

Boolean Tv4PackCache::PopGuarded(TPackItem* Item, Integer Capacity) {
  try {
    return Pop(Item, Capacity);
  } catch (const std::exception& e) {
    plat::LogLine(std::string("Tv4PackCache.PopGuarded Error ") + e.what());
    return false;
  } catch (...) {
    return false;
  }
}

void Tv4PackCache::Clear() {
  Tv4PackRec r;
  while (_Queue.Pop(&r, sizeof r)) FreeData(r.Data);
}

extern "C" {
__attribute__((visibility("default"))) void __Get_PackList_Class(Iv4PackList** out) {
  v4Deliver<Tv4PackList>(out, "__Get_PackList_Class");
}
__attribute__((visibility("default"))) void __Get_PackCache_Class(Iv4PackCache** out) {
  v4Deliver<Tv4PackCache>(out, "__Get_PackCache_Class");
}
}
