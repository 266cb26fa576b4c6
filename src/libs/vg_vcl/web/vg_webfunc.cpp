#include "vg_webfunc.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <unordered_map>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "clock.h"
#include "log.h"
#include "path.h"
#include "text.h"
#include "uChatXml.h"

namespace {

// Where a path after "{APPDIR}" ends: the quote, bracket or blank that closes
// the attribute or the CSS url().
bool EndsRef(char c) {
  return c == '"' || c == '\'' || c == '<' || c == '>' || c == ')' || c == '(' || c == ' ' || c == '\t' ||
         c == '\r' || c == '\n';
}

}  // namespace

namespace {

// Lines name the same pictures again and again (a gift line one picture per
// unit, the gift show and the chat a badge per user): a path looked up is
// taken as found for a second before the disk is asked again. Older entries
// and those of a clock that went back are looked up afresh.
constexpr std::uint64_t kRefKeptMs = 1000;
constexpr std::size_t kRefsKept = 512;

struct TKeptRef {
  Utf8String Url;
  std::uint64_t Tick;
};

std::mutex g_refsLock;
std::unordered_map<std::string, TKeptRef> g_refs;

Utf8String RefUrl(const Utf8String& folder, const std::string& rel) {
  std::string key = folder;
  key += '\0';
  key += rel;
  const std::uint64_t now = plat::GetTickCount64();
  {
    std::lock_guard g(g_refsLock);
    if (auto it = g_refs.find(key); it != g_refs.end() && now >= it->second.Tick && now - it->second.Tick < kRefKeptMs)
      return it->second.Url;
  }
  Utf8String real = rel.empty() ? folder : plat::ResolvePath(folder + rel);
  if (real.compare(0, folder.size(), folder) != 0) real = folder;
  Utf8String url = plat::FileUrlOfPath(real);
  std::lock_guard g(g_refsLock);
  if (g_refs.size() >= kRefsKept) g_refs.clear();
  g_refs[std::move(key)] = {url, now};
  return url;
}

}  // namespace

Utf8String ExpandAppDirRefs(std::string_view text, const Utf8String& folder) {
  static constexpr std::string_view kTag = "{appdir}";
  // The paths of this line, at hand without the shared table's lock.
  static constexpr std::size_t kLineRefs = 32;
  std::vector<std::pair<std::string, Utf8String>> looked;
  std::string out;
  out.reserve(text.size());
  const std::string lower = plat::AsciiLower(text);  // same offsets: ASCII letters only change
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t at = lower.find(kTag, i);
    if (at == std::string::npos) {
      out += text.substr(i);
      break;
    }
    out += text.substr(i, at - i);
    std::size_t e = at + kTag.size();
    const std::size_t rb = e;
    while (e < text.size() && !EndsRef(text[e])) ++e;
    std::string rel(text.substr(rb, e - rb));
    // A query or fragment stays as written; only the path is looked up.
    std::string tail;
    if (const std::size_t q = rel.find_first_of("?#"); q != std::string::npos) {
      tail = rel.substr(q);
      rel.resize(q);
    }
    if (!ChatPathClimbsOut(rel)) {
      while (!rel.empty() && (rel.front() == '\\' || rel.front() == '/')) rel.erase(0, 1);
      auto hit = std::find_if(looked.begin(), looked.end(), [&](const auto& l) { return l.first == rel; });
      if (hit != looked.end()) {
        out += hit->second;
      } else {
        Utf8String url = RefUrl(folder, rel);
        out += url;
        if (looked.size() < kLineRefs) looked.emplace_back(std::move(rel), std::move(url));
      }
      out += tail;
    }
    i = e;
  }
  return out;
}

TWebFunc::TWebFunc(std::int32_t clear_after) : FClearAfter(clear_after) {
  _Timer = plat::GuiLoop().StartTimer(kFlushPeriodMs, [this] { Flush(); });
  if (_Timer == 0) plat::LogLine("TWebFunc: flush timer refused");
}

TWebFunc::~TWebFunc() {
  if (_Timer != 0) plat::GuiLoop().StopTimer(_Timer);
}

void TWebFunc::Init(plat::WebView* AWeb) {
  FAutoScroll = true;
  AutoClear = false;
  {
    std::lock_guard g(_CS);
    _WebBrowse = AWeb;
    FFolder = AWeb ? AWeb->Folder() : Utf8String();
  }
  if (AWeb) AWeb->LoadBaseDocument();
  _HasInited = AWeb != nullptr;
}

void TWebFunc::AddContent(const UnicodeString& AContent) {
  // Blank fragments and those that start with a control character (a line
  // feed in front of a message) are not shown.
  if (AContent.empty() || AContent[0] <= 10) return;
  bool blank = true;
  for (const char16_t c : AContent) {
    if (c > u' ') {
      blank = false;
      break;
    }
  }
  if (blank) return;
  Utf8String folder;
  {
    std::lock_guard g(_CS);
    folder = FFolder;
  }
  if (folder.empty()) folder = plat::AppPath();
  Utf8String html = "<div>" + ExpandAppDirRefs(plat::ToUtf8(AContent), folder) + "</div>";
  std::lock_guard g(_CS);
  _List.push_back(std::move(html));
}

void TWebFunc::Clear() {
  std::lock_guard g(_CS);
  _List.clear();
  if (_WebBrowse && _WebBrowse->DocumentReady()) _WebBrowse->ClearBody();
}

std::size_t TWebFunc::QueueLength() {
  std::lock_guard g(_CS);
  return _List.size();
}

void TWebFunc::Flush() {
  // The automatic clearing empties the page only: lines that arrived since
  // the last tick are still to be shown.
  if (_Count > FClearAfter) {
    if (_WebBrowse && _WebBrowse->DocumentReady()) _WebBrowse->ClearBody();
    _Count = 0;
  }
  std::vector<Utf8String> batch;
  {
    std::lock_guard g(_CS);
    if (_List.empty() || !_HasInited || !_WebBrowse || !_WebBrowse->DocumentReady()) return;
    batch.swap(_List);
  }
  // Each fragment goes in on its own, all in one call; a failing view only
  // costs this batch.
  try {
    _WebBrowse->AppendHtml(batch, FAutoScroll);
  } catch (const std::exception& e) {
    plat::LogLine(std::string("TWebFunc: append failed: ") + e.what());
  }
  ++_Count;
}

void TWebFunc::SetSpanHtml(const UnicodeString& _SpanID, const UnicodeString& _Html) {
  if (_WebBrowse && _WebBrowse->DocumentReady()) _WebBrowse->SetElementHtml(plat::ToUtf8(_SpanID), plat::ToUtf8(_Html));
}

void TWebFunc::Exec_Copy() {
  if (_WebBrowse) _WebBrowse->Copy();
}

void TWebFunc::Exec_SelectAll() {
  if (_WebBrowse) _WebBrowse->SelectAll();
}

void TWebFunc::SetCSSFileName(const UnicodeString& AFileName) {
  if (!_WebBrowse || !_WebBrowse->DocumentReady()) return;
  if (_WebBrowse->SheetCount() > kMaxSheetsBeforeAdd) throw EWebSheetLimit();
  std::string css;
  const Utf8String path = plat::ResolvePath(AFileName);
  std::error_code ec;
  // Only a regular file is read (a FIFO would hang the GUI), and at most 4 MB.
  if (std::filesystem::is_regular_file(path, ec) && std::filesystem::file_size(path, ec) <= (4u << 20) && !ec) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    css = s.str();
  }
  _WebBrowse->AddSheet(ExpandAppDirRefs(plat::RepairUtf8(css), _WebBrowse->Folder()));
}

void TWebFunc::SetBackImage(const UnicodeString& AUrl) {
  if (_WebBrowse && _WebBrowse->DocumentReady())
    _WebBrowse->SetBackground(ExpandAppDirRefs(plat::ToUtf8(AUrl), _WebBrowse->Folder()));
}

void TWebFunc::HTML(std::function<void(UnicodeString)> done) const {
  if (!_WebBrowse) {
    plat::GuiLoop().Post([done = std::move(done)] { done(UnicodeString()); });
    return;
  }
  _WebBrowse->BodyHtml([done = std::move(done)](Utf8String html) { done(plat::FromUtf8(html)); });
}
