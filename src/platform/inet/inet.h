// HTTP downloads: one GET, run to its end on the calling thread.
//
// Only plain http is spoken, also when the server redirects (at most
// MaxRedirects hops; a redirect to any other scheme fails the request).
// The proxy comes from the environment as the desktop sets it up
// (`http_proxy`, `no_proxy`). The head of the final answer (status,
// Content-Length, Last-Modified, chunked) reaches OnHead before the first
// byte of its body, so a caller can refuse the body before anything is
// written.
//
// Threads: Run blocks the calling thread. Abort may come from any thread,
// also from inside OnHead or OnData; it wakes a waiting transfer at once, so
// a stalled server holds an aborted request for a few milliseconds at most.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "types.h"

namespace plat {

struct HttpHead {
  int Status = 0;  // of the final answer
  bool HasContentLength = false;
  std::string ContentLength;  // the header's text, blanks trimmed
  bool HasLastModified = false;
  std::string LastModified;
  bool Chunked = false;  // Transfer-Encoding: chunked
};

enum class HttpEnd {
  Complete,  // the whole answer arrived
  Stopped,   // Abort, or a handler refused to go on
  Failed,    // the network, the server or a limit ended it (see Error)
};

struct HttpResult {
  HttpEnd End = HttpEnd::Failed;
  std::string Error;  // why it failed; empty otherwise
};

struct HttpOptions {
  std::string Agent;        // User-Agent
  std::string Accept = "*/*";
  bool NoCache = false;     // ask every cache on the way for a fresh copy
  int MaxRedirects = 5;
  // Giving up on a server that does not answer a connection attempt, and
  // on one that sends nothing for this long in the middle of an answer.
  int ConnectTimeoutMs = 15000;
  int StallTimeoutMs = 30000;
};

class HttpGet {
 public:
  // The final answer's head; false ends the request as Stopped before any
  // body byte is handed over.
  using OnHead = std::function<bool(const HttpHead&)>;
  // A piece of the body as it arrives; false ends the request as Stopped.
  using OnData = std::function<bool(const Byte* data, std::size_t size)>;

  HttpGet();
  ~HttpGet();
  HttpGet(const HttpGet&) = delete;
  HttpGet& operator=(const HttpGet&) = delete;

  // Runs one request. An answer without a body still gets its OnHead call.
  HttpResult Run(const std::string& url, const HttpOptions& options, const OnHead& onHead,
                 const OnData& onData);

  // Ends the running request, or the next one at its start, as Stopped.
  void Abort();
  bool Aborted() const { return aborted_.load(std::memory_order_acquire); }

 private:
  std::atomic<bool> aborted_{false};
  std::mutex wake_lock_;  // guards multi_ while another thread wakes it
  void* multi_ = nullptr;  // the running transfer's multi handle
};

}  // namespace plat
