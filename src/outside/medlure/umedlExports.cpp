// The library's three factories, and its unload step.
#include "umedlRecorder.h"
#include "umedlRecv.h"
#include "umedlSender.h"
#include "videocapture.h"

namespace {

// Capture threads closed from inside their own callback end by themselves;
// the library waits for them before its code goes away.
struct TmedlUnload {
  ~TmedlUnload() { plat::VideoCapture::WaitForEndedThreads(2000); }
} g_unload;

template <class T, class I>
void Deliver(I** Intf) {
  if (Intf == nullptr) return;
  *Intf = nullptr;
  try {
    T* obj = new T();
    obj->AddRef();
    *Intf = obj;
  } catch (...) {
    // Nothing crosses the library's boundary; the caller sees nil.
  }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void __Get_medl_Sender(Imedl_Sender** Intf) {
  Deliver<TmedlSender>(Intf);
}
extern "C" __attribute__((visibility("default"))) void __Get_medl_Recv(Imedl_Recv** Intf) {
  Deliver<TmedlRecv>(Intf);
}
extern "C" __attribute__((visibility("default"))) void __Get_medl_Recorder(Iv4Recorder** Intf) {
  Deliver<TmedlRecorder>(Intf);
}
