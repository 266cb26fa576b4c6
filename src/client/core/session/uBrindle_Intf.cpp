#include "uBrindle_Intf.h"

#include <filesystem>
#include <vector>

#include "path.h"
#include "uv4Function.h"

namespace {

// The older library's factory stands here once that library exists; its
// scrambler is the same routine as the class library's.
TIntf<IV2Function> NewFunction() { return TIntf<IV2Function>(MakeIntf<TFunction>()); }

// Name of the running program without its folder and extension.
std::string ExeStem() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.stem().string();
}

}  // namespace

TV2Function2::TV2Function2(const std::string& AppPath_, TIntf<IV2Function> Func_)
    : AppPath(AppPath_), Func(Func_ ? std::move(Func_) : NewFunction()) {
  IniFileName = AppPath + ExeStem() + ".ini";
}

AnsiString TV2Function2::StringEncrypt(std::string_view S, Word Key) const {
  // Two digits a byte and the terminator: the buffer follows the input, so
  // a long text is never cut.
  const std::string text(S.substr(0, S.find('\0')));
  std::vector<char> out(2 * text.size() + 1, '\0');
  Func->StringEncrypt(text.c_str(), Key, out.data(), static_cast<Integer>(out.size()));
  return AnsiString(out.data());
}

Integer TV2Function2::Splite(std::u16string_view S, char16_t Delimiter, Tv2StringA50& A) const {
  for (auto& f : A) f.clear();
  std::size_t n = 0;
  UnicodeString field;
  for (char16_t c : S) {
    if (c != Delimiter) {
      field += c;
      continue;
    }
    A[n++] = std::move(field);
    field.clear();
    if (n == A.size()) return static_cast<Integer>(n);
  }
  if (!field.empty()) A[n++] = std::move(field);
  return static_cast<Integer>(n);
}

TV2Function2& v2Function2() {
  static TV2Function2 instance(plat::AppPath());
  return instance;
}
