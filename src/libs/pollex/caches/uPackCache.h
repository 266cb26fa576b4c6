// The two packet stores: a FIFO of received packets (pack cache) and an
// ordered list of packets to send (send cache).
//
// Each record is one block of the cache's pool, sized for the largest
// packet it accepts: the TsCachePack header, then the data. The queue and
// the list are guarded by the cache's own lock; records are built and
// given back outside it (the pool locks itself), so a producer and a
// consumer thread hold the lock only to link or unlink a record; it is a
// short-hold lock that spins briefly before it sleeps.
#pragma once

#include <atomic>
#include <deque>
#include <list>
#include <memory>

#include "uPollex_Intf.h"
#include "uQnMemMng.h"
#include "uv4Lock.h"

namespace pollex {

class TPackCache {
 public:
  explicit TPackCache(Integer MaxSize);
  ~TPackCache();  // gives back every record still queued
  TPackCache(const TPackCache&) = delete;
  TPackCache& operator=(const TPackCache&) = delete;

  Integer Count() const { return FCount.load(std::memory_order_relaxed); }
  // Raises EsSizeTooBig for a Size above MaxSize (or below 0).
  void Push(Cardinal Tag, Cardinal IP, Word Port, const void* Data, Integer Size);
  // The oldest record, now the caller's until FreePack; false when empty.
  bool Pop(TsCachePack*& P);
  void FreePack(TsCachePack* P) { FMem.FreeMem(P); }

 private:
  Tv4SpinLock FLock;  // held only to link or unlink a record
  std::deque<TsCachePack*> FQueue;
  std::atomic<Integer> FCount{0};
  Integer FMaxSize;
  TQnMemMng FMem;
};

class TSendCache {
 public:
  explicit TSendCache(Integer MaxSize);
  ~TSendCache();
  TSendCache(const TSendCache&) = delete;
  TSendCache& operator=(const TSendCache&) = delete;

  // Read without the lock.
  Integer Count() const { return FCount.load(std::memory_order_relaxed); }
  // Raises EsSizeTooBig for a Size above MaxSize (or below 0).
  void Add(Cardinal Tag, Cardinal IP, Word Port, const void* Data, Integer Size);
  // The first record, which stays in the list; false when empty.
  bool PeekFirst(TsCachePack*& P);
  // Gives the first record back; nothing when empty.
  void DeleteFirst();

 private:
  Tv4SpinLock FLock;  // held only to link or unlink a record
  std::atomic<Integer> FCount{0};  // the list's length after each change
  Integer FMaxSize;
  std::list<TsCachePack*> FList;
  TQnMemMng FMem;
};

// IsPackCache over one TPackCache made by the first Init.
class TsPackCache : public TIntfImpl<IsPackCache> {
 public:
  Integer GetCount() override { return FCache ? FCache->Count() : 0; }
  void Init(Integer MaxSize) override;
  void Push(Cardinal Tag, Cardinal IP, Word Port, const void* Data, Integer Size) override;
  Boolean Pop(TsCachePack*& P) override { return FCache && FCache->Pop(P); }
  void FreePack(TsCachePack* P) override;

 private:
  std::unique_ptr<TPackCache> FCache;
};

// IsSendCache over one TSendCache made by the first Init.
class TsSendCache : public TIntfImpl<IsSendCache> {
 public:
  Integer GetCount() override { return FCache ? FCache->Count() : 0; }
  void Init(Integer MaxSize) override;
  void Add(Cardinal Tag, Cardinal IP, Word Port, const void* Data, Integer Size) override;
  Boolean PeekFirst(TsCachePack*& P) override { return FCache && FCache->PeekFirst(P); }
  void DeleteFirst() override;

 private:
  std::unique_ptr<TSendCache> FCache;
};

}  // namespace pollex
