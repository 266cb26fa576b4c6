// TWebFunc: drives one HTML view as a chat view. Fragments are queued under
// a lock from any thread; a 1 ms timer of the GUI loop joins what has
// arrived and hands it to the view in one call, so a burst of lines costs one
// layout. After 500 flushes the view is emptied before the next one, which
// keeps the page from growing without bound.
//
// Ownership: the caller owns the view and keeps it alive while it is bound
// (Init). The object itself, the timer and every call but AddContent and
// Clear belong to the GUI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "loop.h"
#include "types.h"
#include "webview.h"

// Raised when a sheet is added to a document that holds the most it may.
class EWebSheetLimit : public std::runtime_error {
 public:
  EWebSheetLimit() : std::runtime_error("Already have the maximum amount of CSS stylesheets") {}
};

// Replaces every "{APPDIR}" (any case) and the path after it by the file URL
// of that path inside the folder: backslashes become slashes and each
// component is looked up without regard to case. A path that climbs out of
// the folder ("..") gives an empty URL. A path looked up in the last second
// (on the programs' clock) is not looked up again.
Utf8String ExpandAppDirRefs(std::string_view text, const Utf8String& folder);

class TWebFunc {
 public:
  // Flushes after which the view is emptied before the next one.
  static constexpr std::int32_t kClearAfterFlushes = 500;
  // The timer period: fragments arriving within one tick share one call.
  static constexpr std::uint32_t kFlushPeriodMs = 1;
  // Documents hold at most this many sheets before a new one is refused.
  static constexpr int kMaxSheetsBeforeAdd = 31;

  TWebFunc() : TWebFunc(kClearAfterFlushes) {}
  virtual ~TWebFunc();
  TWebFunc(const TWebFunc&) = delete;
  TWebFunc& operator=(const TWebFunc&) = delete;

  // Binds the view (nullptr unbinds): auto-scroll on, AutoClear off, the
  // view's base document loaded anew.
  void Init(plat::WebView* AWeb);
  // Queues one fragment; any thread.
  void AddContent(const UnicodeString& AContent);
  // Drops the queue and empties the page body; any thread for the queue, the
  // page only on the GUI thread.
  void Clear();
  void SetSpanHtml(const UnicodeString& _SpanID, const UnicodeString& _Html);
  void Exec_Copy();
  void Exec_SelectAll();

  bool AutoScroll() const { return FAutoScroll; }
  void SetAutoScroll(bool on) { FAutoScroll = on; }
  // Adds the CSS file's text (empty when missing) as a new sheet; throws
  // EWebSheetLimit when the document already holds more than 31.
  void SetCSSFileName(const UnicodeString& AFileName);
  void SetBackImage(const UnicodeString& AUrl);
  // The body's inner HTML, handed over on the GUI thread.
  void HTML(std::function<void(UnicodeString)> done) const;
  plat::WebView* WebBrowser() const { return _WebBrowse; }

  bool AutoClear = false;

  // One timer tick (tests drive it through the loop's timer as well).
  void Flush();
  std::int32_t FlushCount() const { return _Count; }
  std::size_t QueueLength();

 protected:
  // clear_after: flushes after which the page is emptied before the next.
  explicit TWebFunc(std::int32_t clear_after);

 private:
  std::int32_t FClearAfter;
  bool FAutoScroll = true;
  plat::WebView* _WebBrowse = nullptr;
  plat::TimerId _Timer = 0;
  std::vector<Utf8String> _List;
  std::mutex _CS;
  bool _HasInited = false;
  std::int32_t _Count = 0;
  Utf8String FFolder;
};
