// Declarations of the older class library: the interfaces its factories hand
// out, the records they pass and the errors they raise.
//
// Method order inside each interface is binding: a program and the library
// compile these same declarations, so slot n of the caller is slot n of the
// object. The three reference-counting operations come first (IInterface).
//
// Conventions of every interface below:
// - Keys are Cardinal values; IPv4 addresses are Cardinal values in network
//   byte order, ports Word values in host order.
// - Texts of the string helper are AnsiString values (code-page-936 bytes,
//   which may hold zero bytes); file names are zero-terminated 8-bit texts.
// - A bad index or a missing key answers 0, nil or False and raises nothing,
//   except where a method says it raises one of the errors at the end.
// - None of the containers locks; the thread-safe wrappers add one
//   re-entrant lock, held from Lock to Unlock on one thread.
#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "intf.h"
#include "types.h"

using Boolean = bool;

// ----- Records ------------------------------------------------------------------

// Item of IsLinkList: a key and the caller's pointer.
struct TsLinkItem {
  Cardinal Key;
  void* Ptr;
};

// Packet record of IsPackList (1,520 bytes): what Add stores and what
// GetPack copies into a caller's buffer.
constexpr Integer PackListDataSize = 1500;
struct TsPackListItem {
  Cardinal Tag;
  Cardinal Key;
  Cardinal IP;    // network byte order
  Word Port;      // host order
  Word Reserved;  // zero
  Cardinal Size;  // data bytes in use
  Byte Data[PackListDataSize];
};
constexpr Integer PackListItemSize = 1520;
static_assert(sizeof(TsPackListItem) == PackListItemSize);
static_assert(std::is_standard_layout_v<TsPackListItem>);

// Packet record of the pack and send caches. The record lives in the
// cache's block pool; Data points at the data bytes, which follow the
// header directly (at offset 24 on 64-bit systems).
struct TsCachePack {
  Cardinal Tag;
  Cardinal IP;    // network byte order
  Cardinal Port;  // host order, widened with zeros
  Cardinal Size;  // data bytes behind the header
  Byte* Data;
};
constexpr Integer CachePackHeaderSize = static_cast<Integer>(sizeof(TsCachePack));
static_assert(sizeof(TsCachePack) == 16 + sizeof(void*));
static_assert(std::is_standard_layout_v<TsCachePack>);

// ----- Errors ---------------------------------------------------------------------
//
// Defined here, inline, so a caller catches them by type across the library
// boundary.

class EsPollexError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A block or packet longer than its pool's block size (or negative).
class EsSizeTooBig : public EsPollexError {
 public:
  EsSizeTooBig() : EsPollexError("Size too big") {}
};

// IsList3.GetItem and IsMemList3.GetItem outside 0 ... count - 1.
class EsListGetItem : public EsPollexError {
 public:
  EsListGetItem(Integer Count, Integer Index) : EsPollexError(Text(Count, Index)) {}

 private:
  static std::string Text(Integer Count, Integer Index) {
    char line[64];
    std::snprintf(line, sizeof line, "TsList3.GetItem Count:%d,GetIndex:%d ", Count, Index);
    return line;
  }
};

// A send cache whose count says it holds records but whose list has none.
class EsGetFirstPack : public EsPollexError {
 public:
  EsGetFirstPack() : EsPollexError("GetFirstPack Error") {}
};

// A negative item index of a text list.
class EsListIndexError : public EsPollexError {
 public:
  explicit EsListIndexError(Integer Index) : EsPollexError(Text(Index)) {}

 private:
  static std::string Text(Integer Index) {
    char line[48];
    std::snprintf(line, sizeof line, "List index out of bounds (%d)", Index);
    return line;
  }
};

// Packed data that does not inflate to what its length prefix says.
class EsZlibError : public EsPollexError {
 public:
  using EsPollexError::EsPollexError;
};

// ----- Hash and block pool -----------------------------------------------------------

constexpr TGUID IID_IsHash = {
    0x66C78832, 0x23DE, 0x4E9D, {0xA0, 0x9A, 0x36, 0x24, 0xBB, 0x8A, 0x3F, 0x88}};

// Chained hash of keys to the caller's pointers; keys may repeat, and every
// lookup takes the entry added last. Index operations read the key snapshot
// that RefreshKeys took last.
class IsHash : public IInterface {
 public:
  virtual Integer GetCount() = 0;
  virtual void Init(Integer Size) = 0;  // bucket count; first of all calls
  virtual void Add(Cardinal Key, void* Value) = 0;
  virtual Integer Remove(Cardinal Key) = 0;  // 1 removed, 0 none
  virtual Boolean GetValue(Cardinal Key, void*& Value) = 0;
  virtual void Clear() = 0;
  virtual Boolean HasKey(Cardinal Key) = 0;
  virtual Boolean GetValueByIndex(Integer Index, void*& Value) = 0;
  virtual void RemoveByIndex(Integer Index) = 0;
  virtual Boolean GetKey(Integer Index, Cardinal& Key) = 0;
  virtual Integer RefreshKeys() = 0;
};

constexpr TGUID IID_IsMem = {
    0x970F8D07, 0x9219, 0x436A, {0x90, 0xED, 0xC2, 0xB0, 0x64, 0x89, 0xAE, 0xEC}};

// Pool of blocks of one size. GetMem zeroes the first Len bytes and raises
// EsSizeTooBig for a Len above the block size. GetMem and FreeMem may come
// from several threads.
class IsMem : public IInterface {
 public:
  virtual Integer GetFreeCount() = 0;
  virtual Integer GetCount() = 0;
  virtual void Init(Integer Size) = 0;  // block size; first of all calls
  virtual void* GetMem(Integer Len) = 0;
  virtual void FreeMem(void* P) = 0;
  virtual void Clear() = 0;  // every block handed out becomes invalid
};

class IsThreadSafeHash : public IInterface {
 public:
  virtual void Init(Integer Size) = 0;  // forwarded without the lock
  virtual void Lock(IsHash** Inner) = 0;
  virtual void Unlock() = 0;
};

class IsThreadSafeMem : public IInterface {
 public:
  virtual void Init(Integer Size) = 0;  // forwarded without the lock
  virtual void Lock(IsMem** Inner) = 0;
  virtual void Unlock() = 0;
};

// ----- Lists ------------------------------------------------------------------------

// Doubly linked list of (key, pointer) items addressed by index. Get, Insert
// and IndexOf remember the node they reach, so walking forward or backward
// one index at a time costs one step; an invalid index is logged as
// "Index out of Range".
class IsLinkList : public IInterface {
 public:
  virtual void Get(Integer Index, TsLinkItem& Item) = 0;  // Item kept when invalid
  virtual Integer GetCount() = 0;
  virtual void Add(Cardinal Key, void* Ptr) = 0;
  virtual void Clear() = 0;
  virtual Boolean Insert(const TsLinkItem& Item, Integer Index) = 0;  // before Index
  virtual Integer Delete(Integer Index) = 0;  // 1 deleted, 0 invalid index
  virtual Integer IndexOf(Cardinal Key) = 0;  // -1 when none
  virtual Integer IndexOfNext(Cardinal Key) = 0;  // after the remembered node
};

// Keyed list: every item is in a hash (lookup by key) and in a list (order).
// Keys may repeat; Remove and Delete take one and the same item out of both.
// GetItem raises EsListGetItem outside 0 ... count - 1.
class IsList3 : public IInterface {
 public:
  virtual Integer GetCount() = 0;
  virtual void* GetItem(Integer Index) = 0;
  virtual void Init(Integer Size) = 0;  // bucket count; first of all calls
  virtual void Add(Cardinal Key, void* Ptr) = 0;
  virtual Boolean Remove(Cardinal Key) = 0;  // the item added last under Key
  virtual Boolean GetValue(Cardinal Key, void*& Ptr) = 0;
  virtual void Clear() = 0;
  virtual Boolean HasKey(Cardinal Key) = 0;
  virtual void Delete(Integer Index) = 0;
};

// Keyed list of copies of blocks of size B, with block files of B-byte
// records (key = a record's first 4 bytes). Add raises EsSizeTooBig for a Len
// above B; GetItem and Delete raise EsListGetItem for an invalid index.
class IsMemList3 : public IInterface {
 public:
  virtual Integer GetCount() = 0;
  virtual void* GetItem(Integer Index) = 0;
  virtual void Init(Integer Size, Integer BlockSize) = 0;  // first of all calls
  virtual void SaveToFile(const char* FileName) = 0;
  virtual void LoadFromFile(const char* FileName) = 0;
  virtual void Add(Cardinal Key, const void* Src, Integer Len) = 0;
  virtual void Remove(Cardinal Key) = 0;
  virtual Boolean GetValue(Cardinal Key, void*& Ptr) = 0;
  virtual void Clear() = 0;
  virtual Boolean HasKey(Cardinal Key) = 0;
  virtual void Delete(Integer Index) = 0;
};

// Set of integers in the order they were added.
class IsIntList3 : public IInterface {
 public:
  virtual Integer GetItem(Integer Index) = 0;  // raises EsListGetItem when invalid
  virtual void Add(Integer Value) = 0;  // nothing when already held
  virtual void Remove(Integer Value) = 0;
  virtual void Delete(Integer Index) = 0;
  virtual Boolean HasKey(Integer Value) = 0;
  virtual Integer GetCount() = 0;
};

constexpr TGUID IID_IsPackList = {
    0x4847D54C, 0x3632, 0x40F8, {0xA3, 0x7D, 0x6A, 0xFC, 0xE8, 0xA2, 0x0C, 0x54}};

// Keyed list of packet records. Add raises EsSizeTooBig for a Size above
// 1,500 bytes; lookups copy the whole 1,520-byte record to Dest.
class IsPackList : public IInterface {
 public:
  virtual Integer GetCount() = 0;
  virtual Boolean GetPack(Integer Index, TsPackListItem* Dest) = 0;
  virtual void Add(Cardinal Tag, Cardinal Key, Cardinal IP, Word Port, const void* Data,
                   Integer Size) = 0;
  virtual void Delete(Integer Index) = 0;
  virtual void Clear() = 0;
  virtual Boolean HasKey(Cardinal Key) = 0;
  virtual Boolean GetPackByKey(Cardinal Key, TsPackListItem* Dest) = 0;
  virtual void Remove(Cardinal Key) = 0;
};

class IsThreadSafeLinkList : public IInterface {
 public:
  virtual void Lock(IsLinkList** Inner) = 0;
  virtual void Unlock() = 0;
};

class IsThreadSafeList3 : public IInterface {
 public:
  virtual void Init(Integer Size) = 0;  // forwarded without the lock
  virtual void Lock(IsList3** Inner) = 0;
  virtual void Unlock() = 0;
};

class IsThreadSafeMemList3 : public IInterface {
 public:
  virtual void Init(Integer Size, Integer BlockSize) = 0;  // forwarded without the lock
  virtual void Lock(IsMemList3** Inner) = 0;
  virtual void Unlock() = 0;
};

class IsThreadSafeIntList3 : public IInterface {
 public:
  virtual void Lock(IsIntList3** Inner) = 0;
  virtual void Unlock() = 0;
};

class IsThreadSafePackList : public IInterface {
 public:
  virtual void Lock(IsPackList** Inner) = 0;
  virtual void Unlock() = 0;
};

// ----- Caches ------------------------------------------------------------------------
//
// Both caches lock every call except GetCount, so one producer and one
// consumer thread may share a cache. Push and Add raise EsSizeTooBig for a
// Size above the MaxSize given to Init.

constexpr TGUID IID_IsPackCache = {
    0x495C4007, 0x5195, 0x4FD5, {0xB1, 0xA6, 0xFC, 0x28, 0xA1, 0x13, 0x14, 0x7D}};

// FIFO of received packets. A popped record belongs to the caller until it
// gives it back with FreePack.
class IsPackCache : public IInterface {
 public:
  virtual Integer GetCount() = 0;
  virtual void Init(Integer MaxSize) = 0;  // first of all calls
  virtual void Push(Cardinal Tag, Cardinal IP, Word Port, const void* Data, Integer Size) = 0;
  virtual Boolean Pop(TsCachePack*& P) = 0;
  virtual void FreePack(TsCachePack* P) = 0;
};

constexpr TGUID IID_IsSendCache = {
    0x6D2A6578, 0xE2DE, 0x4643, {0x9A, 0x3F, 0x9A, 0xC0, 0x05, 0xCA, 0xC2, 0x7C}};

// Ordered packets to send. PeekFirst hands out the first record, which stays
// the cache's and is valid until DeleteFirst. Add with nil Data stores Size
// zero bytes.
class IsSendCache : public IInterface {
 public:
  virtual Integer GetCount() = 0;
  virtual void Init(Integer MaxSize) = 0;  // first of all calls
  virtual void Add(Cardinal Tag, Cardinal IP, Word Port, const void* Data, Integer Size) = 0;
  virtual Boolean PeekFirst(TsCachePack*& P) = 0;
  virtual void DeleteFirst() = 0;
};

// ----- Timers --------------------------------------------------------------------------

constexpr TGUID IID_IsTimer = {
    0xF5720CA3, 0x867D, 0x4FA6, {0xB1, 0xD6, 0x76, 0x77, 0xB4, 0x5D, 0xAF, 0x83}};

class IsTimer;

// Timer handler: code and the object it runs on (passed first), then the
// timer as sender.
struct TsTimerNotify {
  void (*Code)(void* Self, IsTimer* Sender) = nullptr;
  void* Self = nullptr;
};

// A periodic timer. What its handler raises is logged and dropped.
// - from __Get_sTimer_class: a window timer on the creating (GUI) thread's
//   loop, enabled at creation; "SetTimer Error EOutOfResources" when the loop
//   refuses it;
// - from __Get_Thread_Timer_class: a timer fired by the library's polling
//   thread, disabled at creation; interval 0 or below fires at every poll
//   (about every millisecond). Releasing it waits for a handler running on
//   the polling thread, unless the handler itself releases it.
class IsTimer : public IInterface {
 public:
  virtual void SetEnabled(Boolean Value) = 0;
  virtual Boolean GetEnabled() = 0;
  virtual void SetInterval(Integer Value) = 0;  // milliseconds; 1000 at creation
  virtual Integer GetInterval() = 0;
  virtual void SetOnTimer(TsTimerNotify Handler) = 0;
};

// ----- String helper -----------------------------------------------------------------

constexpr TGUID IID_IsStrFunc = {
    0xC2E813A6, 0xF610, 0x44C4, {0xA0, 0x96, 0xAB, 0xFB, 0x40, 0x18, 0x95, 0x14}};

// Stateless string helpers. Results go to R; where a method says so R keeps
// its value.
class IsStrFunc : public IInterface {
 public:
  // u32 little-endian length of S, then S as a zlib stream at level 9. R
  // kept when S is empty.
  virtual void CompressStr(const AnsiString& S, AnsiString& R) = 0;
  // The inverse; R kept when S is empty. Raises EsZlibError when S does not
  // inflate to exactly the length in its first 4 bytes.
  virtual void DeCompressStr(const AnsiString& S, AnsiString& R) = 0;
  // Text before the first Sub; empty when Sub does not occur.
  virtual void CopyStrLeft(const AnsiString& Text, const AnsiString& Sub, AnsiString& R) = 0;
  // Text after the first Sub; Text itself when Sub does not occur.
  virtual void DelStrLeft(const AnsiString& Text, const AnsiString& Sub, AnsiString& R) = 0;
  // The text between the first Left and the next Right after it.
  virtual void CopyStrbetween(const AnsiString& Text, const AnsiString& Left,
                              const AnsiString& Right, AnsiString& R) = 0;
  virtual void Base64Encode(const AnsiString& S, AnsiString& R) = 0;
  // Empty R for text that is not Base64.
  virtual void Base64Decode(const AnsiString& S, AnsiString& R) = 0;
  // Rolling-XOR cipher with a 16-bit key; the output has the input's length
  // and may hold zero bytes.
  virtual void Decrypt(const AnsiString& Text, Word Key, AnsiString& R) = 0;
  virtual void Encrypt(const AnsiString& Text, Word Key, AnsiString& R) = 0;
  // Item Index (from 0) of Text split at Delim: consecutive delimiters give
  // empty items, a delimiter at the end adds none; empty R past the last
  // item. Raises EsListIndexError for a negative Index.
  virtual void GetSplitItem(const AnsiString& Text, char Delim, Integer Index,
                            AnsiString& R) = 0;
};
