// THttpDownload: downloads one URL into one file on a worker thread and
// reports progress and the end through handlers.
//
// Threads and lifetime:
// - The progress handler and the first done call run on the download
//   thread; the end-of-download step (stored result, then the done handler
//   again on success or the error handler otherwise) is posted to the GUI
//   loop and runs there.
// - The download thread holds a reference to its object until the end step
//   has run, so releasing the last outside reference mid-download is safe;
//   an owner that goes away first clears its handlers and calls Stop.
// - Stop only raises a flag (it may be called from inside the progress
//   handler); the transfer ends within milliseconds and a stopped download
//   deletes its partial file.
// - Setting a handler waits for a call of it running on another thread;
//   from inside a handler it does not wait.
// - No thread ever joins itself: the GUI loop's end step joins the finished
//   download thread.
// - A program that ends while downloads run stops each and waits for its
//   thread (which deletes its partial file), before the GUI loop and the
//   HTTP layer the thread uses go.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "intf.h"
#include "uQuillet_Intf.h"

class THttpDownload : public TIntfImpl<Iv4HttpDownload> {
 public:
  // The most bytes one read step takes; progress is reported per step.
  static constexpr std::size_t kReadSize = 1025;
  static constexpr const char* kAgent = "UtilMind HTTPGet";
  static constexpr const char* kAcceptTypes = "*/*";

  THttpDownload();
  ~THttpDownload() override;

  void SetOnProgress(TOnHttpProgress Handler) override;
  void SetOnDone(TOnHttpDone Handler) override;
  void SetOnError(TOnHttpError Handler) override;
  Boolean Download(const char* Url, const char* FileName, Integer Flag) override;
  void Stop() override;

  // Whether a download thread is recorded (from Download to its end step).
  bool Running();

 private:
  struct TDownloadThread;
  struct TRunningList;

  static void Execute(TIntf<THttpDownload> Self, std::shared_ptr<TDownloadThread> T);
  void Transfer(TDownloadThread& T);
  void EndOfDownload(const std::shared_ptr<TDownloadThread>& T);

  // Settings; only the URL, the file name and the handlers change.
  const std::string FAccept = kAcceptTypes;
  const std::string FAgent = kAgent;
  const bool FBinary = true;
  const bool FUseCache = false;
  const bool FWait = false;

  std::mutex FLock;  // the fields below
  std::string FUrl;
  std::string FFileName;
  std::shared_ptr<TDownloadThread> FThread;  // the running download
  bool FResult = false;

  // Held while a handler runs, so that a writer waits for a running call.
  std::recursive_mutex FCallLock;
  TOnHttpError FOnError;
  TOnHttpProgress FOnProgress;
  TOnHttpDone FOnDone;
};
