// The anchor of the chat path benchmark: one undecorated window at the room
// window's place holding two web views at the places of the room's private
// and public views, set up as the client's chat views are (page scripts
// off and the program's own calls on, no hardware acceleration), each
// loading one document (the benchmark writes them as the chat base document
// with its content policy and the view style sheet). A line
// "feed PATH" on standard input hands the public view the HTML fragments of
// PATH (one a line), one per 1 ms tick of the main loop, each with the
// call the client's views append with. Idle until SIGTERM.
// Its command line: bareViews.h.
#include <string>
#include <vector>

#include "bareViews.h"

namespace {

WebKitWebView* g_private = nullptr;
WebKitWebView* g_public = nullptr;
std::vector<std::string> g_feed;
std::size_t g_next = 0;

WebKitSettings* Settings() {
  WebKitSettings* s = webkit_settings_new();
  webkit_settings_set_enable_javascript(s, TRUE);
  webkit_settings_set_enable_javascript_markup(s, FALSE);
  webkit_settings_set_hardware_acceleration_policy(s, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  webkit_settings_set_enable_page_cache(s, FALSE);
  return s;
}

// A JSON string of UTF-8 text: quotes, backslashes and control characters
// escaped, everything else as it is.
std::string JsonString(const std::string& text) {
  static const char* hex = "0123456789abcdef";
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      out += "\\u00";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// One fragment a tick, as the client's views append a batch: inserted at
// the end of the body, the scroll to the bottom once per frame.
gboolean FeedTick(gpointer) {
  if (g_next >= g_feed.size()) return G_SOURCE_REMOVE;
  GVariantBuilder b;
  g_variant_builder_init(&b, G_VARIANT_TYPE("a{sv}"));
  const std::string json = "[" + JsonString(g_feed[g_next++]) + "]";
  g_variant_builder_add(&b, "{sv}", "frags", g_variant_new_string(json.c_str()));
  g_variant_builder_add(&b, "{sv}", "scroll", g_variant_new_int32(1));
  webkit_web_view_call_async_javascript_function(
      g_public,
      "const b = document.body; if (!b) return 0;"
      "const first = b.children.length;"
      "for (const f of JSON.parse(frags)) b.insertAdjacentHTML('beforeend', f);"
      "if (scroll) {"
      "  const down = () => {"
      "    if (window.chatScrollPending) return;"
      "    window.chatScrollPending = true;"
      "    requestAnimationFrame(() => {"
      "      window.chatScrollPending = false;"
      "      window.scrollTo(0, document.documentElement.scrollHeight);"
      "    });"
      "  };"
      "  down();"
      "  for (let i = first; i < b.children.length; ++i) {"
      "    const e = b.children[i];"
      "    for (const p of e.tagName === 'IMG' ? [e] : e.getElementsByTagName('img'))"
      "      if (!p.complete) p.addEventListener('load', down, {once: true});"
      "  }"
      "}"
      "return frags.length;",
      -1, g_variant_builder_end(&b), nullptr, nullptr, nullptr, nullptr, nullptr);
  return G_SOURCE_CONTINUE;
}

void OnCommand(const std::string& cmd) {
  const std::string feed = "feed ";
  if (cmd.rfind(feed, 0) == 0) {
    const std::string text = bareviews::ReadFile(cmd.c_str() + feed.size());
    g_feed.clear();
    g_next = 0;
    for (std::size_t at = 0; at < text.size();) {
      std::size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      if (end > at) g_feed.push_back(text.substr(at, end - at));
      at = end + 1;
    }
    g_timeout_add(1, FeedTick, nullptr);
  }
}

}  // namespace

int main(int argc, char** argv) {
  return bareviews::Run(argc, argv, "bare chat view", Settings, &g_private, &g_public, OnCommand);
}
