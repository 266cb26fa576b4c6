// The headless HTML view: a document model for tests. The base document
// "loads" on the next turn of the GUI loop; the body is kept as text, each
// append call counted; clicks and menus are injected.
#pragma once

#include <vector>

#include "webview.h"

namespace plat {

class HeadlessWebView final : public WebView {
 public:
  HeadlessWebView(WebProfile profile, const Utf8String& app_folder);
  ~HeadlessWebView() override;

  void LoadBaseDocument() override;
  bool DocumentReady() const override { return ready_; }
  void AppendHtml(const std::vector<Utf8String>& fragments, bool scroll_down) override;
  void ClearBody() override;
  void BodyHtml(std::function<void(Utf8String)> done) override;
  void SetElementHtml(const Utf8String& id, const Utf8String& html) override;
  int SheetCount() const override { return static_cast<int>(sheets_.size()); }
  bool AddSheet(const Utf8String& css) override;
  void SetBackground(const Utf8String& url) override { background_ = url; }
  void Copy() override { ++copies_; }
  void SelectAll() override { ++selectAlls_; }
  void LoadUri(const Utf8String& uri) override;
  void InjectLinkClick(const Utf8String& href) override;
  void InjectContextMenu(WebMenuKind kind, WebPoint screen, const Utf8String& href) override;
  void ProbeForTest(const Utf8String&, std::function<void(Utf8String)> done) override { done({}); }

  // What tests read.
  const Utf8String& Body() const { return body_; }
  std::uint64_t AppendCalls() const { return appendCalls_; }
  // Every fragment appended since creation, also those cleared away since.
  const std::vector<Utf8String>& AppendedLog() const { return log_; }
  std::uint64_t ScrollCount() const { return scrolls_; }
  const std::vector<Utf8String>& Sheets() const { return sheets_; }
  const Utf8String& Background() const { return background_; }
  int Copies() const { return copies_; }
  int SelectAlls() const { return selectAlls_; }
  const Utf8String& PageUri() const { return pageUri_; }
  // The document stays "loading" until the test lets it finish.
  void HoldLoading(bool hold) { hold_ = hold; }
  void FinishLoading() { ready_ = true; }

 private:
  bool ready_ = false;
  bool hold_ = false;
  Utf8String body_;
  std::vector<Utf8String> sheets_;
  std::vector<Utf8String> log_;
  Utf8String background_;
  Utf8String pageUri_;
  std::uint64_t appendCalls_ = 0;
  std::uint64_t scrolls_ = 0;
  int copies_ = 0;
  int selectAlls_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The inner HTML range [begin, end) of the first element whose attribute attr
// ("id" or "name") is value; false when none (or the element has no end tag).
bool FindElementContent(std::string_view html, std::string_view attr, std::string_view value,
                        std::size_t& begin, std::size_t& end);

}  // namespace plat
