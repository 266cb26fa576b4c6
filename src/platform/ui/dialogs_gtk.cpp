// GTK message boxes and input dialogs. Each runs in the GUI loop's RunUntil
// rather than gtk_dialog_run, so timers and posted work go on while it shows
// and a quit request closes it.
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>

#include "dialogs.h"
#include "dialogs_ui.h"
#include "forms.h"
#include "loop.h"
#include "text.h"
#include "window.h"

namespace plat {

namespace {

// The buttons speak the programs' language, whatever the desktop's locale.
constexpr char kOk[] = "确定";
constexpr char kCancel[] = "取消";
constexpr char kYes[] = "是";
constexpr char kNo[] = "否";

// Runs a dialog until it answers or the program is asked to quit; returns
// the GTK response (GTK_RESPONSE_NONE after a quit request).
struct Answer {
  int response = GTK_RESPONSE_NONE;
  bool answered = false;
};

void OnResponse(GtkDialog*, gint r, gpointer p) {
  auto* a = static_cast<Answer*>(p);
  a->response = r;
  a->answered = true;
}

// The text of an input dialog, taken in a handler of "response", which
// runs before RunDialog destroys the widgets.
struct InputText {
  GtkWidget* entry = nullptr;
  GtkTextBuffer* buffer = nullptr;
  std::string text;
};

void OnInputResponse(GtkDialog*, gint, gpointer p) {
  auto* r = static_cast<InputText*>(p);
  if (r->entry) {
    r->text = gtk_entry_get_text(GTK_ENTRY(r->entry));
  } else if (r->buffer) {
    GtkTextIter a, b;
    gtk_text_buffer_get_bounds(r->buffer, &a, &b);
    gchar* t = gtk_text_buffer_get_text(r->buffer, &a, &b, FALSE);
    r->text = t ? t : "";
    g_free(t);
  }
}

// Closing the box (Escape, the title bar's close button) answers
// GTK_RESPONSE_DELETE_EVENT through the dialog's own handler, which then
// lets GTK destroy the window; this one, connected after it, keeps the
// window alive for RunDialog, which destroys it itself.
gboolean KeepOnDelete(GtkWidget*, GdkEvent*, gpointer) { return TRUE; }

int RunDialog(GtkWidget* dialog) {
  Form::CancelCaptures();
  Answer answer;
  g_object_ref(dialog);
  const gulong id = g_signal_connect(dialog, "response", G_CALLBACK(OnResponse), &answer);
  const gulong keep = g_signal_connect(dialog, "delete-event", G_CALLBACK(KeepOnDelete), nullptr);
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  gtk_widget_show_all(dialog);
  gtk_window_present(GTK_WINDOW(dialog));
  GuiLoop().RunUntil([&] { return answer.answered; });
  g_signal_handler_disconnect(dialog, id);
  g_signal_handler_disconnect(dialog, keep);
  gtk_widget_destroy(dialog);
  g_object_unref(dialog);
  return answer.response;
}

class GtkDialogs : public DialogBackend {
 public:
  InputDialogResult ShowInput(const InputDialogRequest& request) override {
    GtkWidget* dialog = gtk_dialog_new_with_buttons(ToUtf8(request.Caption).c_str(), nullptr, GTK_DIALOG_MODAL,
                                                    kOk, GTK_RESPONSE_OK, kCancel, GTK_RESPONSE_CANCEL, nullptr);
    GtkWidget* area = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
    gtk_container_set_border_width(GTK_CONTAINER(area), 8);
    gtk_box_pack_start(GTK_BOX(area), gtk_label_new(ToUtf8(request.Prompt).c_str()), FALSE, FALSE, 4);
    const std::string text = ToUtf8(request.Text);
    GtkWidget* entry = nullptr;
    GtkTextBuffer* buffer = nullptr;
    if (request.Kind == InputDialogKind::Line) {
      entry = gtk_entry_new();
      gtk_entry_set_text(GTK_ENTRY(entry), text.c_str());
      gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
      gtk_box_pack_start(GTK_BOX(area), entry, FALSE, FALSE, 4);
    } else {
      GtkWidget* view = gtk_text_view_new();
      buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
      gtk_text_buffer_set_text(buffer, text.c_str(), -1);
      GtkWidget* scroll = gtk_scrolled_window_new(nullptr, nullptr);
      gtk_widget_set_size_request(scroll, 320, 160);
      gtk_container_add(GTK_CONTAINER(scroll), view);
      gtk_box_pack_start(GTK_BOX(area), scroll, TRUE, TRUE, 4);
    }
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    InputDialogResult result;
    InputText read{entry, buffer, {}};
    g_signal_connect(dialog, "response", G_CALLBACK(OnInputResponse), &read);
    if (RunDialog(dialog) == GTK_RESPONSE_OK) {
      result.ModalResult = kModalOk;
      result.Text = FromUtf8(read.text);
    }
    return result;
  }

  void ShowMessage(const MessageBoxRequest& request) override {
    GtkMessageType type = GTK_MESSAGE_INFO;
    if (request.Icon == MessageIcon::Warning) type = GTK_MESSAGE_WARNING;
    if (request.Icon == MessageIcon::Error) type = GTK_MESSAGE_ERROR;
    // The text goes in as text, never as markup.
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, type, GTK_BUTTONS_NONE, "%s",
                                               ToUtf8(request.Text).c_str());
    gtk_dialog_add_button(GTK_DIALOG(dialog), kOk, GTK_RESPONSE_OK);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    gtk_window_set_title(GTK_WINDOW(dialog), ToUtf8(request.Caption).c_str());
    RunDialog(dialog);
  }

  bool AskYesNo(const QuestionRequest& request) override {
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE,
                                               "%s", ToUtf8(request.Text).c_str());
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), kYes, GTK_RESPONSE_YES, kNo, GTK_RESPONSE_NO, nullptr);
    gtk_window_set_title(GTK_WINDOW(dialog), ToUtf8(request.Caption).c_str());
    const int def = request.DefaultYes ? GTK_RESPONSE_YES : GTK_RESPONSE_NO;
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), def);
    // Enter answers with the default: its button holds the focus.
    if (GtkWidget* b = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), def)) gtk_widget_grab_focus(b);
    return RunDialog(dialog) == GTK_RESPONSE_YES;
  }

  // GTK's colour chooser; colours are 0x00BBGGRR on both sides.
  bool ShowColor(std::uint32_t& color) override {
    GtkWidget* dialog = gtk_color_chooser_dialog_new(nullptr, nullptr);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_color_chooser_set_use_alpha(GTK_COLOR_CHOOSER(dialog), FALSE);
    GdkRGBA rgba{(color & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0, ((color >> 16) & 0xFF) / 255.0, 1.0};
    gtk_color_chooser_set_rgba(GTK_COLOR_CHOOSER(dialog), &rgba);
    // The choice is read before RunDialog destroys the widget.
    struct Chosen {
      GdkRGBA rgba{};
    } chosen;
    g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint, gpointer p) {
                       gtk_color_chooser_get_rgba(GTK_COLOR_CHOOSER(d), &static_cast<Chosen*>(p)->rgba);
                     }),
                     &chosen);
    if (RunDialog(dialog) != GTK_RESPONSE_OK) return false;
    const auto byte = [](double v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    color = byte(chosen.rgba.red) | byte(chosen.rgba.green) << 8 | byte(chosen.rgba.blue) << 16;
    return true;
  }

  // GTK's font chooser for the face, size, weight and slant; the colour,
  // underline and character set it does not offer stay as they came.
  bool ShowFont(FontChoice& font) override {
    GtkWidget* dialog = gtk_font_chooser_dialog_new(nullptr, nullptr);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    PangoFontDescription* preset = pango_font_description_new();
    pango_font_description_set_family(preset, ToUtf8(font.Name).c_str());
    pango_font_description_set_size(preset, std::max(font.Size, 1) * PANGO_SCALE);
    pango_font_description_set_weight(preset, font.Bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(preset, font.Italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    gtk_font_chooser_set_font_desc(GTK_FONT_CHOOSER(dialog), preset);
    pango_font_description_free(preset);
    // The choice is read before RunDialog destroys the widget.
    struct Chosen {
      PangoFontDescription* desc = nullptr;
    } chosen;
    g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint, gpointer p) {
                       auto* c = static_cast<Chosen*>(p);
                       if (!c->desc) c->desc = gtk_font_chooser_get_font_desc(GTK_FONT_CHOOSER(d));
                     }),
                     &chosen);
    const bool ok = RunDialog(dialog) == GTK_RESPONSE_OK && chosen.desc;
    if (ok) {
      if (const char* family = pango_font_description_get_family(chosen.desc)) font.Name = FromUtf8(family);
      const int size = pango_font_description_get_size(chosen.desc) / PANGO_SCALE;
      if (size > 0) font.Size = size;
      font.Bold = pango_font_description_get_weight(chosen.desc) >= PANGO_WEIGHT_BOLD;
      font.Italic = pango_font_description_get_style(chosen.desc) != PANGO_STYLE_NORMAL;
    }
    if (chosen.desc) pango_font_description_free(chosen.desc);
    return ok;
  }

  Integer ScreenWidth() override { return ScreenRect().Width(); }
};

}  // namespace

bool UseWindowDialogs() {
  if (ActiveUiBackend() != UiBackend::Gtk) return false;
  static GtkDialogs dialogs;
  SetDialogBackend(&dialogs);
  return true;
}

}  // namespace plat
