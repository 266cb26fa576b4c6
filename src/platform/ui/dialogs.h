// Modal dialogs of the client (a one-line and a multi-line input, message
// boxes, a yes/no question, the font and colour dialogs), the application title and the screen size.
//
// The windows of the client install the real backend at start-up; until
// then, and in tests, a headless backend answers with scripted results
// (Cancel when nothing is scripted). GUI thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <utility>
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

enum class MessageIcon { Information, Warning, Error };

struct MessageBoxRequest {
  UnicodeString Caption;
  UnicodeString Text;
  MessageIcon Icon = MessageIcon::Information;
};

// A question answered with Yes or No (question icon; No is the answer when
// the box is closed or the program is asked to quit).
struct QuestionRequest {
  UnicodeString Caption;
  UnicodeString Text;
  // Yes is the default button (Enter answers Yes); otherwise No is.
  bool DefaultYes = false;
};

// A font as the font dialog shows and returns it (name, size in points,
// colour 0x00BBGGRR, style and character set).
struct FontChoice {
  UnicodeString Name = u"宋体";
  int Size = 9;
  std::uint32_t Color = 0;
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  int Charset = 1;
  bool operator==(const FontChoice&) const = default;
};

class DialogBackend {
 public:
  virtual ~DialogBackend() = default;
  // Shows the dialog modally and returns how it ended.
  virtual InputDialogResult ShowInput(const InputDialogRequest& request) = 0;
  // A modal message box with an OK button.
  virtual void ShowMessage(const MessageBoxRequest& request) = 0;
  // A modal yes/no question; true when the user chose Yes. Every backend
  // answers it itself (a wrapper passes it on), so that a question is never
  // answered No unseen.
  virtual bool AskYesNo(const QuestionRequest& request) = 0;
  // Width of the primary screen in pixels.
  virtual Integer ScreenWidth() = 0;
  // The font dialog, preset with font; true and the choice in font when the
  // user confirmed.
  virtual bool ShowFont(FontChoice& font) = 0;
  // The colour dialog, preset with color (0x00BBGGRR); true and the choice
  // in color when the user confirmed.
  virtual bool ShowColor(std::uint32_t& color) = 0;
};

// Answers from a script, in order; records every request.
class HeadlessDialogs : public DialogBackend {
 public:
  InputDialogResult ShowInput(const InputDialogRequest& request) override;
  void ShowMessage(const MessageBoxRequest& request) override { messages_.push_back(request); }
  Integer ScreenWidth() override { return screen_width_; }
  bool ShowFont(FontChoice& font) override;
  bool ShowColor(std::uint32_t& color) override;
  bool AskYesNo(const QuestionRequest& request) override;

  void SetScreenWidth(Integer w) { screen_width_ = w; }
  const std::vector<MessageBoxRequest>& Messages() const { return messages_; }
  void QueueOk(UnicodeString text) { answers_.push_back({kModalOk, std::move(text)}); }
  void QueueCancel() { answers_.push_back({kModalCancel, {}}); }
  // The font dialog's next answer: confirmed with this font, or cancelled.
  void QueueFont(const FontChoice& f) { fonts_.push_back({true, f}); }
  void QueueFontCancel() { fonts_.push_back({false, {}}); }
  const std::vector<FontChoice>& FontRequests() const { return fontRequests_; }
  // The colour dialog's next answer: confirmed with this colour, or cancelled.
  void QueueColor(std::uint32_t c) { colors_.push_back({true, c}); }
  void QueueColorCancel() { colors_.push_back({false, 0}); }
  // The colours the dialog was opened with.
  const std::vector<std::uint32_t>& ColorRequests() const { return colorRequests_; }
  // The next questions' answers, in order; No when none is scripted.
  void QueueYes() { yesNo_.push_back(true); }
  void QueueNo() { yesNo_.push_back(false); }
  const std::vector<QuestionRequest>& Questions() const { return questions_; }
  const std::vector<InputDialogRequest>& Requests() const { return requests_; }
  void Reset() {
    answers_.clear();
    requests_.clear();
    messages_.clear();
    fonts_.clear();
    fontRequests_.clear();
    colors_.clear();
    colorRequests_.clear();
    yesNo_.clear();
    questions_.clear();
    screen_width_ = 1366;
  }

 private:
  std::vector<MessageBoxRequest> messages_;
  Integer screen_width_ = 1366;
  std::deque<InputDialogResult> answers_;
  std::vector<InputDialogRequest> requests_;
  std::deque<std::pair<bool, FontChoice>> fonts_;
  std::vector<FontChoice> fontRequests_;
  std::deque<std::pair<bool, std::uint32_t>> colors_;
  std::vector<std::uint32_t> colorRequests_;
  std::deque<bool> yesNo_;
  std::vector<QuestionRequest> questions_;
};

// The backend in use (the process-wide headless one unless another is set).
DialogBackend& Dialogs();
// Installs a backend (not owned); nullptr restores the headless one.
void SetDialogBackend(DialogBackend* backend);
HeadlessDialogs& HeadlessDialogBackend();

// The application's title (caption of its message boxes and task entry).
void SetApplicationTitle(const UnicodeString& title);
UnicodeString ApplicationTitle();

}  // namespace plat
