// The skin resource manager: the process-wide cache of skin pictures, asked
// for by name (a path below the program folder, such as a file under
// "skin\"), each loaded from disk on first request and kept until Init or
// Clear; and the holder of the opened skin archive ("skin\ui\ui.zip"),
// from which the skin manager of the XML layouts reads its layouts.
//
// The bitmaps handed out stay owned by the manager: callers draw from them
// or copy them and never free them. One instance, vgResManager(), made on
// first use. GUI thread only.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "bitmap32.h"
#include "types.h"
#include "uQuillet_Intf.h"
#include "vg_bitmap.h"
#include "vg_classes.h"

// One cached picture, of the kind or kinds it was asked for as.
struct TResItem {
  UnicodeString sName;  // as first requested
  std::unique_ptr<TvgBitmap> b;
  std::unique_ptr<plat::TBitmap32> b32;
};

class TvgResManager : public TComponent {
  VG_CLASS(TvgResManager)
 public:
  // Largest layout entry the archive hands out, in bytes.
  static constexpr std::size_t kMaxZipEntry = 614400;

  explicit TvgResManager(TComponent* AOwner = nullptr);
  ~TvgResManager() override;

  // Stored only.
  const UnicodeString& SkinPath() const { return _SkinPath; }
  void SetSkinPath(const UnicodeString& v) { _SkinPath = v; }

  // Frees every cached picture.
  void Clear();
  // Empties the cache; pictures load again on request. The folder is not read.
  void Init(const UnicodeString& ASkinPath);

  // The picture program folder + sResName, loaded on its first request and
  // cached under the name (letter case of A to Z aside). False, b null,
  // when no such file exists: the disk is asked on every request, also for
  // a cached name, except by a copy of objects (vgCopyingObjects), which
  // asks for the names its source found a moment ago. A name cached as the
  // other kind gets this kind decoded into the same entry. A picture that
  // does not decode is an empty bitmap.
  bool Get(const UnicodeString& sResName, TvgBitmap*& b);
  bool Get32(const UnicodeString& sResName, plat::TBitmap32*& b);
  // Get with the bitmap thrown away (so it loads too).
  bool Has(const UnicodeString& sResName);
  // Loads sFileName (a full path) as a scene bitmap and caches it as
  // sResName; a missing file shows "未找到资源文件:" and the path.
  void Add(const UnicodeString& sResName, const UnicodeString& sFileName);
  // The same as a 32-bit picture decoded as PNG; one that does not decode
  // shows "Load png Error:" and the path and is cached empty.
  void Add32(const UnicodeString& sResName, const UnicodeString& sFileName);

  // Opens the archive program folder + sFileName when the file exists;
  // otherwise logs and leaves the archive closed.
  void InitZipSkin(const UnicodeString& sFileName);
  // The bytes of an entry (its name inside the archive; letter case and
  // the kind of slash aside) into fs, replacing its content. False, fs
  // untouched, when fs is null, the name is longer than 254 bytes, no
  // archive is open, the entry is missing or holds more than kMaxZipEntry
  // bytes, or its data disagrees with its size or check sum (logged).
  bool GetZipFile(const UnicodeString& sFileName, std::vector<Byte>* fs);

  // The cached pictures, in the order they were loaded.
  const std::vector<std::unique_ptr<TResItem>>& Items() const { return _List; }

 private:
  TResItem* Find(const UnicodeString& sResName);
  TResItem& Append(const UnicodeString& sResName);
  // The full path of a name, "" when no such file exists.
  UnicodeString ExistingFile(const UnicodeString& sResName) const;

  std::vector<std::unique_ptr<TResItem>> _List;
  std::unordered_map<std::u16string, TResItem*> _ByName;  // key: A-Z folded
  // Paths (as written) found missing at their last request, at most
  // kMissingKept.
  static constexpr std::size_t kMissingKept = 4096;
  mutable std::unordered_set<std::string> _Missing;
  UnicodeString _SkinPath;
  TIntf<Iv4UnZip2> _Zip;
};

// The program's resource manager, made on first use with the cache
// initialised for the program folder + "skin\".
TvgResManager& vgResManager();
