// FIFO queues of the class library: of 32-bit values (Tv4Queue) and of
// copies of memory blocks (Tv4MemQueue).
#pragma once

#include <cstring>

#include "uQuillet_Intf.h"
#include "uv4MemMng.h"

// The FIFO both queues share. Arrays come from the owner's memory source;
// the first push makes room for 1,024 entries, a push that reaches the end
// grows the array by 1,024 entries (rounded up to whole 4,096-byte pages),
// and once at least 2,048 entries have been taken from the front and the
// taken part outweighs the live part, the live entries move to the start.
template <class T>
class Tv4Fifo {
 public:
  static constexpr Cardinal Step = 1024;
  static constexpr Cardinal CompactAt = 2048;

  explicit Tv4Fifo(bool UseMemMng) : Src(UseMemMng) {}
  ~Tv4Fifo() { Src.Free(_Buff); }
  Tv4Fifo(const Tv4Fifo&) = delete;
  Tv4Fifo& operator=(const Tv4Fifo&) = delete;

  void Push(const T& v) {
    if (_Capacity == 0) Grow(Step);
    _Buff[_PushIndex++] = v;
    if (_PushIndex == _Capacity) Grow(_Capacity + Step);
    ++_Count;
  }
  bool Pop(T& v) {
    if (_PopIndex == _PushIndex) return false;
    v = _Buff[_PopIndex++];
    --_Count;
    if (_PopIndex >= CompactAt && _PopIndex >= _Count) {
      std::memmove(static_cast<void*>(_Buff), _Buff + _PopIndex, std::size_t{_Count} * sizeof(T));
      _PushIndex -= _PopIndex;
      _PopIndex = 0;
    }
    return true;
  }
  void Reset() { _Count = _PushIndex = _PopIndex = 0; }

  Integer Count() const { return static_cast<Integer>(_Count); }
  Integer Capacity() const { return static_cast<Integer>(_Capacity); }
  Integer PopIndex() const { return static_cast<Integer>(_PopIndex); }

  Tv4MemSource Src;

 private:
  void Grow(Cardinal Entries) {
    std::size_t bytes = std::size_t{Entries} * sizeof(T);
    bytes = (bytes + 4095) & ~std::size_t{4095};
    const std::size_t old = std::size_t{_Capacity} * sizeof(T);
    _Buff = static_cast<T*>(Src.Realloc(_Buff, old, bytes));
    _Capacity = static_cast<Cardinal>(bytes / sizeof(T));
  }

  T* _Buff = nullptr;
  Cardinal _Capacity = 0;
  Cardinal _PushIndex = 0;
  Cardinal _PopIndex = 0;
  Cardinal _Count = 0;
};

class Tv4Queue : public TIntfImpl<Iv4Queue> {
 public:
  Tv4Queue() : _Fifo(true) {}

  Integer GetCount() override { return _Fifo.Count(); }
  Boolean GetUseMemMng() override { return _Fifo.Src.UseMemMng(); }
  void SetUseMemMng(Boolean Value) override { _Fifo.Src.SetUseMemMng(Value); }
  void Push(Cardinal Value) override { _Fifo.Push(Value); }
  Cardinal Pop() override {
    Cardinal v = 0;
    return _Fifo.Pop(v) ? v : 0;
  }
  void Clear() override { _Fifo.Reset(); }

  Integer Capacity() const { return _Fifo.Capacity(); }
  Integer PopIndex() const { return _Fifo.PopIndex(); }

 private:
  Tv4Fifo<Cardinal> _Fifo;
};

class Tv4MemQueue : public TIntfImpl<Iv4MemQueue> {
 public:
  Tv4MemQueue() : _Fifo(true) {}
  ~Tv4MemQueue() override { Clear(); }

  Integer GetCount() override { return _Fifo.Count(); }
  Boolean GetUseMemMng() override { return _Fifo.Src.UseMemMng(); }
  void SetUseMemMng(Boolean Value) override { _Fifo.Src.SetUseMemMng(Value); }
  void Push(const void* Src, Integer Len) override;
  Boolean Pop(void* Dest, Integer Capacity) override;
  void Clear() override;

 private:
  struct Node {
    void* Copy;
    Cardinal Len;
  };
  Tv4Fifo<Node> _Fifo;
};

extern "C" {
__attribute__((visibility("default"))) void __Get_Queue_Class(Iv4Queue** out);
__attribute__((visibility("default"))) void __Get_MemQueue_Class(Iv4MemQueue** out);
}
