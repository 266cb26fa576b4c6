/*
 * Copies each caller's data into a fixed-size pool block and files the block's address in a
 * TsList3. The inner list knows only pointers, so this class gives a block back to the pool
 * whenever an item leaves. Init creates both parts and sets the block size; saving and loading
 * pass whole blocks through the block file helpers.
 */
#include "usMemList3.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "log.h"
#include "uv4AnsiPath.h"
#include "uv4BlockFile.h"

namespace pollex {

void TsMemList3::Init(Integer Size, Integer BlockSize) {
  // The old blocks go back before their pool does.
  FList = nullptr;
  // A negative size becomes 0, after which Add accepts only a Len of 0.
  FBlockSize = std::max<Integer>(BlockSize, 0);
  FMem = std::make_unique<TQnMemMng>(static_cast<Cardinal>(FBlockSize));
  FList = MakeIntf<TsList3>();
  FList->Init(Size);
}

void* TsMemList3::GetItem(Integer Index) {
  if (!FList) throw EsListGetItem(0, Index);
  return FList->GetItem(Index);
}

void TsMemList3::Add(Cardinal Key, const void* Src, Integer Len) {
  if (!FList) return;
  if (Len < 0 || Len > FBlockSize) throw EsSizeTooBig();
  // The full block size is taken even for a shorter Len, because saving and loading handle whole
  // blocks.
  void* block = FMem->GetMem(FBlockSize);
  if (Src && Len > 0) std::memcpy(block, Src, static_cast<std::size_t>(Len));
  try {
    FList->Add(Key, block);
  } catch (...) {
    // No list item refers to the block yet, so it would stay taken until the pool is cleared.
    FMem->FreeMem(block);
    throw;
  }
}

void TsMemList3::Remove(Cardinal Key) {
  void* block;
  if (FList && FList->Take(Key, block)) FMem->FreeMem(block);
}

Boolean TsMemList3::GetValue(Cardinal Key, void*& Ptr) { return FList && FList->GetValue(Key, Ptr); }

void TsMemList3::Clear() {
  if (!FList) return;
  // The items go first, so the list never holds pointers to blocks the pool has taken back.
  FList->Clear();
  FMem->Clear();
}

void TsMemList3::Delete(Integer Index) {
  if (!FList) throw EsListGetItem(0, Index);
  // TakeAt raises on a bad index before anything is freed.
  FMem->FreeMem(FList->TakeAt(Index));
}

void TsMemList3::SaveToFile(const char* FileName) {
  if (!FList || !FileName) return;
  Integer i = 0;
  const bool ok = v4SaveBlockFile(quillet::AnsiPathToNative(FileName), FBlockSize,
                                  [&](const void*& Data, Cardinal& Len) {
                                    // Returning false ends the records.
                                    if (i >= FList->GetCount()) return false;
                                    Data = FList->GetItem(i++);
                                    Len = static_cast<Cardinal>(FBlockSize);
                                    return true;
                                  });
  if (!ok) plat::LogLine(std::string("TsMemList3.SaveToFile Error File:") + FileName);
}

void TsMemList3::LoadFromFile(const char* FileName) {
  if (!FList || !FileName) return;
  // Loaded records join the items already present; nothing is cleared first.
  v4LoadBlockFile(quillet::AnsiPathToNative(FileName), FBlockSize,
                  [&](Cardinal Key, const Byte* Rec) { Add(Key, Rec, FBlockSize); });
}

}  // namespace pollex
