// Modal message boxes with an OK button.
//
// The windows of a program install the real backend at start-up; until
// then, and in tests, a headless backend records every box and answers OK
// at once. GUI thread only.
#pragma once

#include <vector>

#include "types.h"

namespace plat {

enum class MsgBoxIcon { Information, Warning, Error };

struct MsgBoxEntry {
  UnicodeString Caption;
  UnicodeString Text;
  MsgBoxIcon Icon = MsgBoxIcon::Information;
};

class MsgBoxBackend {
 public:
  virtual ~MsgBoxBackend() = default;
  // Shows the box without owner and returns when it is closed.
  virtual void Show(const MsgBoxEntry& box) = 0;
};

// Records every box; each is taken as answered at once.
class RecordingMsgBoxes : public MsgBoxBackend {
 public:
  void Show(const MsgBoxEntry& box) override { shown_.push_back(box); }
  const std::vector<MsgBoxEntry>& Shown() const { return shown_; }
  void Clear() { shown_.clear(); }

 private:
  std::vector<MsgBoxEntry> shown_;
};

// The backend in use (the process-wide recording one unless another is set).
MsgBoxBackend& MsgBoxes();
// Installs a backend (not owned); nullptr restores the recording one.
void SetMsgBoxBackend(MsgBoxBackend* backend);
RecordingMsgBoxes& RecordingMsgBoxBackend();

inline void ShowMsgBox(const UnicodeString& caption, const UnicodeString& text,
                       MsgBoxIcon icon = MsgBoxIcon::Information) {
  MsgBoxes().Show({caption, text, icon});
}

}  // namespace plat
