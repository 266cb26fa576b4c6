/*
 * Queues copies of memory blocks: Push copies a block and enqueues its pointer and length, and Pop
 * copies it out and frees it. Blocks and node array share the source _Fifo.Src.
 */
#include "uv4Queue.h"

#include "uv4Factory.h"

void Tv4MemQueue::Push(const void* Src, Integer Len) {
  if (!Src) return;
  void* copy = _Fifo.Src.TryGet(Len);
  if (!copy) return;
  std::memcpy(copy, Src, static_cast<std::size_t>(Len));
  try {
    _Fifo.Push({copy, static_cast<Cardinal>(Len)});
  } catch (...) {
    _Fifo.Src.Free(copy);
    throw;
  }
}

Boolean Tv4MemQueue::Pop(void* Dest, Integer Capacity) {
  Node n;
  if (!_Fifo.Pop(n)) return false;
  // A block that does not fit is still removed and freed, so retrying with a larger buffer gets
  // the next one.
  const bool fits = Dest && Capacity >= 0 && static_cast<Cardinal>(Capacity) >= n.Len;
  if (fits) std::memcpy(Dest, n.Copy, n.Len);
  _Fifo.Src.Free(n.Copy);
  return fits;
}

void Tv4MemQueue::Clear() {
  Node n;
  while (_Fifo.Pop(n)) _Fifo.Src.Free(n.Copy);
}

extern "C" {
__attribute__((visibility("default"))) void __Get_Queue_Class(Iv4Queue** out) {
  v4Deliver<Tv4Queue>(out, "__Get_Queue_Class");
}
__attribute__((visibility("default"))) void __Get_MemQueue_Class(Iv4MemQueue** out) {
  v4Deliver<Tv4MemQueue>(out, "__Get_MemQueue_Class");
}
}
