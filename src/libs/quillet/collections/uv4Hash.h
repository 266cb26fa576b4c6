// Hashes of 32-bit keys: to the caller's pointers (Tv4Hash) and to owned
// copies of memory blocks (Tv4MemHash).
//
// Entries sit in 300 buckets (key mod 300), newest first within a bucket;
// that is the order of every snapshot and of the block files. A separate
// open-addressing index finds a key's entry in one probe however long the
// bucket chains grow.
//
// A memory hash on the heap whose first copy is small keeps every copy of
// that size inside its node (the nodes' slabs are then that much wider):
// one allocation per 128 entries instead of one per entry, and a lookup
// lands on the copy with the node. Copies of other sizes, and every copy of
// a hash on the library's memory manager, are blocks of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "uQuillet_Intf.h"
#include "uv4MemMng.h"

class Tv4HashCore {
 public:
  static constexpr Cardinal BucketCount = 300;

  // Nodes are numbered from 1 (0: none) and linked by number, so a node
  // takes 24 bytes and an index slot one word.
  struct Node {
    Cardinal Prev;
    Cardinal Next;
    Cardinal Key;
    Cardinal Size;  // length of an owned copy (memory hash only)
    void* Value;
  };
  static_assert(sizeof(Node) == 24 || sizeof(void*) != 8);

  explicit Tv4HashCore(bool UseMemMng) : Src(UseMemMng) {}
  ~Tv4HashCore();
  Tv4HashCore(const Tv4HashCore&) = delete;
  Tv4HashCore& operator=(const Tv4HashCore&) = delete;

  Node* Find(Cardinal Key) const {
    if (!_Index) return nullptr;
    for (std::size_t j = Home(Key);; j = (j + 1) & _Mask) {
      const Slot s = _Index[j];
      if (!s) return nullptr;
      if (static_cast<Cardinal>(s) == Key) return At(static_cast<Cardinal>(s >> 32));
    }
  }
  // Key must be absent; the new entry goes to the head of its bucket.
  Node* Insert(Cardinal Key, void* Value, Cardinal Size);
  void Erase(Node* N);
  void Clear();
  Integer Count() const { return static_cast<Integer>(_Count); }

  // Visits entries in bucket order, newest first; F returns false to stop.
  template <class F>
  void ForEach(F&& f) const {
    if (!_Buckets) return;
    for (Cardinal b = 0; b < BucketCount; ++b)
      for (Cardinal id = _Buckets[b]; id;) {
        Node* n = At(id);
        id = n->Next;
        if (!f(n)) return;
      }
  }

  // Room for copies of Size bytes inside every node; only before the first
  // node exists, and only for sizes up to kMaxInline.
  static constexpr Cardinal kMaxInline = 256;
  void SetInline(Cardinal Size);
  bool HasNodes() const { return !_Slabs.empty(); }
  // Whether the nodes have room for a copy of Size bytes.
  bool HasInline(Cardinal Size) const { return _Inline && Size == _Inline; }
  // The copy room of N, or nullptr when the nodes have none for Size bytes.
  void* InlineFor(Node* N, Cardinal Size) const {
    return HasInline(Size) ? reinterpret_cast<Byte*>(N) + sizeof(Node) : nullptr;
  }

  Integer GetKeyA(_pKeyA& Items);
  void FreeKeyA(_pKeyA Items) { Src.Free(Items); }
  Integer GetKeyA2k(_TKeyA2k& Buf) const;

  Tv4MemSource Src;

 private:
  // Slot: node number in the high half, key in the low half; 0 is empty.
  using Slot = std::uint64_t;
  static constexpr unsigned SlabBits = 7;  // 128 nodes: 3,072 bytes, one size class
  static constexpr Cardinal SlabNodes = 1u << SlabBits;

  Node* At(Cardinal Id) const {
    return reinterpret_cast<Node*>(reinterpret_cast<Byte*>(_Slabs[(Id - 1) >> SlabBits]) +
                                   ((Id - 1) & (SlabNodes - 1)) * _Stride);
  }
  std::size_t Home(Cardinal k) const {
    return static_cast<std::size_t>((k * 0x9E3779B97F4A7C15ull) >> _Shift);
  }
  void Prepare();
  void GrowIndex();
  Cardinal NewNode();

  Cardinal* _Buckets = nullptr;
  Slot* _Index = nullptr;
  std::size_t _Mask = 0;
  unsigned _Shift = 0;
  Cardinal _Count = 0;
  Cardinal _FreeNodes = 0;
  std::size_t _Stride = sizeof(Node);  // bytes per node in a slab
  Cardinal _Inline = 0;                // copy size kept in the nodes (0: none)
  std::vector<Node*> _Slabs;
};

class Tv4Hash : public TIntfImpl<Iv4Hash> {
 public:
  Tv4Hash() : _Core(true) {}

  Integer GetCount() override { return _Core.Count(); }
  Boolean GetUseMemMng() override { return _Core.Src.UseMemMng(); }
  void SetUseMemMng(Boolean Value) override { _Core.Src.SetUseMemMng(Value); }
  void Add(Cardinal Key, void* Value) override;
  Boolean Remove(Cardinal Key) override;
  Boolean GetValue(Cardinal Key, void*& Value) override;
  void Clear() override { _Core.Clear(); }
  Boolean HasKey(Cardinal Key) override { return _Core.Find(Key) != nullptr; }
  void FreeAllObj() override;
  Integer GetKeyA(_pKeyA& Items) override { return _Core.GetKeyA(Items); }
  void FreeKeyA(_pKeyA Items) override { _Core.FreeKeyA(Items); }
  Integer GetKeyA2k(_TKeyA2k& Buf) override { return _Core.GetKeyA2k(Buf); }

 private:
  Tv4HashCore _Core;
};

class Tv4MemHash : public TIntfImpl<Iv4MemHash> {
 public:
  Tv4MemHash() : _Core(true) {}
  ~Tv4MemHash() override { Clear(); }

  Integer GetCount() override { return _Core.Count(); }
  Boolean GetUseMemMng() override { return _Core.Src.UseMemMng(); }
  void SetUseMemMng(Boolean Value) override { _Core.Src.SetUseMemMng(Value); }
  Boolean SaveToFile(const char16_t* FileName, Integer BlockSize) override;
  Boolean LoadFromFile(const char16_t* FileName, Integer BlockSize) override;
  void Add(Cardinal Key, const void* Src, Integer Size) override;
  Boolean Remove(Cardinal Key) override;
  Boolean GetValue(Cardinal Key, void*& Ptr) override;
  void Clear() override;
  Boolean HasKey(Cardinal Key) override { return _Core.Find(Key) != nullptr; }
  Integer GetKeyA(_pKeyA& Items) override { return _Core.GetKeyA(Items); }
  void FreeKeyA(_pKeyA Items) override { _Core.FreeKeyA(Items); }
  Integer GetKeyA2k(_TKeyA2k& Buf) override { return _Core.GetKeyA2k(Buf); }

 private:
  // Gives back N's copy unless it sits inside the node.
  void FreeCopy(Tv4HashCore::Node* N);

  Tv4HashCore _Core;
  std::size_t _Outside = 0;  // copies in blocks of their own
};

extern "C" {
__attribute__((visibility("default"))) void __Get_Hash_Class(Iv4Hash** out);
__attribute__((visibility("default"))) void __Get_MemHash_Class(Iv4MemHash** out);
}
