// The own lottery wins window: the server's list of the user's winning
// tickets (65), one line per win. Made once by the table, hidden on close
// (THornSideForm). GUI thread only.
#pragma once

#include <memory>

#include "uBettingSkinMng.h"
#include "uBullProto.h"
#include "uSideForm.h"

class TfrmCLuckForm : public THornSideForm {
 public:
  static constexpr int kWidth = 651, kHeight = 338;

  // Throws ESkinError when the skin cannot be used.
  explicit TfrmCLuckForm(plat::Form& Owner);
  ~TfrmCLuckForm() override;

  // Empties the list and adds a line for each win of the answer.
  void AddHis(const TCLuckHisAns& A);

  TBettingHisSkinMng& Skin() { return *_SKinMng; }

 private:
  std::unique_ptr<TBettingHisSkinMng> _SKinMng;
};
