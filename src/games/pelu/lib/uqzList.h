// Lists whose arrays and copies come from the block pool: TsList of
// (key, pointer) pairs, TsMemList of owned copies, and TsPackList, the
// first-in first-out list of received messages that the network thread
// fills and the GUI timer empties (through TThreadSafesPackList). Each
// packet is one pool block: the TPackItem header with the data behind it.
#pragma once

#include <cstdint>

#include "types.h"
#include "uQuillet_Intf.h"  // TPackItem: header, then the data inline
#include "uqzObject.h"

class TsList : public TqzLogObjct {
 public:
  static constexpr Integer kInitialCapacity = 500;

  TsList();
  ~TsList() override;

  // Appends; a full array grows to count + count div 4. False (entry left
  // out) when no block can be had.
  bool Add(Integer Key, void* P);
  // nullptr and "GetItems Error Idx:%d" outside 0 .. Count - 1.
  void* GetItems(Integer Index) const;
  Integer GetKey(Integer Index) const;  // 0 outside the range
  // Removes one entry, moving the rest down; "Delete Error Idx:%d" outside
  // the range (nothing removed).
  bool Delete(Integer Index);
  void Clear() { count_ = 0; }
  Integer Count() const { return count_; }
  Integer Capacity() const { return capacity_; }

 private:
  struct TPair {
    Integer Key;
    void* P;
  };
  TPair* items_ = nullptr;
  Integer count_ = 0;
  Integer capacity_ = 0;
};

class TsMemList : public TqzLogObjct {
 public:
  ~TsMemList() override;
  void SetName(const AnsiString& Name) override;

  // Appends an owned copy of Len bytes; "TsMemList.Add Error" when no block.
  bool Add(Integer Key, const void* Data, Integer Len);
  void* GetItems(Integer Index) const { return list_.GetItems(Index); }
  bool Delete(Integer Index);
  void Clear();
  Integer Count() const { return list_.Count(); }

 private:
  TsList list_;
};

class TsPackList : public TqzLogObjct {
 public:
  ~TsPackList() override;
  void SetName(const AnsiString& Name) override;

  // Appends a message with an owned copy of its data. False when no block
  // can be had (logged by the list).
  bool Add(Cardinal Tag, Cardinal IP, Word Port, const void* Data, Integer Size);
  // Copies the oldest message, header and data, into the caller's record
  // of Capacity bytes (header included), leaving it in the list; False when
  // the list is empty. Data that does not fit is not copied: Item's Size is
  // then 0 and a line is logged.
  bool GetFirst(TPackItem* Item, Integer Capacity);
  void DeleteFirst();
  void Clear();
  Integer Count() const { return list_.Count(); }

 private:
  TsList list_;  // owned blocks: header and data
};
