#include "uv4HttpDownload.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <thread>
#include <vector>

#include "inet.h"
#include "log.h"
#include "loop.h"
#include "uv4AnsiPath.h"
#include "uv4HttpUrl.h"

namespace {

void Log(const std::string& text) { plat::LogLine("THttpDownload " + text); }

// Content-Length as the download accepts it: decimal digits only, 1 to
// 2^31 - 1. 0 for anything else.
Integer AnnouncedLength(const plat::HttpHead& h) {
  if (!h.HasContentLength || h.ContentLength.empty() || h.ContentLength.size() > 10) return 0;
  Int64 v = 0;
  for (char c : h.ContentLength) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + (c - '0');
  }
  return v >= 1 && v <= 0x7FFFFFFF ? static_cast<Integer>(v) : 0;
}

void RemoveFile(const std::string& path) {
  if (path.empty()) return;
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

// The running download: copies of the settings it started with, its own
// transfer and result. Shared by the object, the thread and the end step.
struct THttpDownload::TDownloadThread {
  std::string Url;
  std::string FileName;  // as the caller gave it (code page 936)
  std::string Path;      // the file on this machine
  std::string Accept;
  std::string Agent;
  bool NoCache = true;

  std::atomic<bool> StopRequested{false};
  std::atomic<bool> Result{false};
  plat::HttpGet Http;
  std::thread Worker;

  // Written by the thread, read by the end step after joining it.
  Integer Announced = 0;
  Int64 StartOffset = 0;
  Integer Received = 0;
};

// The download threads of the program, so that its end can stop the ones
// still running and wait for them: a thread left running would post its end
// step to a GUI loop that has gone and read through an HTTP layer that has
// been torn down. Made after the HTTP layer's set-up (each transfer object
// sets it up), so it goes before it at the end; the program's end runs on
// the GUI thread, where the end steps that take the threads also run.
struct THttpDownload::TRunningList {
  std::mutex Lock;
  std::vector<std::weak_ptr<TDownloadThread>> Threads;

  static TRunningList& Get() {
    static TRunningList list;
    return list;
  }
  void Add(const std::shared_ptr<TDownloadThread>& T) {
    std::lock_guard<std::mutex> g(Lock);
    std::erase_if(Threads, [](const auto& w) { return w.expired(); });
    Threads.push_back(T);
  }
  ~TRunningList() {
    std::vector<std::shared_ptr<TDownloadThread>> live;
    {
      std::lock_guard<std::mutex> g(Lock);
      for (const auto& w : Threads)
        if (auto t = w.lock()) live.push_back(std::move(t));
      Threads.clear();
    }
    for (const auto& t : live) {
      t->StopRequested.store(true);
      t->Result.store(false);
      t->Http.Abort();
    }
    for (const auto& t : live)
      if (t->Worker.joinable() && t->Worker.get_id() != std::this_thread::get_id()) t->Worker.join();
  }
};

THttpDownload::THttpDownload() = default;

THttpDownload::~THttpDownload() {
  // A recorded thread here means its end step was dropped unrun (the GUI
  // loop went first); the thread has finished or is about to.
  std::shared_ptr<TDownloadThread> t;
  std::thread worker;
  {
    std::lock_guard<std::mutex> g(FLock);
    t.swap(FThread);
    if (t) worker = std::move(t->Worker);
  }
  if (!t) return;
  t->StopRequested.store(true);
  t->Http.Abort();
  if (worker.joinable()) {
    if (worker.get_id() == std::this_thread::get_id())
      worker.detach();
    else
      worker.join();
  }
}

void THttpDownload::SetOnProgress(TOnHttpProgress Handler) {
  std::lock_guard<std::recursive_mutex> g(FCallLock);
  FOnProgress = Handler;
}

void THttpDownload::SetOnDone(TOnHttpDone Handler) {
  std::lock_guard<std::recursive_mutex> g(FCallLock);
  FOnDone = Handler;
}

void THttpDownload::SetOnError(TOnHttpError Handler) {
  std::lock_guard<std::recursive_mutex> g(FCallLock);
  FOnError = Handler;
}

bool THttpDownload::Running() {
  std::lock_guard<std::mutex> g(FLock);
  return FThread != nullptr;
}

Boolean THttpDownload::Download(const char* Url, const char* FileName, Integer /*Flag*/) {
  // The end step is posted to the loop of the thread that drives us: make
  // sure it exists before a download thread posts to it.
  plat::GuiLoop();
  std::lock_guard<std::mutex> g(FLock);
  FUrl = Url ? Url : "";
  FFileName = FileName ? FileName : "";
  const std::string path = quillet::AnsiPathToNative(FFileName);
  RemoveFile(path);
  if (FThread) return FResult;

  auto t = std::make_shared<TDownloadThread>();
  TRunningList::Get().Add(t);
  t->Url = FUrl;
  t->FileName = FFileName;
  t->Path = path;
  t->Accept = FAccept;
  t->Agent = FAgent;
  t->NoCache = !FUseCache;
  try {
    t->Worker = std::thread(&THttpDownload::Execute, TIntf<THttpDownload>(this), t);
    FThread = std::move(t);
  } catch (const std::exception& e) {
    Log(std::string("cannot start its thread: ") + e.what());
  }
  return FResult;
}

void THttpDownload::Stop() {
  std::lock_guard<std::mutex> g(FLock);
  if (!FThread) return;
  FThread->StopRequested.store(true);
  FThread->Result.store(false);
  FThread->Http.Abort();
}

void THttpDownload::Execute(TIntf<THttpDownload> Self, std::shared_ptr<TDownloadThread> T) {
  try {
    Self->Transfer(*T);
  } catch (const std::exception& e) {
    T->Result.store(false);
    Log(std::string("Error ") + e.what());
  } catch (...) {
    T->Result.store(false);
    Log("Error");
  }
  // The end step holds the references from here; this thread ends at once.
  plat::GuiLoop().Post([Self, T] { Self->EndOfDownload(T); });
}

void THttpDownload::Transfer(TDownloadThread& T) {
  quillet::THttpUrlParts parts;
  if (!quillet::SplitHttpUrl(T.Url, parts)) {
    Log("refused an address that is not plain http");
    return;
  }
  if (T.StopRequested.load()) return;

  std::unique_ptr<std::FILE, FileCloser> file;
  bool writeFailed = false;
  std::vector<Byte> piece;
  piece.reserve(kReadSize);
  // Handlers run inside the HTTP layer's callbacks: nothing they throw may
  // pass through it.
  auto progress = [&](Integer total, Integer received) {
    std::lock_guard<std::recursive_mutex> g(FCallLock);
    try {
      if (FOnProgress) FOnProgress(&T, total, received);
    } catch (...) {
      Log("progress handler failed");
    }
  };
  // One read step: the piece goes to the file, then the progress handler
  // hears of it.
  auto writePiece = [&]() -> bool {
    if (piece.empty()) return true;
    if (std::fwrite(piece.data(), 1, piece.size(), file.get()) != piece.size()) {
      writeFailed = true;
      return false;
    }
    T.Received += static_cast<Integer>(piece.size());
    piece.clear();
    progress(T.Announced, T.Received);
    return true;
  };

  auto onHead = [&](const plat::HttpHead& h) {
    if (T.StopRequested.load()) return false;
    if (h.Status != 200) {
      Log("answer " + std::to_string(h.Status) + " from " + parts.Host);
      return false;
    }
    T.Announced = AnnouncedLength(h);
    if (T.Announced == 0) {
      Log("no usable Content-Length from " + parts.Host);
      return false;
    }
    if (!h.HasLastModified || h.LastModified.empty()) {
      Log("no Last-Modified from " + parts.Host);
      return false;
    }
    file.reset(std::fopen(T.Path.c_str(), "wb"));
    if (!file) {
      Log("cannot create the file");
      return false;
    }
    std::setvbuf(file.get(), nullptr, _IOFBF, 1 << 16);
    T.Received = 0;
    return true;
  };
  auto onData = [&](const Byte* p, std::size_t n) {
    while (n > 0) {
      if (T.StopRequested.load()) return false;
      // Nothing past the announced length is written.
      const std::size_t room =
          static_cast<std::size_t>(T.Announced) - static_cast<std::size_t>(T.Received) - piece.size();
      if (room == 0) return true;
      const std::size_t take = std::min({n, kReadSize - piece.size(), room});
      piece.insert(piece.end(), p, p + take);
      p += take;
      n -= take;
      if ((piece.size() == kReadSize || take == room) && !writePiece()) return false;
    }
    return !T.StopRequested.load();
  };

  plat::HttpOptions o;
  o.Agent = T.Agent;
  o.Accept = T.Accept;
  o.NoCache = T.NoCache;
  const plat::HttpResult r = T.Http.Run(quillet::HttpUrlText(parts), o, onHead, onData);
  const bool stopped = T.StopRequested.load();
  // What arrived before an early end still goes to the file.
  if (file && !stopped && !writeFailed) writePiece();
  bool ok = r.End == plat::HttpEnd::Complete && !stopped && !writeFailed &&
            T.Received == T.Announced;
  if (file) {
    if (std::fclose(file.release()) != 0) ok = false;
    if (stopped) RemoveFile(T.Path);
  }
  if (r.End == plat::HttpEnd::Failed) Log("failed from " + parts.Host + ": " + r.Error);
  if (writeFailed) Log("cannot write the file");
  T.Result.store(ok && !T.StopRequested.load());
  if (T.Result.load()) {
    // The caller that needs the file at once takes it here.
    std::lock_guard<std::recursive_mutex> g(FCallLock);
    if (FOnDone)
      FOnDone(static_cast<Iv4HttpDownload*>(this), T.FileName.c_str(), T.Announced);
  }
}

void THttpDownload::EndOfDownload(const std::shared_ptr<TDownloadThread>& T) {
  std::thread worker;
  {
    std::lock_guard<std::mutex> g(FLock);  // Download may still be storing it
    worker = std::move(T->Worker);
  }
  if (worker.joinable()) worker.join();  // never this thread: it posted us
  const bool result = T->Result.load();
  {
    std::lock_guard<std::mutex> g(FLock);
    FResult = result;
    // Cleared before the handlers run, so that they may start the next
    // download at once.
    if (FThread == T) FThread.reset();
  }
  std::lock_guard<std::recursive_mutex> g(FCallLock);
  if (result) {
    if (FOnDone) FOnDone(static_cast<Iv4HttpDownload*>(this), T->FileName.c_str(), T->Announced);
  } else if (FOnError) {
    FOnError(static_cast<Iv4HttpDownload*>(this), 0);
  }
}
