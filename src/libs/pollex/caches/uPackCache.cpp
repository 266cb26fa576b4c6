/*
 * Copies packets into pool records and keeps them in arrival order until a consumer is done with
 * them. Both caches build a record first and take the lock just to link it. They differ in
 * ownership: Pop hands the record to the caller, who must return it with FreePack, while PeekFirst
 * lends it and DeleteFirst frees it. The interfaced classes at the end forward to a cache that
 * exists only after Init.
 */
#include "uPackCache.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace pollex {

namespace {

// A negative MaxSize counts as 0, matching the clamp on FMaxSize, so such a cache takes only
// packets without data.
Cardinal BlockFor(Integer MaxSize) {
  return static_cast<Cardinal>(std::max<Integer>(MaxSize, 0)) + CachePackHeaderSize;
}

// A zero-filled record from Mem holding the header and Size bytes of Data
// (zeros for nil Data).
TsCachePack* NewPack(TQnMemMng& Mem, Integer MaxSize, Cardinal Tag, Cardinal IP, Word Port,
                     const void* Data, Integer Size) {
  // Checked before the pool is touched: with MaxSize 1500, sizes 0 and 1500 pass, while -1 and
  // 1501 raise.
  if (Size < 0 || Size > MaxSize) throw EsSizeTooBig();
  auto* p = static_cast<TsCachePack*>(Mem.GetMem(CachePackHeaderSize + Size));
  p->Tag = Tag;
  p->IP = IP;
  p->Port = Port;
  p->Size = static_cast<Cardinal>(Size);
  // Data points into the same block, right behind the header, so freeing the record frees its data
  // too.
  p->Data = reinterpret_cast<Byte*>(p) + CachePackHeaderSize;
  if (Data && Size > 0) std::memcpy(p->Data, Data, static_cast<std::size_t>(Size));
  return p;
}

// Builds a record and hands it to Link; a record Link cannot take goes back
// to the pool.
template <class F>
void LinkNewPack(TQnMemMng& Mem, Integer MaxSize, Cardinal Tag, Cardinal IP, Word Port,
                 const void* Data, Integer Size, F&& Link) {
  TsCachePack* p = NewPack(Mem, MaxSize, Tag, IP, Port, Data, Size);
  try {
    Link(p);
  } catch (...) {
    Mem.FreeMem(p);
    throw;
  }
}

}  // namespace

// ----- TPackCache ------------------------------------------------------------------

TPackCache::TPackCache(Integer MaxSize)
    : FMaxSize(std::max<Integer>(MaxSize, 0)), FMem(BlockFor(MaxSize)) {}

TPackCache::~TPackCache() {
  // Covers only records still queued; popped ones must come back through FreePack while the cache
  // exists, since the pool goes with it.
  for (TsCachePack* p : FQueue) FMem.FreeMem(p);
}

void TPackCache::Push(Cardinal Tag, Cardinal IP, Word Port, const void* Data, Integer Size) {
  LinkNewPack(FMem, FMaxSize, Tag, IP, Port, Data, Size, [this](TsCachePack* p) {
    std::lock_guard lock(FLock);
    FQueue.push_back(p);
    // Reached only after push_back succeeded; if that throws, the count is unchanged and
    // LinkNewPack frees the record.
    FCount.fetch_add(1, std::memory_order_relaxed);
  });
}

bool TPackCache::Pop(TsCachePack*& P) {
  std::lock_guard lock(FLock);
  if (FQueue.empty()) return false;
  P = FQueue.front();
  FQueue.pop_front();
  FCount.fetch_sub(1, std::memory_order_relaxed);
  return true;
}

// ----- TSendCache ------------------------------------------------------------------

TSendCache::TSendCache(Integer MaxSize)
    : FMaxSize(std::max<Integer>(MaxSize, 0)), FMem(BlockFor(MaxSize)) {}

TSendCache::~TSendCache() {
  for (TsCachePack* p : FList) FMem.FreeMem(p);
}

void TSendCache::Add(Cardinal Tag, Cardinal IP, Word Port, const void* Data, Integer Size) {
  LinkNewPack(FMem, FMaxSize, Tag, IP, Port, Data, Size, [this](TsCachePack* p) {
    std::lock_guard lock(FLock);
    FList.push_back(p);
    FCount.store(static_cast<Integer>(FList.size()), std::memory_order_relaxed);
  });
}

bool TSendCache::PeekFirst(TsCachePack*& P) {
  std::lock_guard lock(FLock);
  if (FCount.load(std::memory_order_relaxed) <= 0) return false;
  if (FList.empty()) throw EsGetFirstPack();
  // The list still owns the record, so the pointer is good only until DeleteFirst frees it.
  P = FList.front();
  return true;
}

void TSendCache::DeleteFirst() {
  TsCachePack* p;
  {
    std::lock_guard lock(FLock);
    if (FCount.load(std::memory_order_relaxed) <= 0) return;
    if (FList.empty()) throw EsGetFirstPack();
    p = FList.front();
    FList.pop_front();
    FCount.store(static_cast<Integer>(FList.size()), std::memory_order_relaxed);
  }
  // The record is already unlinked here, so the pool can take it back without holding the list's
  // lock.
  FMem.FreeMem(p);
}

// ----- Interfaced caches ---------------------------------------------------------

void TsPackCache::Init(Integer MaxSize) {
  // A later Init keeps the existing cache and its size limit, even when MaxSize differs.
  if (!FCache) FCache = std::make_unique<TPackCache>(MaxSize);
}

void TsPackCache::Push(Cardinal Tag, Cardinal IP, Word Port, const void* Data, Integer Size) {
  // Before Init a packet is dropped without an error.
  if (FCache) FCache->Push(Tag, IP, Port, Data, Size);
}

void TsPackCache::FreePack(TsCachePack* P) {
  if (FCache && P) FCache->FreePack(P);
}

void TsSendCache::Init(Integer MaxSize) {
  if (!FCache) FCache = std::make_unique<TSendCache>(MaxSize);
}

void TsSendCache::Add(Cardinal Tag, Cardinal IP, Word Port, const void* Data, Integer Size) {
  if (FCache) FCache->Add(Tag, IP, Port, Data, Size);
}

void TsSendCache::DeleteFirst() {
  if (FCache) FCache->DeleteFirst();
}

}  // namespace pollex
