// The colour-bar texts of the room menu. The list has no source file, so it
// stays empty and every text is empty.
#pragma once

#include <vector>

#include "types.h"

struct TColroBarItem {
  Integer Index = 0;
  UnicodeString Name;
  UnicodeString Text;
};

class TColorBarMng {
 public:
  TColorBarMng() = default;
  Integer Count() const { return static_cast<Integer>(FItems.size()); }
  const std::vector<TColroBarItem>& Items() const { return FItems; }
  // The text of item Index; empty when Index is outside the list.
  UnicodeString GetText(Integer Index) const;

 private:
  std::vector<TColroBarItem> FItems;
};
