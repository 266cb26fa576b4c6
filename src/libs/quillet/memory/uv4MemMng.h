// Size-class block allocator of the class library.
//
// Blocks come in 16 classes from 4 bytes to 50 MiB and are carved back to
// back (8-byte aligned) from arenas of at least 1 MiB. Every block handed out
// is recorded with its class; a freed block waits in its class's FIFO for the
// next request of that class. Memory goes back to the heap only by Clear or
// destruction, which release whole arenas. Every call takes the manager's
// lock, so one manager serves any number of threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "uQuillet_Intf.h"
#include "uv4FixedMem.h"
#include "uv4Lock.h"

// Index of the blocks handed out: block address -> class, open addressing.
// The owner's lock guards it; the hash of an address and a grown slot array
// can be made before the lock is taken, so that the locked part is only the
// probe itself.
class Tv4BlockIndex {
 public:
  using Slot = std::uint64_t;

  Tv4BlockIndex();
  ~Tv4BlockIndex();
  Tv4BlockIndex(const Tv4BlockIndex&) = delete;
  Tv4BlockIndex& operator=(const Tv4BlockIndex&) = delete;

  static std::uint64_t Hash(std::uintptr_t a) { return (a >> 3) * 0x9E3779B97F4A7C15ull; }

  void Add(std::uintptr_t Addr, std::uint64_t H, Byte Class);
  // Removes Addr; false when it is not recorded.
  bool Take(std::uintptr_t Addr, std::uint64_t H, Byte& Class);
  bool Find(std::uintptr_t Addr, std::uint64_t H, Byte& Class) const;
  void Clear();
  std::size_t Count() const { return _Count; }

  // True when the next Add would grow the slot array (kept at most half full),
  // GrownSlots the size it grows to; Adopt moves every entry into a
  // zero-filled array of that many slots (made with calloc) and hands back
  // the old array for the owner to free.
  bool AddGrows() const { return (_Count + 1) * 2 > _Mask + 1; }
  std::size_t GrownSlots() const { return (_Mask + 1) * 2; }
  Slot* Adopt(Slot* Fresh, std::size_t Slots);

  // Highest address a slot can hold.
  static constexpr std::uintptr_t MaxAddr = (std::uintptr_t{1} << 56) - 1;

 private:
  // One word per slot: the block address with its class in the top byte
  // (user-space addresses stay below 2^56); 0 marks an empty slot.
  static constexpr unsigned ClassShift = 56;
  static constexpr std::uint64_t AddrMask = (std::uint64_t{1} << ClassShift) - 1;
  std::size_t Home(std::uint64_t H) const { return static_cast<std::size_t>(H >> _Shift); }

  Slot* _Slots = nullptr;
  std::size_t _Mask = 0;
  unsigned _Shift = 0;
  std::size_t _Count = 0;
};

class Tv4MemMng : public TIntfImpl<Iv4MemMng> {
 public:
  static constexpr int ClassCount = 16;
  static constexpr Integer MaxSize = 52428800;
  static constexpr Cardinal ClassSizes[ClassCount] = {
      4,      12,     30,      100,     500,     1024,    3072,     10240,
      30720,  51200,  512000,  1048576, 5242880, 10485760, 20971520, 52428800};
  static constexpr std::size_t MinArena = 1048576;

  Tv4MemMng();
  ~Tv4MemMng() override;

  void Clear() override;
  void* GetMem2(Integer Size) override;
  Integer FreeMem2(void* P) override;
  void* ReallocMem(void* P, Integer OldSize, Integer NewSize) override;
  Boolean CheckRange(void* P, Integer Size) override;

  // Class index for a request of n bytes (1 <= n <= MaxSize).
  static int ClassOf(Integer n);
  // Distance between consecutive blocks of a class inside an arena.
  static std::size_t Stride(int Class) { return (ClassSizes[Class] + 7) & ~std::size_t{7}; }

  // Introspection for diagnostics and tests.
  Integer ArenaCount();
  Integer FreeCount(int Class);
  Integer BlockCount();

  // The process-wide manager of the library (made on first use). A program
  // keeps it to the end; the shared library's unload step frees it.
  static Tv4MemMng& Global();
  // The shared library's load and unload steps. FreeGlobal only once no
  // object of the library is left.
  static void CreateGlobal() { Global(); }
  static void FreeGlobal();

 private:
  // Arena record kept in _MemList.
  struct Arena {
    std::uintptr_t Base;
    std::uintptr_t Size;
    std::uintptr_t End;
    std::uintptr_t Next;
  };
  struct Spare;
  static void* NewArena(std::size_t Size);
  void AddArena(void* Base, std::size_t Size);
  void ClearLocked();

  Tv4FixedMemList _MemList;
  Tv4BlockIndex _AllocList;
  Tv4FixedQueue _FreeA[ClassCount];
  Tv4SpinLock _CS;
  Arena* _Current = nullptr;  // last record of _MemList
};

// Where a collection takes its memory: the global manager or the heap. The
// choice is fixed once the owner has allocated anything.
class Tv4MemSource {
 public:
  explicit Tv4MemSource(bool UseMemMng) : _UseMemMng(UseMemMng) {}

  bool UseMemMng() const { return _UseMemMng; }
  // Ignored once memory has been taken from the current source.
  void SetUseMemMng(bool Value) {
    if (!_Used) _UseMemMng = Value;
  }
  bool Used() const { return _Used; }

  // Copies and other caller-sized blocks: nullptr when Size is outside
  // 1..Tv4MemMng::MaxSize.
  void* TryGet(Integer Size);
  // Internal arrays and nodes: std::bad_alloc when none can be had.
  void* Get(std::size_t Size);
  void* Realloc(void* P, std::size_t OldSize, std::size_t NewSize);
  void Free(void* P);

 private:
  bool _UseMemMng;
  bool _Used = false;
};

extern "C" __attribute__((visibility("default"))) void __Get_MemMng_Class(
    Iv4MemMng** out);
