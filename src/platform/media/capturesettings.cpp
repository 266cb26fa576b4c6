/*
 * Shows a camera's settings as rows in a window and sends changes to the camera. The constructor
 * fetches the list of settings once; painting and mouse handling then work from that list and
 * share TrackRect and BoxRect, so what is drawn and what is clicked agree. A press finds its row
 * through RowAt: a box toggles at once, while a slider starts a drag that runs through SlideTo.
 * Both end in Apply, where a value is sent and stored.
 */
#include "capturesettings.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "text.h"

namespace plat {
namespace {

constexpr std::uint32_t kBack = 0xFFF0F0F0u;
constexpr double kTextGrey = 0.1;
const char* const kFont = "Tahoma 9";

void Text(cairo_t* cr, const std::string& utf8, double x, double y) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_from_string(kFont);
  pango_layout_set_font_description(layout, font);
  pango_layout_set_text(layout, utf8.c_str(), static_cast<int>(utf8.size()));
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, layout);
  pango_font_description_free(font);
  g_object_unref(layout);
}

}  // namespace

// controls_ is filled through capture_ because the parameter has been moved from by then, which
// depends on capture_ being declared first. capture must not be null.
CaptureSettingsForm::CaptureSettingsForm(std::shared_ptr<VideoCapture> capture,
                                         const UnicodeString& caption)
    : capture_(std::move(capture)), controls_(capture_->Controls()) {
  SetupFonts();
  // At least one row, which leaves space for the message painted when there are no settings. Three
  // settings give a height of 20 + 108 = 128.
  const int rows = std::max<int>(1, static_cast<int>(controls_.size()));
  const Rect screen = ScreenRect();
  const int h = 2 * kMargin + rows * kRowHeight;
  SetBounds(screen.Left + (screen.Width() - kWidth) / 2, screen.Top + (screen.Height() - h) / 2, kWidth, h);
  SetColor(kBack);
  GetWindow().SetTitle(caption);
}

Rect CaptureSettingsForm::TrackRect(std::size_t i) const {
  const int top = kMargin + static_cast<int>(i) * kRowHeight;
  return {kTrackLeft, top + 8, kTrackLeft + kTrackWidth, top + kRowHeight - 8};
}

Rect CaptureSettingsForm::BoxRect(std::size_t i) const {
  const int top = kMargin + static_cast<int>(i) * kRowHeight;
  return {kTrackLeft, top + 10, kTrackLeft + 16, top + 26};
}

int CaptureSettingsForm::RowAt(int y) const {
  // Needed because integer division rounds toward zero: y = 5 would give -5 / 36 = 0 and count as
  // row 0.
  if (y < kMargin) return -1;
  const int row = (y - kMargin) / kRowHeight;
  return row < static_cast<int>(controls_.size()) ? row : -1;
}

void CaptureSettingsForm::Apply(std::size_t i, int value) {
  Setting& c = controls_[i];
  value = std::clamp(value, c.Minimum, c.Maximum);
  // Many positions of a drag land on the same value; those stop here without a call to the camera.
  if (value == c.Value) return;
  // A refused change leaves c.Value alone, so the repaint shows the last accepted value.
  if (capture_->SetControl(c.Id, value)) c.Value = value;
  InvalidateAll();
}

void CaptureSettingsForm::SlideTo(std::size_t i, int x) {
  const Setting& c = controls_[i];
  const double at = std::clamp(static_cast<double>(x - kTrackLeft) / kTrackWidth, 0.0, 1.0);
  const double raw = c.Minimum + at * (static_cast<double>(c.Maximum) - c.Minimum);
  // Steps are counted from Minimum, not from zero. With a range of 10 to 110 in steps of 5, x =
  // 200 gives at = 0.3125 and raw = 41.25, which is 6.25 steps; rounded to 6, the value is 40.
  const int steps = static_cast<int>(std::lround((raw - c.Minimum) / c.Step));
  Apply(i, c.Minimum + steps * c.Step);
}

void CaptureSettingsForm::MouseDown(MouseButton b, int x, int y, unsigned, ClickKind) {
  if (b != MouseButton::Left) return;
  const int row = RowAt(y);
  if (row < 0) return;
  const std::size_t i = static_cast<std::size_t>(row);
  if (controls_[i].Boolean) {
    if (BoxRect(i).Contains(x, y)) Apply(i, controls_[i].Value ? 0 : 1);
    return;
  }
  const Rect t = TrackRect(i);
  // The 6 extra pixels take in the handle, which is drawn up to 4 pixels past either end of the
  // track; SlideTo clamps such positions.
  if (x < t.Left - 6 || x > t.Right + 6) return;
  dragging_ = row;
  // Keeps moves and the release coming when the pointer leaves the window; the drag stays with its
  // row whatever y is.
  SetCapture();
  SlideTo(i, x);
}

void CaptureSettingsForm::MouseMove(int x, int, unsigned) {
  if (dragging_ >= 0) SlideTo(static_cast<std::size_t>(dragging_), x);
}

void CaptureSettingsForm::MouseUp(MouseButton b, int x, int, unsigned) {
  if (b != MouseButton::Left || dragging_ < 0) return;
  SlideTo(static_cast<std::size_t>(dragging_), x);
  dragging_ = -1;
  ReleaseCapture();
}

void CaptureSettingsForm::PaintBackground(Bitmap32& surface, int ox, int oy, const Rect& dirty) {
  Form::PaintBackground(surface, ox, oy, dirty);
  const int w = std::min(Width(), surface.Width - ox), h = std::min(Height(), surface.Height - oy);
  if (w <= 0 || h <= 0) return;
  // The rows are drawn whole into an opaque picture, then copied over.
  cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cairo_t* cr = cairo_create(img);
  cairo_set_source_rgb(cr, ((kBack >> 16) & 255) / 255.0, ((kBack >> 8) & 255) / 255.0, (kBack & 255) / 255.0);
  cairo_paint(cr);
  if (controls_.empty()) {
    cairo_set_source_rgb(cr, kTextGrey, kTextGrey, kTextGrey);
    Text(cr, "没有可以调节的设置", kMargin + 2, kMargin + 10);
  }
  for (std::size_t i = 0; i < controls_.size(); ++i) {
    const Setting& c = controls_[i];
    const double top = kMargin + static_cast<double>(i) * kRowHeight;
    cairo_set_source_rgb(cr, kTextGrey, kTextGrey, kTextGrey);
    Text(cr, c.Name, kMargin + 2, top + 10);
    if (c.Boolean) {
      const Rect b = BoxRect(i);
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_rectangle(cr, b.Left + 0.5, b.Top + 0.5, b.Width() - 1, b.Height() - 1);
      cairo_fill_preserve(cr);
      cairo_set_source_rgb(cr, 0.35, 0.35, 0.35);
      cairo_set_line_width(cr, 1);
      cairo_stroke(cr);
      if (c.Value) {
        cairo_set_source_rgb(cr, 0.1, 0.4, 0.8);
        cairo_rectangle(cr, b.Left + 4, b.Top + 4, b.Width() - 8, b.Height() - 8);
        cairo_fill(cr);
      }
      continue;
    }
    const Rect t = TrackRect(i);
    const double mid = (t.Top + t.Bottom) / 2.0;
    cairo_set_source_rgb(cr, 0.6, 0.6, 0.6);
    cairo_rectangle(cr, t.Left, mid - 2, t.Width(), 4);
    cairo_fill(cr);
    const double span = static_cast<double>(c.Maximum) - c.Minimum;
    // A range of zero width puts the handle at the left end instead of dividing by zero.
    const double at = span > 0 ? (c.Value - c.Minimum) / span : 0;
    const double x = t.Left + at * t.Width();
    cairo_set_source_rgb(cr, 0.1, 0.4, 0.8);
    cairo_rectangle(cr, x - 4, t.Top, 8, t.Height());
    cairo_fill(cr);
    cairo_set_source_rgb(cr, kTextGrey, kTextGrey, kTextGrey);
    Text(cr, std::to_string(c.Value), t.Right + 10, top + 10);
  }
  cairo_destroy(cr);
  // Completes pending drawing before the pixels are read directly.
  cairo_surface_flush(img);
  const unsigned char* data = cairo_image_surface_get_data(img);
  const int stride = cairo_image_surface_get_stride(img);
  const Rect r = IntersectRect(dirty, {0, 0, w, h});
  for (int y = r.Top; y < r.Bottom; ++y) {
    const auto* src = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
    std::uint32_t* dst = surface.Row(y + oy) + ox;
    // Cairo leaves the top byte of an RGB24 pixel undefined, so alpha is set to opaque here.
    for (int x = r.Left; x < r.Right; ++x) dst[x] = src[x] | 0xFF000000u;
  }
  cairo_surface_destroy(img);
}

std::unique_ptr<Form> MakeCaptureSettingsForm(std::shared_ptr<VideoCapture> capture,
                                              const UnicodeString& caption) {
  return std::make_unique<CaptureSettingsForm>(std::move(capture), caption);
}

}  // namespace plat
