// Containers of received packets: an ordered list read from the front
// (Tv4PackList) and a size-limited FIFO (Tv4PackCache). Packet data is always
// a copy in the global memory manager.
#pragma once

#include "uQuillet_Intf.h"
#include "uv4List.h"
#include "uv4Queue.h"

// Packet record inside the containers: the header fields, then the copy.
struct Tv4PackRec {
  Cardinal Tag;
  Cardinal IP;
  Word Port;
  Word Reserved;
  Cardinal Size;
  void* Data;
};

class Tv4PackList : public TIntfImpl<Iv4PackList> {
 public:
  ~Tv4PackList() override { Clear(); }

  Integer GetCount() override { return _List.GetCount(); }
  Boolean GetPack(Integer Index, TPackItem* Dest, Integer Capacity) override;
  Boolean Add(Cardinal Tag, Cardinal IP, Word Port, const void* Data, Integer Size) override;
  Boolean First(TPackItem* Item, Integer Capacity) override { return GetPack(0, Item, Capacity); }
  void Clear() override;
  void DeleteFirst() override;

 private:
  Tv4MemList _List;  // records on the heap, all under key 0
};

class Tv4PackCache : public TIntfImpl<Iv4PackCache> {
 public:
  static constexpr Integer MaxSize = 2048;
  static constexpr Integer MaxLargeSize = 51200;

  ~Tv4PackCache() override { Clear(); }

  Integer GetCount() override { return _Queue.GetCount(); }
  Boolean Push(Cardinal Tag, Cardinal IP, Word Port, const void* Data, Integer Size) override {
    return Size <= MaxSize && DoPush(Tag, IP, Port, Data, Size);
  }
  Boolean PopGuarded(TPackItem* Item, Integer Capacity) override;
  Boolean PushLarge(Cardinal Tag, Cardinal IP, Word Port, const void* Data,
                    Integer Size) override {
    return Size <= MaxLargeSize && DoPush(Tag, IP, Port, Data, Size);
  }
  Boolean Pop(TPackItem* Item, Integer Capacity) override;
  void Clear() override;

 private:
  bool DoPush(Cardinal Tag, Cardinal IP, Word Port, const void* Data, Integer Size);
  Tv4MemQueue _Queue;
};

extern "C" {
__attribute__((visibility("default"))) void __Get_PackList_Class(Iv4PackList** out);
__attribute__((visibility("default"))) void __Get_PackCache_Class(Iv4PackCache** out);
}
