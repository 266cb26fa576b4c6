// The drawing kit and the skinned form on a real GTK window under
// xvfb-run, with a small dialog of native controls beside it: the screen
// is photographed with ImageMagick `import` (kept as the PNG named by the
// first argument) and its pixels are checked where the frame's cut-out
// corners, the title buttons, the digit numbers and the dialog's controls
// should be. Exit 0 on success, 77 when no display, 1 on failure.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "forms.h"
#include "gfx.h"
#include "loop.h"
#include "smoke_run.h"
#include "stdctls.h"
#include "text.h"
#include "ud2Base.h"
#include "ud2Layers.h"
#include "ufrmbaseForm.h"
#include "window.h"

using smoke::Check;

namespace {

// Opaque colours with alpha in the top byte. The pictures painted with them are saved as files,
// loaded by the controls and then looked for on the screenshot by exact value, so a colour changed
// on one side only makes a check fail.
constexpr std::uint32_t kMagenta = 0xFFFF00FFu;
constexpr std::uint32_t kRim = 0xFF5A3A22u;
constexpr std::uint32_t kFelt = 0xFF1E5A3Au;
constexpr std::uint32_t kGold = 0xFFF0C020u;

// Writes a 32-bit BMP: 54 header bytes, then the pixels. For the 300 x 300 frame that is 54 +
// 360,000 = 360,054 bytes. Rows go out from the bottom up, as the format expects for a positive
// height, and need no padding because four bytes per pixel keep them aligned.
bool SaveBmp(const std::string& path, const plat::Bitmap32& pic) {
  std::vector<Byte> d;
  // The low byte goes first; u32 relies on this and sends its low half first as well.
  const auto u16 = [&](unsigned v) { d.push_back(Byte(v)), d.push_back(Byte(v >> 8)); };
  const auto u32 = [&](std::uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
  const std::uint32_t size = 54 + 4u * pic.Width * pic.Height;
  d.push_back('B'), d.push_back('M');
  u32(size), u32(0), u32(54), u32(40), u32(pic.Width), u32(pic.Height), u16(1), u16(32), u32(0), u32(size - 54),
      u32(2835), u32(2835), u32(0), u32(0);
  for (int y = pic.Height - 1; y >= 0; --y)
    for (int x = 0; x < pic.Width; ++x) u32(pic.Row(y)[x]);
  return plat::WriteFileBytes(path, d);
}

// The frame: a rounded board on magenta, a wooden rim with a darker title
// band, felt inside.
plat::Bitmap32 FramePicture() {
  plat::Bitmap32 b;
  (void)b.Resize(300, 300);
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 300; ++x) {
      // How far the pixel lies inside the 16-pixel corner zones, 0 elsewhere. At (0, 0) both are
      // 16 and 512 > 256 gives magenta; at (0, 16) only cx is 16, and 256 is not above 256, so the
      // rim begins there.
      const int cx = x < 16 ? 16 - x : x > 283 ? x - 283 : 0, cy = y < 16 ? 16 - y : y > 283 ? y - 283 : 0;
      std::uint32_t c;
      // The order of the tests decides: corners win over the rim, and the rim over the title band.
      // The band adds one step of red and green per row, so at y = 33 red is 0x3A + 0x21 = 0x5B
      // and does not run over into the next channel.
      if (cx * cx + cy * cy > 256) c = kMagenta;
      else if (x < 8 || x >= 292 || y >= 292) c = kRim;
      else if (y < 34) c = 0xFF3A2416u + std::uint32_t(y) * 0x010100u;
      else c = kFelt;
      b.Row(y)[x] = c;
    }
  return b;
}

// A strip of frames, each a rounded tile in its own shade with a glyph.
plat::Bitmap32 ButtonStrip(int frames, int w, int h, const std::u16string& glyph, std::uint32_t base) {
  plat::TBitmap32 b(frames * w, h);
  b.Clear(0);
  // The sums work on the whole number without a carry between channels, so each channel of base
  // must lie between 0x10 and 0xDF. There are four shades, which limits frames to 4; the last is
  // the grey that the disabled chip must show.
  const std::uint32_t shades[4] = {base, base + 0x202020u, base - 0x101010u, 0xFF808080u};
  for (int f = 0; f < frames; ++f) {
    b.FillRect({f * w + 1, 1, f * w + w - 1, h - 1}, shades[f]);
    b.Font() = {u"宋体", 9, true, false, 0xFFFFFF};
    const plat::TextSize ts = b.TextExtent(glyph);
    b.Textout(f * w + (w - ts.Width) / 2, (h - ts.Height) / 2, glyph);
  }
  return b;
}

// Digit frames 0..9, then (frames 12) the ten-thousands and
// hundred-millions signs, gold on transparent.
plat::Bitmap32 DigitStrip(int frames) {
  const std::u16string glyphs[12] = {u"0", u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9", u"万", u"亿"};
  plat::TBitmap32 b(frames * 18, 24);
  b.Clear(0);
  plat::Font32 f{u"黑体", 14, true, false, kGold & 0xFFFFFF};
  for (int i = 0; i < frames; ++i) {
    plat::TBitmap32 cell(18, 24);
    // Gold with alpha 0 instead of plain 0, so the cell holds no other colour for the edges of the
    // glyph to mix with.
    cell.Clear(kGold & 0xFFFFFF);
    cell.Font() = f;
    const plat::TextSize ts = cell.TextExtent(glyphs[i]);
    cell.Textout((18 - ts.Width) / 2, (24 - ts.Height) / 2, glyphs[i]);
    // Copied pixel by pixel, alpha included, instead of being drawn over the strip.
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 18; ++x) b.Row(y)[i * 18 + x] = cell.Row(y)[x];
  }
  return b;
}

// An icon file with one PNG picture.
bool SaveIco(const std::string& path) {
  plat::Bitmap32 pic;
  (void)pic.Resize(32, 32);
  // A gold disc with a radius of just under 15 around (16, 16), transparent outside.
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) pic.Row(y)[x] = (x - 16) * (x - 16) + (y - 16) * (y - 16) < 225 ? kGold : 0;
  const std::vector<Byte> png = plat::EncodePng(pic);
  // Six bytes of file header for one picture and the first eight of its entry: 32 x 32, one plane,
  // 32 bits. The two loops add the PNG's length and its offset, low byte first; 14 + 4 + 4 = 22 is
  // where the PNG begins.
  std::vector<Byte> d = {0, 0, 1, 0, 1, 0, 32, 32, 0, 0, 1, 0, 32, 0};
  for (int i = 0; i < 4; ++i) d.push_back(Byte(png.size() >> (8 * i)));
  for (int i = 0; i < 4; ++i) d.push_back(Byte(22u >> (8 * i)));
  d.insert(d.end(), png.begin(), png.end());
  return plat::WriteFileBytes(path, d);
}

// Alpha is forced to opaque, so pixels compare with the constants above whatever the screenshot
// holds there. Outside the picture the result is 0, which no pixel inside can give.
std::uint32_t At(const plat::Bitmap32& pic, int x, int y) {
  if (x < 0 || y < 0 || x >= pic.Width || y >= pic.Height) return 0;
  return pic.Row(y)[x] | 0xFF000000u;
}

// The right and bottom edges do not count, and the rectangle is cut to the picture first; one
// lying wholly outside gives 0.
int CountColour(const plat::Bitmap32& pic, const plat::Rect& r, std::uint32_t c) {
  int n = 0;
  for (int y = std::max(r.Top, 0); y < std::min(r.Bottom, pic.Height); ++y)
    for (int x = std::max(r.Left, 0); x < std::min(r.Right, pic.Width); ++x) n += At(pic, x, y) == c;
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  plat::UseUiBackend(plat::UiBackend::Gtk);
  // The choice of GTK is only a request, so what became active decides whether the run is skipped.
  if (plat::ActiveUiBackend() != plat::UiBackend::Gtk) {
    std::puts("no display: skipped");
    return 77;
  }
  plat::SetupFonts();
  plat::Loop& loop = plat::SelectLoop(plat::LoopBackend::GLib);
  // The process number keeps runs at the same time apart. The closing slash is needed because file
  // names are simply appended.
  const std::string dir = "/tmp/pelu_kit_" + std::to_string(::getpid()) + "/";
  std::filesystem::create_directories(dir);
  SaveBmp(dir + "main.bmp", FramePicture());
  SaveBmp(dir + "b_Close.bmp", ButtonStrip(3, 26, 20, u"×", 0xFFB03020u));
  SaveBmp(dir + "b_Max.bmp", ButtonStrip(3, 26, 20, u"□", 0xFF505050u));
  SaveBmp(dir + "b_Min.bmp", ButtonStrip(3, 26, 20, u"－", 0xFF505050u));
  SaveBmp(dir + "chip.bmp", ButtonStrip(4, 60, 40, u"100", 0xFF2060C0u));
  SaveBmp(dir + "num.bmp", DigitStrip(12));
  SaveBmp(dir + "num10.bmp", DigitStrip(10));
  SaveIco(dir + "app.ico");

  TfrmbaseForm table;
  table.SetBounds(20, 20, 755, 620);
  // Receives only the directory, so the pictures of the title buttons must already be there under
  // their names.
  table.BuildTitleBar(dir);
  table.Fixed = true;
  table.SetFramePicture(dir + "main.bmp");
  table.L_Caption()->SetCaption(plat::ToAnsi(u"图层样例"));
  TD2_Manager& m = table.D2();
  TD2_Button* chip = m.Add<TD2_Button>();
  chip->SetLeftTop(40, 80);
  chip->LoadStrip(dir + "chip.bmp", 4);
  TD2_Button* off = m.Add<TD2_Button>();
  off->SetLeftTop(120, 80);
  off->LoadStrip(dir + "chip.bmp", 4);
  off->SetEnabled(false);
  Td2_Num* money = m.Add<Td2_Num>();
  money->SetLeftTop(40, 160);
  money->LoadDigits(dir + "num.bmp");
  // Shown as 1亿2345万6789: nine digits and two signs, the eleven cells of 18 pixels that are
  // searched below.
  money->SetValue(123456789);
  Td2_Num* rounded = m.Add<Td2_Num>();
  rounded->SetLeftTop(40, 200);
  rounded->LoadDigits(dir + "num.bmp");
  // Rounds up to 10000, which is drawn as 1万0; cutting off the fraction would leave four nines and
  // fill a fourth cell.
  rounded->SetValue(9999.6);
  Td2_10Num* count = m.Add<Td2_10Num>();
  count->SetLeftTop(40, 240);
  count->LoadDigits(dir + "num10.bmp");
  count->SetValue(305);
  TD2_Lable2* big = m.Add<TD2_Lable2>();
  big->SetLocation({40, 300, 500, 340});
  big->Font.Size = 20;
  big->Font.Color = 0xFFFF00;
  big->Opacity = 160;
  big->SetCaption(plat::ToAnsi(u"半透明的大字"));
  TD2_Lable* small = m.Add<TD2_Lable>();
  small->SetLocation({40, 350, 300, 370});
  small->Font.Color = 0xFFFFFF;
  small->SetCaption(plat::ToAnsi(u"小字 left"));
  TD2_PathImage* ghost = m.Add<TD2_PathImage>();
  ghost->LoadPicture(dir + "chip.bmp");
  ghost->Path.Add({300, 80, 100000, 255, 0, 0});
  ghost->Path.Add({380, 80, 100000, 120, 0, 0});
  ghost->StartPath();
  ghost->Index = 1;
  ghost->Tick();
  table.Show();

  plat::Form dialog;
  dialog.GetWindow().SetDialogFrame(true);
  dialog.GetWindow().SetTitle(u" 样例对话框");
  dialog.SetBounds(800, 60, 398, 231);
  const bool icon = dialog.LoadIconFile(dir + "app.ico");
  plat::NativeLabel label;
  label.SetParent(&dialog);
  label.SetBounds(20, 20, 200, 20);
  label.SetCaption(u"请输入帐号及密码");
  plat::NativeCheckBox check;
  check.SetParent(&dialog);
  check.SetBounds(20, 50, 90, 20);
  check.SetColor(0xFF323232u);
  check.SetFont({u"宋体", 9, false, false, 0xFFFFFF});
  check.SetCaption(u"自动排庄");
  check.SetChecked(true);
  plat::NativeMemo memo;
  memo.SetParent(&dialog);
  memo.SetBounds(20, 80, 358, 90);
  memo.SetColor(0xFF102030u);
  memo.SetFont({u"宋体", 10, false, false, 0xFFFFFF});
  memo.SetReadOnly(true);
  for (int i = 1; i <= 30; ++i) memo.AddLine(u"第 " + plat::FromUtf8(std::to_string(i)) + u" 行");
  memo.ScrollToEnd();
  plat::NativeButton ok;
  ok.SetParent(&dialog);
  ok.SetBounds(220, 185, 70, 28);
  ok.SetCaption(u"登录");
  plat::NativeButton cancel;
  cancel.SetParent(&dialog);
  cancel.SetBounds(300, 185, 70, 28);
  cancel.SetCaption(u"退出");
  dialog.Show(plat::Activation::NoActivate);

  smoke::Pump(loop, 1500);
  // Waits up to five seconds for both windows to have painted at least once. The further half
  // second lets the result reach the screen before it is photographed.
  smoke::Pump(loop, 5000, [&] { return table.GetWindow().PaintCount() > 0 && dialog.GetWindow().PaintCount() > 0; });
  smoke::Pump(loop, 500);
  // Without an argument the picture lands in the working directory, which is removed at the end,
  // so it is kept only under a name given by the caller.
  const std::string shot = argc > 1 ? argv[1] : dir + "shot.png";
  const plat::Bitmap32 pic = smoke::ScreenShot(shot);
  std::printf("screenshot: %s\n", shot.c_str());
  Check(!pic.Empty(), "screenshot taken");
  if (pic.Empty()) return 1;

  // The position is read back instead of reusing the one asked for, since a window manager may
  // have moved the window.
  const plat::Rect b = table.GetWindow().Bounds();
  std::printf("table at %d,%d %dx%d\n", b.Left, b.Top, b.Width(), b.Height());
  Check(icon, "dialog icon loaded");
  Check(At(pic, b.Left + 1, b.Top + 1) != kMagenta, "top-left corner cut out of the window");
  Check(At(pic, b.Right - 2, b.Bottom - 2) != kMagenta, "bottom-right corner cut out");
  Check(At(pic, b.Left + 2, b.Top + 300) == kRim, "rim in the left border strip");
  Check(At(pic, b.Left + 400, b.Top + 500) == kFelt, "felt inside");
  // Positions of the layers count from a point 3 pixels inside the window on each side, hence the
  // + 3 here and the 755 - 6 below.
  const int cx = b.Left + 3 + table.B_Close()->Left(), cy = b.Top + 3 + table.B_Close()->Top();
  // Three pixels into the button is past the transparent edge of its tile and still beside the
  // centred glyph, so the plain shade must show.
  Check(At(pic, cx + 3, cy + 3) == 0xFFB03020u, "close button at the top right");
  Check(table.B_Close()->Left() + table.B_Close()->Width() == 755 - 6 - 5, "close button 5 pixels from the edge");
  // The chip lies at (40, 80), so this is its own pixel (5, 5); the disabled one at x = 120 is
  // probed at the same spot.
  Check(At(pic, b.Left + 3 + 45, b.Top + 3 + 85) == 0xFF2060C0u, "chip button in its normal frame");
  Check(At(pic, b.Left + 3 + 125, b.Top + 3 + 85) == 0xFF808080u, "disabled chip in its fourth frame");
  Check(CountColour(pic, {b.Left + 43, b.Top + 163, b.Left + 43 + 11 * 18, b.Top + 187}, kGold) > 100,
        "money digits drawn");
  // Covers the fourth to sixth digit cells, which start 3 * 18 = 54 pixels after the number's left
  // edge and must hold no gold.
  Check(CountColour(pic, {b.Left + 43 + 3 * 18, b.Top + 203, b.Left + 43 + 6 * 18, b.Top + 227}, kGold) == 0,
        "9999.6 shows three glyphs (1, sign, 0)");
  const plat::Rect d = dialog.GetWindow().Bounds();
  // The rectangle is the memo's bounds in the dialog, moved to the screen. A count is used because
  // its lines of text hide part of the background.
  Check(CountColour(pic, {d.Left + 20, d.Top + 80, d.Left + 378, d.Top + 170}, 0xFF102030u) > 1000,
        "memo in its colour");
  std::filesystem::remove_all(dir);
  return smoke::Failures() == 0 ? 0 : 1;
}
