#include "log.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace plat {
namespace {

std::mutex g_mutex;
LogSink g_sink = nullptr;
void* g_data = nullptr;

}  // namespace

void SetLogSink(LogSink sink, void* data) {
  std::lock_guard lock(g_mutex);
  g_sink = sink;
  g_data = data;
}

void LogLine(std::string_view text) {
  LogSink sink;
  void* data;
  {
    std::lock_guard lock(g_mutex);
    sink = g_sink;
    data = g_data;
  }
  if (sink) {
    sink(data, text);
  } else {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
  }
}

}  // namespace plat
