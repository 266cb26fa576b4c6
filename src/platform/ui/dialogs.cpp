/*
 * Answers dialogs from scripted queues and keeps the process-wide backend pointer and title. Each
 * scripted call records its request first and then takes the oldest queued answer, so a request is
 * on record even when its queue is empty.
 */
#include "dialogs.h"

namespace plat {
namespace {
DialogBackend* g_backend = nullptr;
UnicodeString g_title;
}  // namespace

InputDialogResult HeadlessDialogs::ShowInput(const InputDialogRequest& request) {
  requests_.push_back(request);
  if (answers_.empty()) return {kModalCancel, {}};
  InputDialogResult r = std::move(answers_.front());
  answers_.pop_front();
  return r;
}

bool HeadlessDialogs::ShowFont(FontChoice& font) {
  fontRequests_.push_back(font);
  if (fonts_.empty()) return false;
  // Copied before pop_front, which destroys the queued element.
  const auto [ok, chosen] = fonts_.front();
  fonts_.pop_front();
  // A cancelled answer leaves the caller's font unchanged.
  if (ok) font = chosen;
  return ok;
}

bool HeadlessDialogs::ShowColor(std::uint32_t& color) {
  colorRequests_.push_back(color);
  if (colors_.empty()) return false;
  const auto [ok, chosen] = colors_.front();
  colors_.pop_front();
  if (ok) color = chosen;
  return ok;
}

bool HeadlessDialogs::AskYesNo(const QuestionRequest& request) {
  questions_.push_back(request);
  if (yesNo_.empty()) return false;
  const bool yes = yesNo_.front();
  yesNo_.pop_front();
  return yes;
}

HeadlessDialogs& HeadlessDialogBackend() {
  static HeadlessDialogs headless;
  return headless;
}

// Looked up at each call, so a newly set backend serves the next dialog.
DialogBackend& Dialogs() { return g_backend ? *g_backend : HeadlessDialogBackend(); }

void SetDialogBackend(DialogBackend* backend) { g_backend = backend; }

void SetApplicationTitle(const UnicodeString& title) { g_title = title; }
UnicodeString ApplicationTitle() { return g_title; }

}  // namespace plat
