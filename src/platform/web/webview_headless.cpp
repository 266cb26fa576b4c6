/*
 * Models an HTML view as plain strings, without a parser or layout. Loading the base document
 * empties the strings and posts a call to the GUI loop that makes the document ready; until then,
 * changes to the body and new sheets are dropped, not queued. Elements are found by scanning the
 * body's text for tags. Navigations, whether loaded or injected, go through the base class's hook
 * first, and a page address is stored only when the hook lets it pass.
 */
#include "webview_headless.h"

#include <cctype>

#include "loop.h"
#include "text.h"

namespace plat {

namespace {

struct Tag {
  std::size_t begin = 0;  // '<'
  std::size_t end = 0;    // after '>'
  std::string name;       // lower case
  bool closing = false;
  bool selfClosing = false;
  // A view into the text given to ReadTag, usable only while that text lives unchanged.
  std::string_view attrs;
};

// Reads the tag starting at html[pos] == '<'; false when it is no tag.
bool ReadTag(std::string_view html, std::size_t pos, Tag& t) {
  std::size_t i = pos + 1;
  t = Tag{};
  t.begin = pos;
  if (i < html.size() && html[i] == '/') {
    t.closing = true;
    ++i;
  }
  const std::size_t nb = i;
  while (i < html.size() && (std::isalnum(static_cast<unsigned char>(html[i])) || html[i] == '-')) ++i;
  // No name after '<' or '</' means no tag, which also rules out comments and the doctype.
  if (i == nb) return false;
  t.name = AsciiLower(html.substr(nb, i - nb));
  const std::size_t ab = i;
  char quote = 0;
  for (; i < html.size(); ++i) {
    const char c = html[i];
    // Inside quotes a '>' does not end the tag, so title="x>y" is read whole. A tag still open at
    // the end of the text is refused below.
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      break;
    }
  }
  if (i >= html.size()) return false;
  t.attrs = html.substr(ab, i - ab);
  t.selfClosing = i > ab && html[i - 1] == '/';
  t.end = i + 1;
  return true;
}

// The value of an attribute in a tag's attribute text.
bool AttrValue(std::string_view attrs, std::string_view name, std::string& value) {
  std::size_t i = 0;
  while (i < attrs.size()) {
    while (i < attrs.size() && (std::isspace(static_cast<unsigned char>(attrs[i])) || attrs[i] == '/')) ++i;
    const std::size_t nb = i;
    while (i < attrs.size() && !std::isspace(static_cast<unsigned char>(attrs[i])) && attrs[i] != '=' &&
           attrs[i] != '/')
      ++i;
    // The name found is lower-cased but the one asked for is not, so callers pass it in lower
    // case. An attribute without '=' counts as present with an empty value.
    const std::string n = AsciiLower(attrs.substr(nb, i - nb));
    std::string v;
    if (i < attrs.size() && attrs[i] == '=') {
      ++i;
      if (i < attrs.size() && (attrs[i] == '"' || attrs[i] == '\'')) {
        const char q = attrs[i++];
        const std::size_t vb = i;
        while (i < attrs.size() && attrs[i] != q) ++i;
        v = attrs.substr(vb, i - vb);
        if (i < attrs.size()) ++i;
      } else {
        const std::size_t vb = i;
        while (i < attrs.size() && !std::isspace(static_cast<unsigned char>(attrs[i]))) ++i;
        v = attrs.substr(vb, i - vb);
      }
    }
    if (n == name) {
      value = v;
      return true;
    }
    if (i == nb) ++i;
  }
  return false;
}

}  // namespace

bool FindElementContent(std::string_view html, std::string_view attr, std::string_view value,
                        std::size_t& begin, std::size_t& end) {
  Tag t;
  for (std::size_t pos = html.find('<'); pos != std::string_view::npos; pos = html.find('<', pos + 1)) {
    if (!ReadTag(html, pos, t) || t.closing || t.selfClosing) continue;
    std::string v;
    if (!AttrValue(t.attrs, attr, v) || v != value) continue;
    // The matching end tag, counting nested elements of the same name.
    int depth = 1;
    Tag u;
    for (std::size_t p = html.find('<', t.end); p != std::string_view::npos; p = html.find('<', p + 1)) {
      if (!ReadTag(html, p, u) || u.name != t.name || u.selfClosing) continue;
      // In <div id="a"><div>x</div></div> the depth goes 1, 2, 1, 0, and the range is [12, 24),
      // the inner div with its tags.
      depth += u.closing ? -1 : 1;
      if (depth == 0) {
        begin = t.end;
        end = u.begin;
        return true;
      }
    }
    // The first matching element decides: when its end tag is missing, no later match is tried.
    return false;
  }
  return false;
}

HeadlessWebView::HeadlessWebView(WebProfile profile, const Utf8String& app_folder)
    : WebView(profile, app_folder) {
  // Only a chat view starts with a document; a page view is not ready at first, so appends to it
  // do nothing.
  if (profile == WebProfile::Chat) LoadBaseDocument();
}

HeadlessWebView::~HeadlessWebView() { *alive_ = false; }

void HeadlessWebView::LoadBaseDocument() {
  ready_ = false;
  body_.clear();
  sheets_.clear();
  background_.clear();
  // Loading finishes on a later turn of the loop, as a real document does.
  std::weak_ptr<bool> alive = alive_;
  GuiLoop().Post([this, alive] {
    // The weak pointer expires with the view, so a late call does not touch a dead object. hold_
    // is read when the call runs, so a hold set just after LoadBaseDocument still counts; lifting
    // it later does not finish the load by itself.
    if (alive.expired() || hold_) return;
    ready_ = true;
  });
}

void HeadlessWebView::AppendHtml(const std::vector<Utf8String>& fragments, bool scroll_down) {
  if (!ready_) return;
  // Counts calls, not fragments: three fragments in one call add one here and three entries to the
  // log.
  ++appendCalls_;
  for (const Utf8String& f : fragments) body_ += f;
  log_.insert(log_.end(), fragments.begin(), fragments.end());
  if (scroll_down) ++scrolls_;
}

void HeadlessWebView::ClearBody() {
  if (ready_) body_.clear();
}

void HeadlessWebView::BodyHtml(std::function<void(Utf8String)> done) {
  // The body is copied now, so changes made before done runs do not show in it. If the view goes
  // first, done is not called at all.
  Utf8String copy = ready_ ? body_ : Utf8String();
  std::weak_ptr<bool> alive = alive_;
  GuiLoop().Post([alive, copy = std::move(copy), done = std::move(done)] {
    if (!alive.expired()) done(copy);
  });
}

void HeadlessWebView::SetElementHtml(const Utf8String& id, const Utf8String& html) {
  if (!ready_ || id.empty()) return;
  std::size_t b = 0, e = 0;
  // An id match wins over a name match wherever the two stand in the body. The offsets hold only
  // for the body as searched, so the replacement follows at once.
  if (FindElementContent(body_, "id", id, b, e) || FindElementContent(body_, "name", id, b, e))
    body_.replace(b, e - b, html);
}

bool HeadlessWebView::AddSheet(const Utf8String& css) {
  if (!ready_ || SheetCount() >= kMaxSheets) return false;
  sheets_.push_back(css);
  return true;
}

void HeadlessWebView::LoadUri(const Utf8String& uri) {
  if (Profile() != WebProfile::Page) return;
  // The hook is asked before the address is checked, so it also sees, and the count includes,
  // addresses that are then refused.
  if (RaiseNavigate(uri) || !IsPageUrl(uri)) return;
  pageUri_ = uri;
}

void HeadlessWebView::InjectLinkClick(const Utf8String& href) {
  // In a chat view this is always true, so a click there is reported and counted but leaves the
  // page address alone.
  const bool cancelled = RaiseNavigate(href);
  if (!cancelled && Profile() == WebProfile::Page && IsPageUrl(href)) pageUri_ = href;
}

void HeadlessWebView::InjectContextMenu(WebMenuKind kind, WebPoint screen, const Utf8String& href) {
  RaiseContextMenu(kind, screen, href);
}

std::unique_ptr<WebView> MakeHeadlessWebView(WebProfile profile, const Utf8String& app_folder) {
  return std::make_unique<HeadlessWebView>(profile, app_folder);
}

}  // namespace plat
