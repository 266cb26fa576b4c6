// Lists of UTF-16 lines with an optional object per line, for the scene's
// text controls: the abstract TvgWideStrings (text, comma text, name=value
// lookup, files and streams, object-text storage built on a few primitives)
// and the growable, optionally sorted TvgWideStringList.
//
// Index errors are reported (logged with the offending index) and change
// nothing; a bad index never reaches the items.
#pragma once

#include <functional>
#include <istream>
#include <ostream>
#include <span>
#include <string_view>
#include <vector>

#include "types.h"
#include "vg_classes.h"

enum TDuplicates { dupIgnore, dupAccept, dupError };
VG_DECLARE_ENUM(TDuplicates);

class TvgWideStrings : public TPersistent {
  VG_CLASS(TvgWideStrings)
 public:
  TvgWideStrings() = default;

  // ---- Primitives of a concrete list ----
  virtual int CompareStrings(const UnicodeString& S1, const UnicodeString& S2) const;
  virtual UnicodeString Get(int Index) const = 0;
  virtual int GetCapacity() const { return GetCount(); }
  virtual int GetCount() const = 0;
  virtual TPersistent* GetObject(int Index) const { (void)Index; return nullptr; }
  virtual UnicodeString GetTextStr() const;
  virtual void Put(int Index, const UnicodeString& S);
  virtual void PutObject(int, TPersistent*) {}
  virtual void SetCapacity(int) {}
  virtual void SetTextStr(const UnicodeString& Value);
  virtual void SetUpdateState(bool) {}

  // ---- Operations ----
  virtual int Add(const UnicodeString& S);
  virtual int AddObject(const UnicodeString& S, TPersistent* AObject);
  virtual void AddStrings(const std::vector<UnicodeString>& Lines);
  virtual void AddStrings(const TvgWideStrings& Strings);
  virtual void Exchange(int Index1, int Index2);
  virtual int IndexOf(const UnicodeString& S) const;
  virtual int IndexOfName(const UnicodeString& Name) const;
  virtual int IndexOfValue(const UnicodeString& Value) const;
  virtual void Insert(int Index, const UnicodeString& S) = 0;
  virtual void LoadFromFile(const Utf8String& FileName);
  virtual void LoadFromStream(std::istream& Stream);
  virtual void Move(int CurIndex, int NewIndex);
  virtual void SaveToFile(const Utf8String& FileName) const;
  virtual void SaveToAnsiFile(const Utf8String& FileName) const;
  virtual void SaveToStream(std::ostream& Stream) const;
  virtual void Sort() {}
  virtual void Delete(int Index) = 0;
  virtual void Clear() = 0;

  void InsertObject(int Index, const UnicodeString& S, TPersistent* AObject);
  void BeginUpdate();
  void EndUpdate();
  void Assign(const TPersistent* Source) override;
  bool Equals(const TvgWideStrings& Strings) const;
  // Reads text bytes: FF FE is UTF-16 little-endian, FE FF big-endian,
  // anything else 8-bit text in code page 936.
  void LoadFromBytes(std::span<const Byte> bytes);

  int Count() const { return GetCount(); }
  int Capacity() const { return GetCapacity(); }
  UnicodeString Strings(int Index) const { return Get(Index); }
  TPersistent* Objects(int Index) const { return GetObject(Index); }
  UnicodeString Text() const { return GetTextStr(); }
  void SetText(const UnicodeString& Value) { SetTextStr(Value); }
  UnicodeString CommaText() const;
  void SetCommaText(const UnicodeString& Value);
  UnicodeString Names(int Index) const;
  UnicodeString Values(const UnicodeString& Name) const;
  bool CaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool Value);
  bool Sorted() const { return FSorted; }
  virtual void SetSorted(bool Value);

  void DefineProperties(TvgDefinedProps& props) override;

 protected:
  void Error(const char* Msg, int Index) const;
  int UpdateCount() const { return FUpdateCount; }

  int FUpdateCount = 0;
  bool FCaseSensitive = false;
  bool FSorted = false;
};

class TvgWideStringList : public TvgWideStrings {
  VG_CLASS(TvgWideStringList)
 public:
  TvgWideStringList() = default;
  ~TvgWideStringList() override = default;

  UnicodeString Get(int Index) const override;
  int GetCapacity() const override { return FCapacity; }
  int GetCount() const override { return static_cast<int>(FList.size()); }
  TPersistent* GetObject(int Index) const override;
  void Put(int Index, const UnicodeString& S) override;
  void PutObject(int Index, TPersistent* AObject) override;
  void SetCapacity(int NewCapacity) override;
  void SetUpdateState(bool Updating) override;

  int Add(const UnicodeString& S) override;
  void Clear() override;
  void Delete(int Index) override;
  void Exchange(int Index1, int Index2) override;
  virtual bool Find(const UnicodeString& S, int& Index) const;
  virtual bool FindByObject(TPersistent* S, int& Index) const;
  int IndexOf(const UnicodeString& S) const override;
  void Insert(int Index, const UnicodeString& S) override;
  void Sort() override;

  TDuplicates Duplicates() const { return FDuplicates; }
  void SetDuplicates(TDuplicates v) { FDuplicates = v; }
  bool SortByObject() const { return FSortByObject; }
  void SetSortByObject(bool v) { FSortByObject = v; }

  std::function<void(TPersistent*)> OnChange;
  std::function<void(TPersistent*)> OnChanging;

 protected:
  virtual void Changed();
  virtual void Changing();

 private:
  struct TItem {
    UnicodeString FString;
    TPersistent* FObject = nullptr;  // not owned
  };
  void Grow();
  void InsertItem(int Index, const UnicodeString& S);
  bool ValidIndex(int Index) const { return Index >= 0 && Index < GetCount(); }

  std::vector<TItem> FList;
  int FCapacity = 0;
  TDuplicates FDuplicates = dupIgnore;
  bool FSortByObject = false;
};

// Skips characters of Blanks from the 1-based position Pos, collects up to a
// character of Stop or Blanks, skips Blanks again; Pos ends after them.
UnicodeString vgWideToken(int& Pos, const UnicodeString& S, const UnicodeString& Blanks,
                          const UnicodeString& Stop = {});

// Case folding of UTF-16 text that does not depend on the locale.
char16_t vgWideFoldCase(char16_t c);
int vgWideCompareText(const UnicodeString& a, const UnicodeString& b);
