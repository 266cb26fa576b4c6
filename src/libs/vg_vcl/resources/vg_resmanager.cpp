#include "vg_resmanager.h"

#include <sys/stat.h>

#include <algorithm>

#include "gfx.h"
#include "path.h"
#include "text.h"
#include "uv4PrimExports.h"
#include "vg_objstream.h"
#include "vg_function.h"

VG_CLASS_BEGIN(TvgResManager, TComponent)
  P::Prop("SkinPath", &Self::SkinPath, &Self::SetSkinPath),
VG_CLASS_END

namespace {

// Names match without regard to the letter case of A to Z only.
std::u16string NameKey(const UnicodeString& s) {
  std::u16string k = s;
  for (char16_t& c : k)
    if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
  return k;
}

// One look at the disk (a window's pictures ask for hundreds of names, so no
// path object is built for each).
bool IsFile(const Utf8String& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

TvgResManager::TvgResManager(TComponent* AOwner) : TComponent(AOwner) {
  Iv4UnZip2* zip = nullptr;
  __Get_UnZip2_Class(&zip);
  _Zip = TIntf<Iv4UnZip2>::Adopt(zip);
}

TvgResManager::~TvgResManager() { Clear(); }

void TvgResManager::Clear() {
  _ByName.clear();
  _List.clear();
  _Missing.clear();
}

void TvgResManager::Init(const UnicodeString&) { Clear(); }

TResItem* TvgResManager::Find(const UnicodeString& sResName) {
  const auto it = _ByName.find(NameKey(sResName));
  return it == _ByName.end() ? nullptr : it->second;
}

TResItem& TvgResManager::Append(const UnicodeString& sResName) {
  if (TResItem* item = Find(sResName)) return *item;
  auto item = std::make_unique<TResItem>();
  item->sName = sResName;
  TResItem& ref = *item;
  _ByName.emplace(NameKey(sResName), &ref);
  _List.push_back(std::move(item));
  return ref;
}

UnicodeString TvgResManager::ExistingFile(const UnicodeString& sResName) const {
  const UnicodeString full = v4Func.AppPath + sResName;
  // Most names are written as the file is: one look at the path as it
  // stands settles those; the others are matched without regard to case.
  if (full.empty() || full.front() != u'/') return IsFile(plat::ResolvePath(full)) ? full : UnicodeString();
  Utf8String exact = plat::ToUtf8(full);
  std::replace(exact.begin(), exact.end(), '\\', '/');
  // A name missing at its last request is looked for through its folder's
  // listing alone (one look at the folder, which changes when a file comes
  // into it); the others are looked at as written first.
  const bool wasMissing = _Missing.count(exact) != 0;
  if (!wasMissing && IsFile(exact)) return full;
  bool found = false;
  const Utf8String real = plat::ResolvePathNotAsWritten(exact, &found);
  if (!found) {
    if (!wasMissing) {
      if (_Missing.size() >= kMissingKept) _Missing.clear();
      _Missing.insert(exact);
    }
    return {};
  }
  if (wasMissing) _Missing.erase(exact);
  // A name found in no other spelling is the one just looked at.
  if (real == exact && !wasMissing) return {};
  return IsFile(real) ? full : UnicodeString();
}

void TvgResManager::Add(const UnicodeString& sResName, const UnicodeString& sFileName) {
  const Utf8String path = plat::ResolvePath(sFileName);
  if (!IsFile(path)) {
    vgFunction().ShowMessage(u"未找到资源文件:" + sFileName);
    return;
  }
  auto b = std::make_unique<TvgBitmap>();
  // a picture that does not decode stays an empty bitmap
  b->LoadFromFile(plat::Utf8ToAnsi(path));
  Append(sResName).b = std::move(b);
}

void TvgResManager::Add32(const UnicodeString& sResName, const UnicodeString& sFileName) {
  const Utf8String path = plat::ResolvePath(sFileName);
  if (!IsFile(path)) {
    vgFunction().ShowMessage(u"未找到资源文件:" + sFileName);
    return;
  }
  auto b = std::make_unique<plat::TBitmap32>();
  std::vector<Byte> data;
  plat::Bitmap32 pic;
  if (plat::ReadFileBytes(path, data) && plat::DecodePng(data, pic)) {
    static_cast<plat::Bitmap32&>(*b) = std::move(pic);
    b->ResetClipRect();
  } else {
    vgFunction().ShowMessage(u"Load png Error:" + sFileName);
  }
  Append(sResName).b32 = std::move(b);
}

bool TvgResManager::Get(const UnicodeString& sResName, TvgBitmap*& b) {
  b = nullptr;
  if (vgCopyingObjects())
    if (TResItem* item = Find(sResName); item && item->b) {
      b = item->b.get();
      return true;
    }
  const UnicodeString full = ExistingFile(sResName);
  if (full.empty()) return false;
  TResItem* item = Find(sResName);
  if (!item || !item->b) {
    Add(sResName, full);
    item = Find(sResName);
  }
  if (!item || !item->b) return false;
  b = item->b.get();
  return true;
}

bool TvgResManager::Get32(const UnicodeString& sResName, plat::TBitmap32*& b) {
  b = nullptr;
  if (vgCopyingObjects())
    if (TResItem* item = Find(sResName); item && item->b32) {
      b = item->b32.get();
      return true;
    }
  const UnicodeString full = ExistingFile(sResName);
  if (full.empty()) return false;
  TResItem* item = Find(sResName);
  if (!item || !item->b32) {
    Add32(sResName, full);
    item = Find(sResName);
  }
  if (!item || !item->b32) return false;
  b = item->b32.get();
  return true;
}

bool TvgResManager::Has(const UnicodeString& sResName) {
  TvgBitmap* b;
  return Get(sResName, b);
}

void TvgResManager::InitZipSkin(const UnicodeString& sFileName) {
  const UnicodeString full = v4Func.AppPath + sFileName;
  if (!IsFile(plat::ResolvePath(full))) {
    v4Func.Log(u"TvgResManager.InitZipSkin: no skin archive " + full);
    return;
  }
  if (_Zip) _Zip->Open(plat::ToAnsi(full).c_str());
}

bool TvgResManager::GetZipFile(const UnicodeString& sFileName, std::vector<Byte>* fs) {
  if (!fs || !_Zip) return false;
  Tv4Strings name = {};
  if (!v4Func.StrPCopyv4Strings(name, sFileName) || name[0] == '\0') return false;  // too long to name an entry
  const Integer index = _Zip->IndexOf(name);
  if (index < 0) return false;
  const Int64 size = _Zip->GetSize(index);
  if (size <= 0 || size > Int64(kMaxZipEntry)) return false;
  // The reader writes at most the entry's size from the directory, and
  // only data whose size and check sum agree with it counts.
  std::vector<Byte> data(static_cast<std::size_t>(size));
  void* buf = data.data();
  const Integer got = _Zip->ExtractByName(buf, Integer(kMaxZipEntry + 1), name);
  if (got != size) {
    v4Func.Log(u"TvgResManager.GetZipFile: entry " + sFileName + u" could not be read");
    return false;
  }
  *fs = std::move(data);
  return true;
}

TvgResManager& vgResManager() {
  static TvgResManager* instance = [] {
    static TvgResManager manager;
    manager.Init(v4Func.AppPath + u"skin\\");
    return &manager;
  }();
  return *instance;
}
