#include "uBrindle_Intf.h"

#include <filesystem>
#include <vector>

#include "log.h"
#include "path.h"
#include "uv4Function.h"

namespace {

// The first class library's function object, when the older library is not
// there; its scrambler is the same routine.
TIntf<IV2Function> FallbackFunction() { return TIntf<IV2Function>(MakeIntf<TFunction>()); }

// Opens the older library from the program folder and takes its function
// object; nothing (logged) when either fails.
std::shared_ptr<plat::SharedLibrary> OpenLibrary(const std::string& folder, TIntf<IV2Function>& func) {
  auto lib = std::make_shared<plat::SharedLibrary>();
  const std::string file = folder + TV2Function2::kLibraryFile;
  if (!lib->Open(file)) {
    plat::LogLine("TV2Function2 Load Error " + lib->Error());
    return nullptr;
  }
  auto factory = lib->Function<void (*)(IV2Function**)>("__Get_Function_Class");
  if (factory) factory(func.put());
  if (!func) {
    plat::LogLine("TV2Function2 Load Error no function object in " + file);
    return nullptr;
  }
  return lib;
}

// Name of the running program without its folder and extension.
std::string ExeStem() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.stem().string();
}

}  // namespace

TV2Function2::TV2Function2(const std::string& AppPath_, TIntf<IV2Function> Func_)
    : AppPath(AppPath_), Func(std::move(Func_)) {
  IniFileName = AppPath + ExeStem() + ".ini";
  if (!Func) FLib = OpenLibrary(AppPath, Func);
  if (!Func) Func = FallbackFunction();
}

TV2Function2::TUnZipFactory TV2Function2::UnZipFactory() const {
  return FLib ? FLib->Function<TUnZipFactory>("__Get_UnZip_Class") : nullptr;
}

TV2Function2::THttpDownloadFactory TV2Function2::HttpDownloadFactory() const {
  return FLib ? FLib->Function<THttpDownloadFactory>("__Get_Http_DownLoad_Class") : nullptr;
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
