// The anchor of the room benchmarks: one undecorated window at a given place
// and size holding two web views at the places of the room's private and
// public views, each loading one document (webkit_web_view_load_html, page
// scripts off, as the room's views run), then idle until SIGTERM. A line
// "load private PATH" or "load public PATH" on standard input loads the
// document in PATH into that view in one webkit_web_view_load_html.
//
// Its command line: bareViews.h.
#include <string>
#include <utility>

#include "bareViews.h"

namespace {

WebKitWebView* g_private = nullptr;
WebKitWebView* g_public = nullptr;

WebKitSettings* Settings() {
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_javascript(settings, FALSE);
  return settings;
}

void OnCommand(const std::string& cmd) {
  for (auto [prefix, view] : {std::pair{"load private ", g_private}, std::pair{"load public ", g_public}}) {
    const std::string p(prefix);
    if (cmd.rfind(p, 0) == 0) {
      const std::string html = bareviews::ReadFile(cmd.c_str() + p.size());
      webkit_web_view_load_html(view, html.c_str(), bareviews::Base().c_str());
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  return bareviews::Run(argc, argv, "bare room", Settings, &g_private, &g_public, OnCommand);
}
