// The program's folder, kept once for every unit that builds file names.
#pragma once

#include <memory>

#include "types.h"

class TsFunction {
 public:
  TsFunction();
  // The folder of the program file, with a trailing separator.
  const Utf8String& GetAppPath() const { return app_path_; }

 private:
  Utf8String app_path_;
};

// The one instance, made on first use and kept to the program's end.
TsFunction& sFunction();
