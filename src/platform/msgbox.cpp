/*
 * Holds the process-wide choice of message box backend; while the pointer is null, boxes go to the
 * recording one.
 */
#include "msgbox.h"

namespace plat {
namespace {
MsgBoxBackend* g_backend = nullptr;
}  // namespace

RecordingMsgBoxes& RecordingMsgBoxBackend() {
  static RecordingMsgBoxes recording;
  return recording;
}

MsgBoxBackend& MsgBoxes() { return g_backend ? *g_backend : RecordingMsgBoxBackend(); }

void SetMsgBoxBackend(MsgBoxBackend* backend) { g_backend = backend; }

}  // namespace plat
