// Array lists of the class library: (key, pointer) items, the auto-keyed
// variant and the lists that own copies of memory blocks.
#pragma once

#include <cstddef>

#include "uQuillet_Intf.h"
#include "uv4MemMng.h"

// Array list of (key, pointer) items. Room for 500 items at the first
// insertion; a full list grows to count + count div 4.
class Tv4List : public TIntfImpl<Iv4List> {
 public:
  static constexpr Integer FirstCapacity = 500;

  Tv4List() = default;
  ~Tv4List() override;

  Integer GetCount() override { return static_cast<Integer>(FCount); }
  Cardinal GetKey(Integer Index) override;
  void* GetItem(Integer Index) override;
  Boolean GetUseMemMng() override { return FSource.UseMemMng(); }
  void SetUseMemMng(Boolean Value) override { FSource.SetUseMemMng(Value); }
  void First(_Tv4ListItem& Item) override;
  void Last(_Tv4ListItem& Item) override;
  void Add(Cardinal Key, void* Ptr) override { InsertSized(FCount, Key, Ptr, 0); }
  void Insert(Integer Index, Cardinal Key, void* Ptr) override {
    InsertSized(Index, Key, Ptr, 0);
  }
  Boolean Remove(Cardinal Key) override;
  Boolean HasKey(Cardinal Key) override { return IndexOf(Key) >= 0; }
  Boolean GetValue(Cardinal Key, void*& Ptr) override;
  void Clear() override { FCount = 0; }
  void Delete(Integer Index) override;
  Integer IndexOf(Cardinal Key) override;
  void MoveToLast(Integer Index) override;
  void FreeAllObj() override;

  // For the lists built on this one: items remember the size of the block
  // they point to.
  void InsertSized(Integer Index, Cardinal Key, void* Ptr, Cardinal Size);
  Cardinal GetSize(Integer Index) const;
  bool InRange(Integer Index) const {
    return Index >= 0 && static_cast<Cardinal>(Index) < FCount;
  }
  Integer Capacity() const { return static_cast<Integer>(fMemCount); }
  Tv4MemSource& Source() { return FSource; }

 private:
  struct Item {
    Cardinal id;
    Cardinal Size;
    void* Ptr;
  };
  static_assert(sizeof(Item) == sizeof(_Tv4ListItem));

  Item* FList = nullptr;
  Cardinal FCount = 0;
  Cardinal fMemCount = 0;
  Tv4MemSource FSource{false};
};

// List whose keys count up from 1 on every insertion (never reset).
class Tv4List2 : public TIntfImpl<Iv4List2> {
 public:
  Integer GetCount() override { return _List.GetCount(); }
  void* GetItem(Integer Index) override { return _List.GetItem(Index); }
  void* GetItem2(Integer Index) override { return _List.GetItem(Index); }
  void Add(void* Ptr) override { _List.Add(++_Counter, Ptr); }
  void Insert(Integer Index, void* Ptr) override { _List.Insert(Index, ++_Counter, Ptr); }
  void Clear() override { _List.Clear(); }
  void Delete(Integer Index) override { _List.Delete(Index); }

  Cardinal LastKey() { return _List.GetCount() ? _List.GetKey(_List.GetCount() - 1) : 0; }

 private:
  Tv4List _List;
  Cardinal _Counter = 0;
};

// List of (key, owned copy) items; block files in list order.
class Tv4MemList : public TIntfImpl<Iv4MemList> {
 public:
  ~Tv4MemList() override { Clear(); }

  Cardinal GetKey(Integer Index) override { return _List.GetKey(Index); }
  void* GetItem(Integer Index) override { return _List.GetItem(Index); }
  Integer GetCount() override { return _List.GetCount(); }
  Boolean GetUseMemMng() override { return _List.GetUseMemMng(); }
  void SetUseMemMng(Boolean Value) override { _List.SetUseMemMng(Value); }
  void Add(Cardinal Key, const void* Src, Integer Size) override {
    Insert(_List.GetCount(), Key, Src, Size);
  }
  void Insert(Integer Index, Cardinal Key, const void* Src, Integer Size) override;
  Boolean Remove(Cardinal Key) override;
  Boolean HasKey(Cardinal Key) override { return _List.HasKey(Key); }
  Boolean GetValue(Cardinal Key, void*& Ptr) override { return _List.GetValue(Key, Ptr); }
  void Clear() override;
  void Delete(Integer Index) override;
  Integer IndexOf(Cardinal Key) override { return _List.IndexOf(Key); }
  void MoveToLast(Integer Index) override { _List.MoveToLast(Index); }
  Boolean SaveToFile(const char* FileName, Integer BlockSize) override;
  Boolean LoadFromFile(const char* FileName, Integer BlockSize) override;

  // Size of the copy at Index (0 out of range).
  Cardinal GetSize(Integer Index) const { return _List.GetSize(Index); }

 private:
  Tv4List _List;
};

// Memory list whose keys count up from 1 (loaded records keep their own).
class Tv4MemList2 : public TIntfImpl<Iv4MemList2> {
 public:
  void* GetItem(Integer Index) override { return _List.GetItem(Index); }
  Integer GetCount() override { return _List.GetCount(); }
  void Add(const void* Src, Integer Size) override { _List.Add(++_Counter, Src, Size); }
  void Clear() override { _List.Clear(); }
  void Delete(Integer Index) override { _List.Delete(Index); }
  Boolean SaveToFile(const char* FileName, Integer BlockSize) override {
    return _List.SaveToFile(FileName, BlockSize);
  }
  Boolean LoadFromFile(const char* FileName, Integer BlockSize) override {
    return _List.LoadFromFile(FileName, BlockSize);
  }

  Cardinal GetKey(Integer Index) { return _List.GetKey(Index); }

 private:
  Tv4MemList _List;
  Cardinal _Counter = 0;
};

extern "C" {
__attribute__((visibility("default"))) void __Get_List_Class(Iv4List** out);
__attribute__((visibility("default"))) void __Get_List2_Class(Iv4List2** out);
__attribute__((visibility("default"))) void __Get_MemList_Class(Iv4MemList** out);
__attribute__((visibility("default"))) void __Get_MemList2_Class(Iv4MemList2** out);
}
