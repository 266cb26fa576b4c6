// Tv4VideoDrvList: the names of the cameras present when it was created, in
// the order TVideoCap's device index counts them.
#pragma once

#include <string>
#include <vector>

#include "intf.h"
#include "uQuillet_Intf.h"

class Tv4VideoDrvList : public TIntfImpl<Iv4VideoDrvList> {
 public:
  Tv4VideoDrvList();

  // The name in code page 936, cut on a character boundary to fit; "" for
  // an index out of range.
  void GetName(Integer Index, Tv4Strings& Dest) override;
  Integer GetCount() override { return static_cast<Integer>(FNames.size()); }

 private:
  std::vector<AnsiString> FNames;
};
