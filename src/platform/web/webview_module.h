// The WebKitGTK backend of the HTML views lives in a module of its own
// (dunso_webkit.so), opened with dlopen when the first view is made, so a
// program that shows no page never maps WebKit, JavaScriptCore, GStreamer
// and the rest of their libraries.
//
// The module links WebKitGTK and GTK only, never our static libraries: it
// calls nothing of the program by name. What it needs of the program (log
// lines, the hooks of each view, the URL rules) comes through the host
// interfaces below, as virtual calls. Both sides are built in one build, by
// one compiler, so C++ types cross as they are; kWebModuleAbi is bumped
// whenever these declarations change, and a module of another version is
// refused.
//
// Ownership: the program owns each view the module makes (deleting it
// through the virtual destructor) and keeps the module open to the end of
// the process. Everything runs on the GUI thread.
#pragma once

#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "webview_types.h"

namespace plat {

constexpr int kWebModuleAbi = 2;
// The module's file name and the one name it exports.
constexpr char kWebModuleFile[] = "dunso_webkit.so";
constexpr char kWebModuleEntry[] = "dunso_webkit_module";

// The program's side of one view. Strings come as the view reported them.
class WebModuleHost {
 public:
  // A navigation the page starts: top is true for the main frame and for
  // new windows. Returns whether the view goes on with it.
  virtual bool DecideNavigation(const std::string& uri, bool top) = 0;
  // The page asks for a new window on uri (never opened by the view).
  virtual void NewWindow(const std::string& uri) = 0;
  // A right click; href is the link's URI as the view has it (empty but for
  // links).
  virtual void ContextMenu(WebMenuKind kind, WebPoint screen, const std::string& href) = 0;
  // The view's web process ended (crashed or was killed); reason is
  // WebKit's number for it.
  virtual void ProcessEnded(int reason) = 0;
  // A page the main frame could not load (page profile): the page shown in
  // its place, empty for the view's own.
  virtual std::string LoadFailedPage(const std::string& uri, WebLoadError why) = 0;

 protected:
  ~WebModuleHost() = default;
};

// What the program lends the module as a whole.
class WebModuleServices {
 public:
  virtual void Log(const std::string& line) = 0;

 protected:
  ~WebModuleServices() = default;
};

// One view of the module. The program checks the profile's rules before
// each call (which URIs a page view loads) and hands over valid UTF-8 only.
class WebModuleView {
 public:
  virtual ~WebModuleView() = default;

  // Loads html with base_url as its URL (the chat profile's base document);
  // Ready() turns false until it has finished loading.
  virtual void LoadBase(const std::string& html, const std::string& base_url) = 0;
  virtual bool Ready() const = 0;
  virtual void LoadUri(const std::string& uri) = 0;
  // Runs body as a function in our own script world, with the named string
  // and number arguments; done (may be empty) gets the text result, or the
  // empty text, on the GUI thread while the view lives.
  virtual void Call(const std::string& body, const std::vector<std::pair<std::string, std::string>>& strings,
                    const std::vector<std::pair<std::string, int>>& numbers,
                    std::function<void(std::string)> done) = 0;
  // The editing commands of the view.
  virtual void Copy() = 0;
  virtual void SelectAll() = 0;
  // The GtkWidget* of the view with a reference of its own, off its holder
  // window; nullptr after the first call.
  virtual void* TakeWidget() = 0;
};

// What the entry function returns.
struct WebModuleApi {
  int abi = kWebModuleAbi;
  // A view of the profile. folder_url is the program folder's URL, which
  // picks the view's web context (one per profile and folder); guard_dir is
  // the folder of the guard module the web processes load.
  WebModuleView* (*make_view)(WebProfile profile, const std::string& folder_url, const std::string& guard_dir,
                              WebModuleHost* host) = nullptr;
};

// The entry function's type: it takes the program's services (they live to
// the end of the process) and returns the module's table.
using WebModuleEntry = const WebModuleApi* (*)(WebModuleServices* services);

// The program's side: the module, opened on the first call. nullptr (and one
// log line saying why) when it is missing, cannot be opened or is of
// another version; it is not looked for again. The module is looked for at
// $DUNSO_WEBKIT_MODULE when that is set, else beside the program, else in
// the build's own folder of it.
const WebModuleApi* WebKitModule();

}  // namespace plat
