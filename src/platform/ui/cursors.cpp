// The numbered cursors of the program: pictures read from .cur files, kept
// for the process under the numbers the program gives them. GUI thread only.
#include <map>
#include <string>
#include <vector>

#include "icofile.h"
#include "log.h"
#include "window.h"

namespace plat {
namespace {

std::map<int, CursorPicture>& Cursors() {
  static std::map<int, CursorPicture> cursors;
  return cursors;
}

}  // namespace

int CursorNumber(Cursor c) {
  const int v = static_cast<int>(c);
  return v > kNumberedCursorBase && v <= kNumberedCursorBase + kMaxCursorNumber ? v - kNumberedCursorBase : 0;
}

bool LoadCursorFile(int n, const std::string& path, std::string* error) {
  std::string why;
  CursorPicture pic;
  if (n < 1 || n > kMaxCursorNumber) {
    why = "cursor number " + std::to_string(n) + " out of range";
  } else {
    std::vector<Byte> data;
    if (!ReadFileBytes(path, data)) {
      why = "the file cannot be read";
    } else if (DecodeResult r = DecodeCur(data, pic.Picture, pic.HotX, pic.HotY); !r) {
      why = r.Error;
    }
  }
  if (!why.empty()) {
    LogLine("cursor " + std::to_string(n) + " from " + path + ": " + why);
    if (error) *error = why;
    return false;
  }
  Cursors()[n] = std::move(pic);
  return true;
}

const CursorPicture* FindCursorPicture(int n) {
  const auto it = Cursors().find(n);
  return it == Cursors().end() ? nullptr : &it->second;
}

}  // namespace plat
