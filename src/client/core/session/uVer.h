// The edition object: where the skin and its layouts live.
#pragma once

#include <string>

class TVerBase {
 public:
  // AppPath: the program folder with a trailing separator.
  explicit TVerBase(const std::string& AppPath);
  virtual ~TVerBase() = default;

  std::string SkinPath;     // program folder + "skin\"
  std::string SkinXmlPath;  // program folder + "skin\Xml\"
};

class TVerRimsol : public TVerBase {
 public:
  explicit TVerRimsol(const std::string& AppPath) : TVerBase(AppPath) {}
};
