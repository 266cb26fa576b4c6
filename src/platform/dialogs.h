// Modal input dialogs of the client: a one-line and a multi-line input.
//
// The windows of the client install the real backend at start-up; until
// then, and in tests, a headless backend answers with scripted results
// (Cancel when nothing is scripted). GUI thread only.
#pragma once

#include <deque>
#include <vector>

#include "types.h"

namespace plat {

enum class InputDialogKind { Line, Memo };

// Modal results as the dialogs return them.
constexpr Integer kModalOk = 1;
constexpr Integer kModalCancel = 2;

struct InputDialogRequest {
  InputDialogKind Kind = InputDialogKind::Line;
  UnicodeString Caption;
  UnicodeString Prompt;
  UnicodeString Text;
};

struct InputDialogResult {
  Integer ModalResult = kModalCancel;
  UnicodeString Text;  // the accepted text after OK
};

class DialogBackend {
 public:
  virtual ~DialogBackend() = default;
  // Shows the dialog modally and returns how it ended.
  virtual InputDialogResult ShowInput(const InputDialogRequest& request) = 0;
};

// Answers from a script, in order; records every request.
class HeadlessDialogs : public DialogBackend {
 public:
  InputDialogResult ShowInput(const InputDialogRequest& request) override;
  void QueueOk(UnicodeString text) { answers_.push_back({kModalOk, std::move(text)}); }
  void QueueCancel() { answers_.push_back({kModalCancel, {}}); }
  const std::vector<InputDialogRequest>& Requests() const { return requests_; }
  void Reset() {
    answers_.clear();
    requests_.clear();
  }

 private:
  std::deque<InputDialogResult> answers_;
  std::vector<InputDialogRequest> requests_;
};

// The backend in use (the process-wide headless one unless another is set).
DialogBackend& Dialogs();
// Installs a backend (not owned); nullptr restores the headless one.
void SetDialogBackend(DialogBackend* backend);
HeadlessDialogs& HeadlessDialogBackend();

}  // namespace plat
