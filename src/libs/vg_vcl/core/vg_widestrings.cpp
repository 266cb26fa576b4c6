/*
 * Keeps ordered lists of UTF-16 strings with an optional object pointer beside each, and converts
 * them to and from line text, comma text and byte streams. TvgWideStrings builds its operations on
 * primitives such as Get, Insert, Delete and Clear; TvgWideStringList supplies these over a vector
 * and adds sorting, binary search and change notices. Case sensitivity enters through
 * CompareStrings, on which both Sort and Find rely, so the stored order and the search agree.
 * Loading runs from bytes to text to single Add calls, between BeginUpdate and EndUpdate so that
 * listeners hear of it once at the end. A bad index is logged, not thrown.
 */
#include "vg_widestrings.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>

#include "log.h"
#include "text.h"

VG_DEFINE_ENUM(TDuplicates, "dupIgnore", "dupAccept", "dupError")

// ---- Case folding ---------------------------------------------------------------

char16_t vgWideFoldCase(char16_t c) {
  if (c >= u'A' && c <= u'Z') return c + 32;
  if (c < 0xC0) return c;
  // 0xD7 is the multiplication sign, which sits among the capitals but has no small form.
  if (c <= 0xDE && c != 0xD7) return c + 32;                 // Latin-1 capitals
  // The excluded codes do not follow the neighbour pairing: 0x178, for example, would turn into
  // 0x179, which is another capital. They fall through and come back unchanged.
  if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x138 && c != 0x149 && c != 0x178) {
    // Latin Extended-A pairs capital/small as even/odd (or odd/even in two ranges).
    const bool oddCapitals = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    // In these two ranges the odd code is the capital: 0x139 becomes 0x13A, while 0x13A stays.
    // Elsewhere in the block the even code is, so 0x100 becomes 0x101.
    if (oddCapitals) return (c & 1) ? c + 1 : c;
    return (c & 1) ? c : c + 1;
  }
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 32;  // Greek
  if (c >= 0x410 && c <= 0x42F) return c + 32;                 // Cyrillic
  // This row lies 80 codes below its small letters, not 32: 0x401 becomes 0x451.
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  if (c >= 0xFF21 && c <= 0xFF3A) return c + 32;               // full-width Latin
  return c;
}

// Compares folded code units by number, not by the rules of a language. When one string is the
// start of the other, the shorter comes first.
int vgWideCompareText(const UnicodeString& a, const UnicodeString& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t x = vgWideFoldCase(a[i]), y = vgWideFoldCase(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

namespace {
int CompareOrdinal(const UnicodeString& a, const UnicodeString& b) {
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}
bool IsLineBreak(char16_t c) {
  // Vertical tab, form feed and the Unicode line and paragraph separators count as breaks too, so
  // a string that contains one is split when text from GetTextStr goes back through SetTextStr.
  return c == u'\r' || c == u'\n' || c == 0x0B || c == 0x0C || c == 0x2028 || c == 0x2029;
}
}  // namespace

// ---- TvgWideStrings ------------------------------------------------------------------

VG_CLASS_BEGIN(TvgWideStrings, TPersistent)
VG_CLASS_END

void TvgWideStrings::Error(const char* Msg, int Index) const {
  // Only writes a log line; control returns to the caller, which must leave by itself before it
  // uses the bad index.
  plat::LogLine(std::string(Msg) + " (" + std::to_string(Index) + ")");
}

int TvgWideStrings::CompareStrings(const UnicodeString& S1, const UnicodeString& S2) const {
  return FCaseSensitive ? CompareOrdinal(S1, S2) : vgWideCompareText(S1, S2);
}

void TvgWideStrings::BeginUpdate() {
  if (FUpdateCount++ == 0) SetUpdateState(true);
}

void TvgWideStrings::EndUpdate() {
  // An unmatched call is ignored, which keeps the count from going negative.
  if (FUpdateCount == 0) return;
  // The count reaches zero before the call, because Changed in TvgWideStringList stays silent
  // while it is above zero.
  if (--FUpdateCount == 0) SetUpdateState(false);
}

namespace {
// Brackets a block of changes in BeginUpdate/EndUpdate, also when it throws.
class UpdateScope {
 public:
  explicit UpdateScope(TvgWideStrings& s) : s_(s) { s_.BeginUpdate(); }
  ~UpdateScope() { s_.EndUpdate(); }
  // A copy would call EndUpdate a second time and close an outer update block too early.
  UpdateScope(const UpdateScope&) = delete;
  UpdateScope& operator=(const UpdateScope&) = delete;

 private:
  TvgWideStrings& s_;
};
}  // namespace

int TvgWideStrings::Add(const UnicodeString& S) {
  const int i = GetCount();
  Insert(i, S);
  return i;
}

// Uses the index that Add returns, since a sorted list picks the place itself. If Add skipped a
// duplicate, that index is the existing entry and AObject replaces its object.
int TvgWideStrings::AddObject(const UnicodeString& S, TPersistent* AObject) {
  const int i = Add(S);
  PutObject(i, AObject);
  return i;
}

void TvgWideStrings::InsertObject(int Index, const UnicodeString& S, TPersistent* AObject) {
  Insert(Index, S);
  PutObject(Index, AObject);
}

void TvgWideStrings::AddStrings(const std::vector<UnicodeString>& Lines) {
  UpdateScope u(*this);
  for (const auto& l : Lines) Add(l);
}

void TvgWideStrings::AddStrings(const TvgWideStrings& Strings) {
  UpdateScope u(*this);
  // Copy first: Strings may be this very list.
  std::vector<std::pair<UnicodeString, TPersistent*>> lines;
  for (int i = 0; i < Strings.GetCount(); ++i) lines.emplace_back(Strings.Get(i), Strings.GetObject(i));
  for (auto& [s, o] : lines) AddObject(s, o);
}

// Takes over strings and objects only; the sorting and case settings of this list stay as they
// are. Other source types go to the inherited method.
void TvgWideStrings::Assign(const TPersistent* Source) {
  if (auto* src = dynamic_cast<const TvgWideStrings*>(Source)) {
    // Without this test, Clear would empty the source before it is read.
    if (src == this) return;
    UpdateScope u(*this);
    Clear();
    AddStrings(*src);
    return;
  }
  TPersistent::Assign(Source);
}

// Compares exact code units whatever the case setting, and ignores the attached objects.
bool TvgWideStrings::Equals(const TvgWideStrings& Strings) const {
  if (GetCount() != Strings.GetCount()) return false;
  for (int i = 0; i < GetCount(); ++i)
    if (Get(i) != Strings.Get(i)) return false;
  return true;
}

void TvgWideStrings::Exchange(int Index1, int Index2) {
  if (Index1 < 0 || Index1 >= GetCount()) return Error("List index error", Index1);
  if (Index2 < 0 || Index2 >= GetCount()) return Error("List index error", Index2);
  UpdateScope u(*this);
  // Both parts of the first entry are saved here because the next two calls overwrite it.
  const UnicodeString s = Get(Index1);
  TPersistent* o = GetObject(Index1);
  Put(Index1, Get(Index2));
  PutObject(Index1, GetObject(Index2));
  Put(Index2, s);
  PutObject(Index2, o);
}

// NewIndex is the position after the removal: moving index 0 to 2 in A, B, C, D first leaves B, C,
// D and then gives B, C, A, D.
void TvgWideStrings::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  if (CurIndex < 0 || CurIndex >= GetCount()) return Error("List index error", CurIndex);
  if (NewIndex < 0 || NewIndex >= GetCount()) return Error("List index error", NewIndex);
  UpdateScope u(*this);
  const UnicodeString s = Get(CurIndex);
  TPersistent* o = GetObject(CurIndex);
  Delete(CurIndex);
  InsertObject(NewIndex, s, o);
}

void TvgWideStrings::Put(int Index, const UnicodeString& S) {
  if (Index < 0 || Index >= GetCount()) return Error("List index error", Index);
  // The object must be read before Delete drops the entry, so that the new string keeps it.
  TPersistent* o = GetObject(Index);
  Delete(Index);
  InsertObject(Index, S, o);
}

int TvgWideStrings::IndexOf(const UnicodeString& S) const {
  for (int i = 0; i < GetCount(); ++i)
    if (CompareStrings(Get(i), S) == 0) return i;
  return -1;
}

int TvgWideStrings::IndexOfName(const UnicodeString& Name) const {
  for (int i = 0; i < GetCount(); ++i) {
    const UnicodeString s = Get(i);
    const std::size_t eq = s.find(u'=');
    // Only the part before the first equals sign is the name, so "a=b=c" is found under "a". Lines
    // without the sign are skipped, even if the whole line equals Name.
    if (eq != UnicodeString::npos && CompareStrings(s.substr(0, eq), Name) == 0) return i;
  }
  return -1;
}

int TvgWideStrings::IndexOfValue(const UnicodeString& Value) const {
  for (int i = 0; i < GetCount(); ++i) {
    const UnicodeString s = Get(i);
    const std::size_t eq = s.find(u'=');
    // Values are matched exactly; unlike names, they do not follow the case setting.
    if (eq != UnicodeString::npos && s.substr(eq + 1) == Value) return i;
  }
  return -1;
}

UnicodeString TvgWideStrings::Names(int Index) const {
  const UnicodeString s = Get(Index);
  const std::size_t eq = s.find(u'=');
  return eq == UnicodeString::npos ? UnicodeString() : s.substr(0, eq);
}

UnicodeString TvgWideStrings::Values(const UnicodeString& Name) const {
  const int i = IndexOfName(Name);
  if (i < 0) return {};
  const UnicodeString s = Get(i);
  // The search cannot fail here, since IndexOfName returns only lines that contain an equals sign.
  return s.substr(s.find(u'=') + 1);
}

UnicodeString TvgWideStrings::GetTextStr() const {
  UnicodeString r;
  for (int i = 0; i < GetCount(); ++i) {
    r += Get(i);
    // The last line gets a break as well, so a final empty string is not lost when SetTextStr
    // reads the text back.
    r += u"\r\n";
  }
  return r;
}

// A break ends a line rather than separating two, so "a\r\nb\r\n" gives two strings, while
// "a\r\n\r\nb" gives three with an empty one in the middle.
void TvgWideStrings::SetTextStr(const UnicodeString& Value) {
  UpdateScope u(*this);
  Clear();
  std::size_t i = 0;
  while (i < Value.size()) {
    const std::size_t b = i;
    while (i < Value.size() && !IsLineBreak(Value[i])) ++i;
    Add(Value.substr(b, i - b));
    if (i < Value.size()) {
      // CR followed by LF is one break; without this step each such pair would add an extra empty
      // string.
      if (Value[i] == u'\r' && i + 1 < Value.size() && Value[i + 1] == u'\n') ++i;
      ++i;
    }
  }
}

UnicodeString TvgWideStrings::CommaText() const {
  const int n = GetCount();
  if (n == 1 && Get(0).empty()) return {};
  UnicodeString r;
  for (int i = 0; i < n; ++i) {
    if (i) r += u',';
    const UnicodeString s = Get(i);
    // Quotes go around what SetCommaText would otherwise split or drop: empty strings, blanks,
    // control characters, commas and quotes. Inner quotes are doubled, so x"y is written as
    // "x""y".
    const bool quote = s.empty() || std::any_of(s.begin(), s.end(), [](char16_t c) {
                         return c <= u' ' || c == u',' || c == u'"';
                       });
    if (!quote) {
      r += s;
      continue;
    }
    r += u'"';
    for (char16_t c : s) {
      if (c == u'"') r += u'"';
      r += c;
    }
    r += u'"';
  }
  return r;
}

// Blanks separate items just as commas do: "a b,c" gives three strings. Two commas in a row give
// an empty item between them, but a comma at the very end adds none.
void TvgWideStrings::SetCommaText(const UnicodeString& Value) {
  UpdateScope u(*this);
  Clear();
  std::size_t i = 0;
  const std::size_t n = Value.size();
  auto skipBlanks = [&] {
    while (i < n && Value[i] <= u' ') ++i;
  };
  skipBlanks();
  while (i < n) {
    UnicodeString item;
    if (Value[i] == u'"') {
      ++i;  // always past the opening quote
      while (i < n) {
        if (Value[i] == u'"') {
          // A doubled quote stands for one quote inside the item; a single one closes it. If no
          // closing quote comes, the item runs to the end of the text.
          if (i + 1 < n && Value[i + 1] == u'"') {
            item += u'"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        item += Value[i++];
      }
    } else {
      while (i < n && Value[i] > u' ' && Value[i] != u',') item += Value[i++];
    }
    Add(item);
    skipBlanks();
    // At most one comma is consumed per item. An unquoted item can be empty only when it stands at
    // a comma, so every pass moves forward and the loop ends.
    if (i < n && Value[i] == u',') {
      ++i;
      skipBlanks();
    }
  }
}

void TvgWideStrings::SetCaseSensitive(bool Value) {
  if (Value == FCaseSensitive) return;
  FCaseSensitive = Value;
  if (FSorted) {
    FSorted = false;  // re-sort under the new comparison
    SetSorted(true);
  }
}

void TvgWideStrings::SetSorted(bool Value) {
  if (FSorted == Value) return;
  // Sort must run before the flag is set, because TvgWideStringList::Sort returns at once on a
  // list already marked as sorted. Switching sorting off leaves the current order in place.
  if (Value) Sort();
  FSorted = Value;
}

void TvgWideStrings::LoadFromBytes(std::span<const Byte> bytes) {
  UpdateScope u(*this);
  UnicodeString text;
  // The first two bytes choose the decoding: FF FE means low byte first, FE FF high byte first,
  // and anything else makes the whole input ANSI text.
  if (bytes.size() >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF))) {
    const bool bigEndian = bytes[0] == 0xFE;
    text.reserve((bytes.size() - 2) / 2);
    // A single byte left over at the end is ignored. With the FF FE mark, the bytes 41 00 give
    // 0x0041.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
      const unsigned a = bytes[i], b = bytes[i + 1];
      text += static_cast<char16_t>(bigEndian ? (a << 8) | b : a | (b << 8));
    }
  } else {
    text = plat::FromAnsi(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
  SetTextStr(text);
}

void TvgWideStrings::LoadFromStream(std::istream& Stream) {
  // The extra parentheses keep this from being parsed as a function declaration.
  std::string data((std::istreambuf_iterator<char>(Stream)), std::istreambuf_iterator<char>());
  LoadFromBytes(std::span<const Byte>(reinterpret_cast<const Byte*>(data.data()), data.size()));
}

void TvgWideStrings::LoadFromFile(const Utf8String& FileName) {
  // Binary mode matters because newline translation would damage two-byte characters.
  std::ifstream in(FileName, std::ios::binary);
  if (!in) return;  // a file that cannot be opened leaves the list as it was
  try {
    LoadFromStream(in);
  } catch (const std::exception& e) {
    plat::LogLine(std::string("vg: cannot read ") + FileName + ": " + e.what());
  }
}

void TvgWideStrings::SaveToStream(std::ostream& Stream) const {
  const UnicodeString text = GetTextStr();
  // This mark and the low-byte-first order below are what LoadFromBytes recognises, so saved text
  // loads back as UTF-16.
  std::string bytes = "\xFF\xFE";
  bytes.reserve(2 + text.size() * 2);
  for (char16_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  Stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void TvgWideStrings::SaveToFile(const Utf8String& FileName) const {
  std::ofstream out(FileName, std::ios::binary | std::ios::trunc);
  if (!out) {
    plat::LogLine("vg: cannot create " + FileName);
    return;
  }
  SaveToStream(out);
}

void TvgWideStrings::SaveToAnsiFile(const Utf8String& FileName) const {
  std::ofstream out(FileName, std::ios::binary | std::ios::trunc);
  if (!out) {
    plat::LogLine("vg: cannot create " + FileName);
    return;
  }
  // No mark is written, so on loading the bytes take the ANSI path.
  const AnsiString text = plat::ToAnsi(GetTextStr());
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

void TvgWideStrings::DefineProperties(TvgDefinedProps& props) {
  props.push_back({"strings",
                   [this](const TvgValue& v) {
                     // The whole value is checked before Clear, so a value of the wrong kind
                     // leaves the list untouched. The lambdas hold this and must not be called
                     // after the list is gone.
                     if (v.Kind != TvgValue::vList) return false;
                     for (const auto& e : v.List)
                       if (e.Kind != TvgValue::vString) return false;
                     UpdateScope u(*this);
                     Clear();
                     for (const auto& e : v.List) Add(e.Str);
                     return true;
                   },
                   [this] {
                     TvgValue v;
                     v.Kind = TvgValue::vList;
                     for (int i = 0; i < GetCount(); ++i) v.List.push_back(TvgValue::OfString(Get(i)));
                     return v;
                   },
                   GetCount() > 0});
}

// ---- TvgWideStringList --------------------------------------------------------------------

VG_CLASS_BEGIN(TvgWideStringList, TvgWideStrings)
  P::Prop("Duplicates", &Self::Duplicates, &Self::SetDuplicates).Default(dupIgnore),
  P::Prop("SortByObject", &Self::SortByObject, &Self::SetSortByObject).Default(false),
VG_CLASS_END

void TvgWideStringList::Changed() {
  // Silent during an update block; EndUpdate then calls in with the count at zero, so a batch
  // gives one OnChange.
  if (FUpdateCount == 0 && OnChange) OnChange(this);
}

void TvgWideStringList::Changing() {
  if (FUpdateCount == 0 && OnChanging) OnChanging(this);
}

void TvgWideStringList::SetUpdateState(bool Updating) {
  if (Updating) Changing();
  else Changed();
}

UnicodeString TvgWideStringList::Get(int Index) const {
  if (!ValidIndex(Index)) {
    Error("List index error", Index);
    return {};
  }
  return FList[static_cast<std::size_t>(Index)].FString;
}

TPersistent* TvgWideStringList::GetObject(int Index) const {
  if (!ValidIndex(Index)) {
    Error("List index error", Index);
    return nullptr;
  }
  return FList[static_cast<std::size_t>(Index)].FObject;
}

void TvgWideStringList::Put(int Index, const UnicodeString& S) {
  // Replacing a string in place could break the order that the binary search in Find needs.
  if (FSorted) return Error("Sorted list error", Index);
  if (!ValidIndex(Index)) return Error("List index error", Index);
  Changing();
  FList[static_cast<std::size_t>(Index)].FString = S;
  Changed();
}

void TvgWideStringList::PutObject(int Index, TPersistent* AObject) {
  if (!ValidIndex(Index)) return Error("List index error", Index);
  Changing();
  FList[static_cast<std::size_t>(Index)].FObject = AObject;
  Changed();
}

// Small steps first, then a quarter: starting from 0 the capacity goes 4, 8, 12, 28, 44, 60, 76,
// 95.
void TvgWideStringList::Grow() {
  int delta = 4;
  if (FCapacity > 64) delta = FCapacity / 4;
  else if (FCapacity > 8) delta = 16;
  SetCapacity(FCapacity + delta);
}

void TvgWideStringList::SetCapacity(int NewCapacity) {
  if (NewCapacity < GetCount()) return Error("List capacity error", NewCapacity);
  // FCapacity is the list's own figure, which InsertItem compares with the count; it must not fall
  // below that count.
  FCapacity = NewCapacity;
  FList.reserve(static_cast<std::size_t>(NewCapacity));
}

// Does not check Index; callers must pass 0 up to the count, where the count itself means
// appending.
void TvgWideStringList::InsertItem(int Index, const UnicodeString& S) {
  Changing();
  if (GetCount() == FCapacity) Grow();
  FList.insert(FList.begin() + Index, TItem{S, nullptr});
  Changed();
}

int TvgWideStringList::Add(const UnicodeString& S) {
  int i = GetCount();
  if (FSorted && !FSortByObject) {
    // Find sets i in either case: to the equal entry, or to the place where S keeps the order.
    if (Find(S, i)) {
      if (FDuplicates == dupIgnore) return i;
      // The error report raises nothing, so the string goes in regardless.
      if (FDuplicates == dupError) Error("Doublicate string", i);
    }
  }
  InsertItem(i, S);
  return i;
}

void TvgWideStringList::Insert(int Index, const UnicodeString& S) {
  // The caller may not choose a position in a sorted list; strings enter it through Add.
  if (FSorted) return Error("Sorted list error", Index);
  if (Index < 0 || Index > GetCount()) return Error("List index error", Index);
  InsertItem(Index, S);
}

void TvgWideStringList::Delete(int Index) {
  if (!ValidIndex(Index)) return Error("List index error", Index);
  Changing();
  FList.erase(FList.begin() + Index);
  Changed();
}

void TvgWideStringList::Clear() {
  // An already empty list sends no change notices.
  if (FList.empty()) return;
  Changing();
  FList.clear();
  FList.shrink_to_fit();
  // Reset together with the released storage, so that Grow starts again from small steps.
  FCapacity = 0;
  Changed();
}

void TvgWideStringList::Exchange(int Index1, int Index2) {
  if (!ValidIndex(Index1)) return Error("List index error", Index1);
  if (!ValidIndex(Index2)) return Error("List index error", Index2);
  Changing();
  // Swaps whole entries, so string and object stay together and one pair of notices is enough.
  std::swap(FList[static_cast<std::size_t>(Index1)], FList[static_cast<std::size_t>(Index2)]);
  Changed();
}

// Binary search that needs the list ordered by CompareStrings. Index is set even when nothing is
// found: looking for b in a, c gives false and 1, the insertion place.
bool TvgWideStringList::Find(const UnicodeString& S, int& Index) const {
  bool found = false;
  int l = 0, h = GetCount() - 1;
  while (l <= h) {
    const int i = l + (h - l) / 2;
    const int c = CompareStrings(FList[static_cast<std::size_t>(i)].FString, S);
    if (c < 0) {
      l = i + 1;
    } else {
      h = i - 1;
      if (c == 0) {
        found = true;
        // Ends the loop on the first hit, since h is already i - 1. With dupAccept the search goes
        // on to the left and stops at the first of the equal strings: in b, b, b it yields 0.
        if (FDuplicates != dupAccept) l = i;
      }
    }
  }
  Index = l;
  return found;
}

namespace {
// Objects sort by descending address.
int CompareObjects(TPersistent* a, TPersistent* b) {
  if (a == b) return 0;
  // std::greater gives a consistent order even for pointers to unrelated objects, which the plain
  // operator does not promise.
  return std::greater<TPersistent*>()(a, b) ? -1 : 1;
}
}  // namespace

// Same search as Find, but over the object order, so it needs a list sorted by CompareObjects.
bool TvgWideStringList::FindByObject(TPersistent* S, int& Index) const {
  bool found = false;
  int l = 0, h = GetCount() - 1;
  while (l <= h) {
    const int i = l + (h - l) / 2;
    const int c = CompareObjects(FList[static_cast<std::size_t>(i)].FObject, S);
    if (c < 0) {
      l = i + 1;
    } else {
      h = i - 1;
      if (c == 0) {
        found = true;
        if (FDuplicates != dupAccept) l = i;
      }
    }
  }
  Index = l;
  return found;
}

int TvgWideStringList::IndexOf(const UnicodeString& S) const {
  // Order by object says nothing about the strings, so that case needs the linear search too.
  if (!FSorted || FSortByObject) return TvgWideStrings::IndexOf(S);
  int i = -1;
  return Find(S, i) ? i : -1;
}

void TvgWideStringList::Sort() {
  // Does not set FSorted itself: after a direct call on an unsorted list, later Add calls still
  // append at the end.
  if (FSorted || GetCount() < 2) return;
  Changing();
  // Both sorts are stable, so entries that compare equal keep their relative order.
  if (FSortByObject)
    std::stable_sort(FList.begin(), FList.end(),
                     [](const TItem& a, const TItem& b) { return CompareObjects(a.FObject, b.FObject) < 0; });
  else
    // The list's own comparison, so that Find agrees with the order.
    std::stable_sort(FList.begin(), FList.end(),
                     [this](const TItem& a, const TItem& b) { return CompareStrings(a.FString, b.FString) < 0; });
  Changed();
}

// ---- Tokens ------------------------------------------------------------------------------------

UnicodeString vgWideToken(int& Pos, const UnicodeString& S, const UnicodeString& Blanks, const UnicodeString& Stop) {
  // Pos counts from 1 and is advanced for the next call; values below 1 start at the first
  // character.
  if (Pos < 1) Pos = 1;
  const int n = static_cast<int>(S.size());
  auto in = [](const UnicodeString& set, char16_t c) { return set.find(c) != UnicodeString::npos; };
  while (Pos <= n && in(Blanks, S[static_cast<std::size_t>(Pos - 1)])) ++Pos;
  UnicodeString r;
  while (Pos <= n) {
    const char16_t c = S[static_cast<std::size_t>(Pos - 1)];
    // A Stop character ends the token but is not consumed. With blank " " and stop ",", the text
    // "ab , c" gives "ab" and leaves Pos at 4, on the comma; the caller must step over it, or the
    // next call returns an empty token at the same place.
    if (in(Blanks, c) || in(Stop, c)) break;
    r += c;
    ++Pos;
  }
  while (Pos <= n && in(Blanks, S[static_cast<std::size_t>(Pos - 1)])) ++Pos;
  return r;
}
