// Load and unload steps of the shared library, which holds for its whole
// life what the Windows library held from process attach to detach:
// - load: the global memory manager, then the library's own Tv4Func (its
//   function object and log socket from the library's own factories),
//   installed as the library's log sink;
// - unload: the reverse; the log socket's receive thread is joined, and
//   capture threads that were left to end by themselves are waited for.
// The load step runs before the first object is handed out rather than
// inside the dynamic loader's initialisation, where starting the log
// socket's thread is not safe; as a function-local static it is undone
// when the library is unloaded, before anything it was built on.
// Only the shared library contains this unit.
#include <memory>

#include "uQuillet_Intf.h"
#include "uv4MemMng.h"
#include "videocapture.h"

namespace {

// Capture threads get this long to finish their last callback.
constexpr int kThreadEndWaitMs = 2000;

class TQuilletLibrary {
 public:
  TQuilletLibrary() {
    Tv4MemMng::CreateGlobal();
    FFunc = std::make_unique<Tv4Func>();
  }
  ~TQuilletLibrary() {
    FFunc.reset();
    plat::VideoCapture::WaitForEndedThreads(kThreadEndWaitMs);
    Tv4MemMng::FreeGlobal();
  }
  TQuilletLibrary(const TQuilletLibrary&) = delete;
  TQuilletLibrary& operator=(const TQuilletLibrary&) = delete;

 private:
  std::unique_ptr<Tv4Func> FFunc;
};

// Set while the load step runs on this thread: the Tv4Func it makes takes
// its objects from the library's own factories.
thread_local bool t_loading = false;

}  // namespace

extern "C" __attribute__((visibility("hidden"))) void v4LibraryLoad() {
  if (t_loading) return;
  t_loading = true;
  static TQuilletLibrary library;
  t_loading = false;
}
