// The chat editor with its program folder in a folder of the test's own.
#pragma once

#include <utility>

#include "vg_richedit.h"

class TestEdit : public TvgVclRichEdit {
 public:
  explicit TestEdit(Utf8String folder) : folder_(std::move(folder)) {}
  Utf8String AppFolder() const override { return folder_; }

 private:
  Utf8String folder_;
};
