/*
 * Fetches an http address and hands the answer's head, then its body in pieces, to the caller's
 * handlers while the calling thread waits. Run sets up a curl easy handle, drives it through a
 * multi handle of its own and turns the outcome into Stopped, Complete or an error text. During
 * that drive libcurl calls HeaderLine and BodyPiece, which share a Transfer on Run's stack, so the
 * handlers run on Run's thread. Abort can come from another thread: it sets a flag that Run and
 * BodyPiece test, and wakes the wait through multi_, which wake_lock_ guards.
 */
#include "inet.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

#include "lazylib.h"

namespace plat {
namespace {

// libcurl and what it brings (TLS, Kerberos, LDAP, ...) are opened with the
// first transfer, not at start.
constinit LazyLibrary g_curl("libcurl.so.4");
PLAT_LAZY_FUNCTION(g_curl, curl_global_init);
PLAT_LAZY_FUNCTION(g_curl, curl_global_cleanup);
PLAT_LAZY_FUNCTION(g_curl, curl_easy_init);
PLAT_LAZY_FUNCTION(g_curl, curl_easy_cleanup);
PLAT_LAZY_FUNCTION(g_curl, curl_easy_setopt);
PLAT_LAZY_FUNCTION(g_curl, curl_easy_strerror);
PLAT_LAZY_FUNCTION(g_curl, curl_multi_init);
PLAT_LAZY_FUNCTION(g_curl, curl_multi_cleanup);
PLAT_LAZY_FUNCTION(g_curl, curl_multi_add_handle);
PLAT_LAZY_FUNCTION(g_curl, curl_multi_remove_handle);
PLAT_LAZY_FUNCTION(g_curl, curl_multi_info_read);
PLAT_LAZY_FUNCTION(g_curl, curl_multi_perform);
PLAT_LAZY_FUNCTION(g_curl, curl_multi_poll);
PLAT_LAZY_FUNCTION(g_curl, curl_multi_wakeup);
PLAT_LAZY_FUNCTION(g_curl, curl_slist_append);
PLAT_LAZY_FUNCTION(g_curl, curl_slist_free_all);

// libcurl's process-wide set-up, once, undone when the module goes.
struct CurlGlobal {
  // The library has to be open before its set-up function is called; ok records that both worked,
  // so the destructor undoes only a set-up that took place.
  CurlGlobal() { ok = g_curl.Open() && curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }
  ~CurlGlobal() {
    if (ok) curl_global_cleanup();
  }
  bool ok = false;
};

bool CurlReady() {
  // Built by the first caller, with other threads waiting for it. A failure is remembered, not
  // retried.
  static CurlGlobal g;
  return g.ok;
}

std::string Trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n'))
    --e;
  return std::string(s.substr(b, e - b));
}

// Only name is lowered, so want must be given in lower case.
bool NameIs(std::string_view name, std::string_view want) {
  return name.size() == want.size() &&
         std::equal(name.begin(), name.end(), want.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == b;
         });
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// State of one request, reached from libcurl's callbacks.
struct Transfer {
  HttpGet* owner = nullptr;
  const HttpGet::OnHead* onHead = nullptr;
  const HttpGet::OnData* onData = nullptr;
  HttpHead head;
  bool headGiven = false;
  bool refused = false;  // a handler asked to stop

  bool GiveHead() {
    // Set before the handler runs, so the head is handed over at most once. An empty handler
    // counts as agreement.
    headGiven = true;
    if (*onHead && !(*onHead)(head)) refused = true;
    return !refused;
  }
};

// One line of a head at a time; a status line starts the head of a new
// answer (after a redirect), so what came before is forgotten.
size_t HeaderLine(char* buffer, size_t size, size_t nitems, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  // The line has no closing zero, so its length is carried along. Returning anything other than n
  // would make libcurl fail the transfer.
  const size_t n = size * nitems;
  if (t.headGiven) return n;  // trailers of a chunked body
  const std::string_view line(buffer, n);
  if (line.rfind("HTTP/", 0) == 0) {
    t.head = HttpHead{};
    const auto sp = line.find(' ');
    if (sp != std::string_view::npos) {
      int status = 0, digits = 0;
      // For "HTTP/1.1 200 OK" the digits after the first space build 2, 20, 200. Fewer than three
      // digits give status 0.
      for (std::size_t i = sp + 1; i < line.size() && digits < 3; ++i, ++digits) {
        if (line[i] < '0' || line[i] > '9') break;
        status = status * 10 + (line[i] - '0');
      }
      t.head.Status = digits == 3 ? status : 0;
    }
    return n;
  }
  const auto colon = line.find(':');
  if (colon == std::string_view::npos) return n;
  const std::string_view name = line.substr(0, colon);
  const std::string value = Trim(line.substr(colon + 1));
  if (NameIs(name, "content-length")) {
    t.head.HasContentLength = true;
    t.head.ContentLength = value;
  } else if (NameIs(name, "last-modified")) {
    t.head.HasLastModified = true;
    t.head.LastModified = value;
  } else if (NameIs(name, "transfer-encoding")) {
    // The value can be a list such as "gzip, chunked", so the word is searched for, not compared.
    if (Lower(value).find("chunked") != std::string::npos) t.head.Chunked = true;
  }
  return n;
}

size_t BodyPiece(char* ptr, size_t size, size_t nmemb, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const size_t n = size * nmemb;
  // Taking 0 bytes of a piece makes libcurl end the transfer with a write error, which Run reports
  // as Stopped because it looks at the flags before the code.
  if (t.owner->Aborted()) return 0;
  if (!t.headGiven && !t.GiveHead()) return 0;
  if (n > 0 && *t.onData && !(*t.onData)(reinterpret_cast<const Byte*>(ptr), n)) {
    t.refused = true;
    return 0;
  }
  return n;
}

struct EasyDeleter {
  void operator()(CURL* e) const { curl_easy_cleanup(e); }
};
struct ListDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

}  // namespace

// libcurl is set up before the first transfer object exists, so that at the
// program's end it is torn down only after the owners of transfers made
// since have gone.
HttpGet::HttpGet() { (void)CurlReady(); }

HttpGet::~HttpGet() = default;

void HttpGet::Abort() {
  // The flag goes up before the wake, so a woken Run finds it set. If multi_ is not yet published,
  // Run meets the flag at its loop's first test. The lock keeps the handle from being cleaned up
  // during the wake.
  aborted_.store(true, std::memory_order_release);
  std::lock_guard<std::mutex> g(wake_lock_);
  if (multi_) curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

HttpResult HttpGet::Run(const std::string& url, const HttpOptions& o, const OnHead& onHead,
                        const OnData& onData) {
  HttpResult r;
  if (Aborted()) {
    r.End = HttpEnd::Stopped;
    return r;
  }
  if (!CurlReady()) {
    r.Error = "the HTTP library could not be set up";
    return r;
  }
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  if (!easy) {
    r.Error = "out of memory";
    return r;
  }
  CURL* e = easy.get();
  Transfer t;
  t.owner = this;
  t.onHead = &onHead;
  t.onData = &onData;

  std::unique_ptr<curl_slist, ListDeleter> headers;
  auto add = [&headers](const std::string& h) {
    // A failed append returns null and leaves the list as it was, so only that header is lost. On
    // success the old list is part of the new one and must be released, not freed.
    if (curl_slist* l = curl_slist_append(headers.get(), h.c_str())) {
      headers.release();
      headers.reset(l);
    }
  };
  add("Accept: " + o.Accept);
  if (o.NoCache) {
    add("Cache-Control: no-cache");
    add("Pragma: no-cache");
  }

  char errbuf[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  // Both the address and any redirect are held to plain http; a redirect to https ends in an
  // error.
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  // libcurl takes -1 as no limit, so negative values become 0.
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(std::max(0, o.MaxRedirects)));
  curl_easy_setopt(e, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
  curl_easy_setopt(e, CURLOPT_USERAGENT, o.Agent.c_str());
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  // A 0 would select libcurl's own default timeout, hence at least 1.
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max(1, o.ConnectTimeoutMs)));
  // Gives up when less than a byte a second arrives for the time below. That time is in whole
  // seconds, rounded up: 1500 ms becomes 2. A 0 would switch the check off.
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME,
                   static_cast<long>(std::max(1, (o.StallTimeoutMs + 999) / 1000)));
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &HeaderLine);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &BodyPiece);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errbuf);
  // Large pieces keep the calls per byte low on fast links.
  curl_easy_setopt(e, CURLOPT_BUFFERSIZE, 256L * 1024L);

  CURLM* m = curl_multi_init();
  if (!m) {
    r.Error = "out of memory";
    return r;
  }
  {
    std::lock_guard<std::mutex> g(wake_lock_);
    multi_ = m;
  }
  CURLcode code = CURLE_OK;
  bool done = false;
  if (curl_multi_add_handle(m, e) == CURLM_OK) {
    while (!Aborted()) {
      int running = 0;
      if (curl_multi_perform(m, &running) != CURLM_OK) break;
      int left = 0;
      while (CURLMsg* msg = curl_multi_info_read(m, &left)) {
        if (msg->msg == CURLMSG_DONE) {
          code = msg->data.result;
          done = true;
        }
      }
      // Leaving with nothing running and no finished message keeps done false, which is reported
      // as an error further down.
      if (done || running == 0) break;
      // Wakes for the socket, for curl's own timers, or for Abort.
      if (curl_multi_poll(m, nullptr, 0, 1000, nullptr) != CURLM_OK) break;
    }
    curl_multi_remove_handle(m, e);
  }
  {
    // multi_ is withdrawn under the lock before the handle is destroyed, so Abort cannot wake a
    // handle that is gone.
    std::lock_guard<std::mutex> g(wake_lock_);
    multi_ = nullptr;
  }
  curl_multi_cleanup(m);

  // Tested before the code, since a refusal also shows up as a curl error. An abort that arrives
  // just after the last byte still counts as Stopped.
  if (Aborted() || t.refused) {
    r.End = HttpEnd::Stopped;
    return r;
  }
  if (!done) {
    r.Error = "the transfer could not be driven";
    return r;
  }
  if (code != CURLE_OK) {
    r.Error = errbuf[0] ? errbuf : curl_easy_strerror(code);
    return r;
  }
  // An answer without a body still shows its head.
  if (!t.headGiven && !t.GiveHead()) {
    r.End = HttpEnd::Stopped;
    return r;
  }
  r.End = HttpEnd::Complete;
  return r;
}

}  // namespace plat
