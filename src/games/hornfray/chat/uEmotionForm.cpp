/*
 * Draws every page of emoticons once into one wide strip, FBmp, and afterwards serves painting and
 * clicks from that strip, with FPageIndex choosing the part shown. MakeList must run before the
 * picker has anything to offer. Pointer moves set FFocusIndex, and UpdatePreview, called by moves
 * and by the timer, loads that emoticon and records it in FPreviewIndex. A click counts only while
 * these two indexes agree. FormShow resets them and starts the timer; Close stops it.
 */
#include "uEmotionForm.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "gfx.h"
#include "log.h"
#include "loop.h"
#include "path.h"
#include "text.h"
#include "window.h"

namespace {

constexpr int kPaintLeft = 5;
constexpr int kPaintTop = 4;
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
constexpr int kPreviewPanel = 90;
constexpr int kPreviewImage = 50;

// The first frame of a small GIF file; false when the file is missing, too
// large or no picture.
bool LoadFirstFrame(const UnicodeString& file, plat::Bitmap32& out) {
  const Utf8String real = plat::ResolvePath(file);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(real, ec)) return false;
  // On failure file_size returns a huge value and sets ec, so ec is tested along with the limit.
  // The size is checked before any byte is read into memory.
  const auto size = std::filesystem::file_size(real, ec);
  if (ec || size > TEmotionForm::kMaxGifFileBytes) return false;
  std::vector<Byte> data;
  if (!plat::ReadFileBytes(real, data)) return false;
  std::vector<plat::GifFrame> frames;
  if (!plat::DecodeGif(data, frames, plat::PictureLimits::kMaxPixels, 1) || frames.empty() ||
      frames.front().Picture.Empty())
    return false;
  out = std::move(frames.front().Picture);
  return true;
}

// Tests presence only: a file that exists but cannot be decoded still counts as an emoticon in
// MakeList.
bool FileExists(const UnicodeString& file) {
  std::error_code ec;
  return std::filesystem::is_regular_file(plat::ResolvePath(file), ec);
}

}  // namespace

// The grid of emoticons; what it paints and the pointer's moves and clicks
// are the form's.
class TEmotionForm::TPaintBox : public plat::Control {
 public:
  explicit TPaintBox(TEmotionForm& owner) : owner_(owner) {}
  void PaintBackground(plat::Bitmap32& surface, int ox, int oy, const plat::Rect& dirty) override {
    owner_.pbImgsPaint(surface, ox, oy, dirty);
  }
  void MouseMove(int x, int y, unsigned) override { owner_.pbImgsMouseMove(x, y); }
  void MouseDown(plat::MouseButton b, int x, int y, unsigned, plat::ClickKind) override {
    if (b != plat::MouseButton::Left) return;
    // A press first counts as a move, so focus and preview match the pressed cell even if no move
    // came before it.
    owner_.pbImgsMouseMove(x, y);
    owner_.pbImgsClick();
  }

 private:
  TEmotionForm& owner_;
};

TEmotionForm::TEmotionForm() {
  SetBounds(0, 0, kClientWidth, kClientHeight);
  SetColor(kWhite);
  GetWindow().SetTaskbarEntry(false);
  GetWindow().SetTopMost(true);
  const plat::Font32 font{u"宋体", 9};

  FPaintBox = std::make_unique<TPaintBox>(*this);
  FPaintBox->SetParent(this);
  FPaintBox->SetBounds(kPaintLeft, kPaintTop, FGridSize * FColCount, FGridSize * FRowCount);

  lblPages.SetParent(this);
  lblPages.SetBounds(250, 194, 50, 22);
  lblPages.SetFont(font);
  lblPages.SetColor(kWhite);
  lblPages.SetCaption(u"1/1");
  bttnPrior.SetParent(this);
  bttnPrior.SetBounds(310, 192, 64, 26);
  bttnPrior.SetFont(font);
  bttnPrior.SetCaption(u"上页");
  bttnPrior.OnClick = [this](plat::NativeControl*) { bttnPriorClick(); };
  bttnNext.SetParent(this);
  bttnNext.SetBounds(384, 192, 64, 26);
  bttnNext.SetFont(font);
  bttnNext.SetCaption(u"下页");
  bttnNext.OnClick = [this](plat::NativeControl*) { bttnNextClick(); };

  pnlPreview.SetParent(this);
  pnlPreview.SetBounds(kPaintLeft + FGridSize * FColCount - kPreviewPanel, kPaintTop, kPreviewPanel, kPreviewPanel);
  pnlPreview.SetVisible(false);
  imgPreview.SetParent(&pnlPreview);
  imgPreview.SetBounds((kPreviewPanel - kPreviewImage) / 2, (kPreviewPanel - kPreviewImage) / 2, kPreviewImage,
                       kPreviewImage);
  imgPreview.SetColor(kWhite);

  TimerPreview = std::make_unique<TsTimer>();
  TimerPreview->SetEnabled(false);
  // FormShow replaces this interval before it enables the timer.
  TimerPreview->SetInterval(100);
  TimerPreview->SetOnTimer(plat::Method(this, &TEmotionForm::TimerPreviewTimer));
  (void)FSelBmp.SetSize(kIconSize, kIconSize);
}

TEmotionForm::~TEmotionForm() { TimerPreview->SetEnabled(false); }

// The index counts from 0, and the prefix is used as given, so it must end with its separator.
// With _Start 1001, index 2 gives "1003.gif". The sum is made in 64 bits and cannot overflow.
UnicodeString TEmotionForm::GifFile(Integer index) const {
  return GifPath + plat::FromUtf8(std::to_string(std::int64_t{index} + _Start)) + u".gif";
}

void TEmotionForm::MakeList(const UnicodeString& sPath, Integer Astart, Integer AEnd) {
  if (_HasInited) return;
  _HasInited = true;
  GifPath = sPath;
  _Start = Astart;
  FItemCount = 0;
  // The 64-bit counter lets the loop end even when AEnd is the largest Integer. FItemCount equals
  // n - Astart here, so it serves as the index of the file to test.
  for (std::int64_t n = Astart; n <= AEnd; ++n) {
    if (!FileExists(GifFile(FItemCount))) break;
    ++FItemCount;
  }
  // A full last page needs no empty page after it; no emoticon still shows
  // one empty page.
  FPageCount = std::max<Integer>(1, (FItemCount + kPerPage - 1) / kPerPage);
  FPageIndex = 0;
  // With 108 emoticons, (108 + 89) / 90 gives 2 pages and a strip of 900 x 181. If the strip
  // cannot be made, the picker falls back to one blank page with no items, so no index passes the
  // later range checks.
  if (!FBmp.SetSize(FGridSize * FColCount * FPageCount, FGridSize * FRowCount + 1)) {
    plat::LogLine("TEmotionForm: no room for " + std::to_string(FItemCount) + " emoticons");
    FItemCount = 0;
    FPageCount = 1;
    (void)FBmp.SetSize(FGridSize * FColCount, FGridSize * FRowCount + 1);
  }
  FBmp.Clear(kWhite);
  FPaintBox->SetBounds(kPaintLeft, kPaintTop, FGridSize * FColCount + 1, FBmp.Height);

  plat::TBitmap32 pic;
  pic.SetDrawMode(plat::DrawMode::Blend);
  pic.SetStretchFilter(plat::StretchFilter::Draft);
  for (Integer k = 0; k < FItemCount; ++k) {
    plat::Bitmap32 first;
    // An unreadable picture leaves its cell white but keeps its place, so the numbers of the
    // following emoticons do not shift.
    if (!LoadFirstFrame(GifFile(k), first)) continue;
    // Only the base part is assigned; members that TBitmap32 itself adds keep their values from
    // one picture to the next.
    static_cast<plat::Bitmap32&>(pic) = std::move(first);
    // For k = 107: page 1, row 17 / 15 = 1, column 2, hence x = 17 * 30 + 5 = 515 and y = 35.
    // Taking the column straight from k works because a page holds whole rows.
    const int page = k / kPerPage, row = (k % kPerPage) / FColCount, col = k % FColCount;
    const int x = (page * FColCount + col) * FGridSize + (FGridSize - kIconSize) / 2;
    const int y = row * FGridSize + (FGridSize - kIconSize) / 2;
    FBmp.Draw({x, y, x + kIconSize, y + kIconSize}, pic.BoundsRect(), pic);
  }
  ShowPage();
}

// Valid for an index on the current page. The extra pixel right and below takes in the closing
// grid lines, so invalidating a cell also erases its whole focus frame. Index 107 on page 1 gives
// {60, 30, 91, 61}.
plat::Rect TEmotionForm::CellRect(Integer index) const {
  const Integer onPage = index - FPageIndex * kPerPage;
  const int row = onPage / FColCount, col = onPage % FColCount;
  return {col * FGridSize, row * FGridSize, (col + 1) * FGridSize + 1, (row + 1) * FGridSize + 1};
}

void TEmotionForm::pbImgsPaint(plat::Bitmap32& surface, int ox, int oy, const plat::Rect& dirty) {
  const plat::Rect clip = plat::IntersectRect({ox + dirty.Left, oy + dirty.Top, ox + dirty.Right, oy + dirty.Bottom},
                                              {0, 0, surface.Width, surface.Height});
  if (clip.IsEmpty()) return;
  const int w = FGridSize * FColCount + 1, h = FGridSize * FRowCount + 1;
  // Takes paint box coordinates, shifts them by ox and oy and cuts them to clip, which keeps the
  // direct row writes inside the surface.
  auto fill = [&](const plat::Rect& r, std::uint32_t c) {
    const plat::Rect a = plat::IntersectRect({ox + r.Left, oy + r.Top, ox + r.Right, oy + r.Bottom}, clip);
    for (int y = a.Top; y < a.Bottom; ++y) std::fill(surface.Row(y) + a.Left, surface.Row(y) + a.Right, c);
  };
  fill({0, 0, w, h}, kWhite);
  if (!FBmp.Empty()) {
    const int sx = FPageIndex * FColCount * FGridSize;
    // On the last page the strip ends one pixel before the box does: with two pages, min(451, 900
    // - 450) is 450. The white fill and the closing grid line cover the remaining column.
    const int cw = std::min(w, FBmp.Width - sx);
    plat::StretchDraw(surface, clip, {ox, oy, ox + cw, oy + std::min(h, FBmp.Height)}, FBmp,
                      {sx, 0, sx + cw, std::min(h, FBmp.Height)}, {});
  }
  for (int c = 0; c <= FColCount; ++c) fill({c * FGridSize, 0, c * FGridSize + 1, h}, kGridColor);
  for (int r = 0; r <= FRowCount; ++r) fill({0, r * FGridSize, w, r * FGridSize + 1}, kGridColor);
  // The focus survives a page change, so its page is checked before CellRect is used. The frame
  // comes last to lie over the grid lines.
  if (FFocusIndex >= 0 && FFocusIndex / kPerPage == FPageIndex) {
    const plat::Rect cell = CellRect(FFocusIndex);
    fill({cell.Left, cell.Top, cell.Right, cell.Top + 1}, kFocusColor);
    fill({cell.Left, cell.Bottom - 1, cell.Right, cell.Bottom}, kFocusColor);
    fill({cell.Left, cell.Top, cell.Left + 1, cell.Bottom}, kFocusColor);
    fill({cell.Right - 1, cell.Top, cell.Right, cell.Bottom}, kFocusColor);
  }
}

void TEmotionForm::pbImgsMouseMove(int X, int Y) {
  // The box is one pixel wider and higher than the grid (its closing
  // lines): a point there still belongs to the last column or row.
  if (X < 0 || Y < 0) return;
  const int col = std::clamp(X / FGridSize, 0, FColCount - 1);
  const int row = std::clamp(Y / FGridSize, 0, FRowCount - 1);
  // On page 1, the point (70, 40) is column 2, row 1, giving 2 + 15 * (1 + 6) = 107. Cells past
  // the last emoticon can take the focus too; UpdatePreview and pbImgsClick turn them away.
  const Integer index = col + FColCount * (row + FPageIndex * FRowCount);
  if (index == FFocusIndex) return;
  if (FFocusIndex >= 0) FPaintBox->Invalidate(CellRect(FFocusIndex));
  FFocusIndex = index;
  FPaintBox->Invalidate(CellRect(FFocusIndex));
  UpdatePreview();
}

void TEmotionForm::UpdatePreview() {
  if (FFocusIndex == FPreviewIndex || FFocusIndex < 0 || FFocusIndex >= FItemCount) return;
  const int col = FFocusIndex % FColCount;
  // The panel is three cells wide and moves to the side away from the pointer. For columns 4 to 10
  // it stays where it was, since neither position covers them.
  if (col < 4)
    pnlPreview.SetBounds(kPaintLeft + FGridSize * FColCount - kPreviewPanel, kPaintTop, kPreviewPanel, kPreviewPanel);
  else if (col > 10)
    pnlPreview.SetBounds(kPaintLeft, kPaintTop, kPreviewPanel, kPreviewPanel);
  plat::Bitmap32 pic;
  // On failure FPreviewIndex stays unchanged, so each timer tick tries again and a click on this
  // cell is ignored.
  if (!LoadFirstFrame(GifFile(FFocusIndex), pic)) return;
  FPreviewIndex = FFocusIndex;
  imgPreview.SetStretch(pic.Width > kPreviewImage || pic.Height > kPreviewImage);
  imgPreview.SetPicture(pic);
  pnlPreview.SetVisible(true);
}

void TEmotionForm::TimerPreviewTimer(TsTimer* Sender) {
  Sender->SetInterval(kPreviewPeriodMs);
  UpdatePreview();
}

void TEmotionForm::pbImgsClick() {
  // Requires the focused emoticon's own preview to have loaded. An older preview may still be
  // showing while the pointer is on an empty or unreadable cell.
  if (FPreviewIndex < 0 || FPreviewIndex != FFocusIndex || FFocusIndex >= FItemCount) return;
  FSelected = FFocusIndex;
  // The same layout arithmetic as in MakeList; the two must change together, or FSelBmp would
  // receive the wrong part of the strip.
  const int page = FSelected / kPerPage, row = (FSelected % kPerPage) / FColCount, col = FSelected % FColCount;
  const int x = (page * FColCount + col) * FGridSize + (FGridSize - kIconSize) / 2;
  const int y = row * FGridSize + (FGridSize - kIconSize) / 2;
  FSelBmp.Draw({0, 0, kIconSize, kIconSize}, {x, y, x + kIconSize, y + kIconSize}, FBmp);
  // Number and file are kept in locals, so the handler's arguments do not depend on the picker's
  // fields after it closes.
  const Integer number = FSelected + _Start;
  const UnicodeString file = GifFile(FSelected);
  // The handler may do anything with the picker; close first.
  Close();
  if (OnSelectEmotion) OnSelectEmotion(number, file);
}

void TEmotionForm::ShowPage() {
  lblPages.SetCaption(plat::FromUtf8(std::to_string(FPageIndex + 1) + "/" + std::to_string(FPageCount)));
  FPaintBox->InvalidateAll();
}

void TEmotionForm::bttnPriorClick() {
  if (FPageIndex <= 0) return;
  --FPageIndex;
  ShowPage();
}

void TEmotionForm::bttnNextClick() {
  // FPageCount is at least 1, so an empty list also stops here.
  if (FPageIndex >= FPageCount - 1) return;
  ++FPageIndex;
  ShowPage();
}

void TEmotionForm::FormShow() {
  pnlPreview.SetVisible(false);
  // Without this reset, UpdatePreview would take the last emoticon as already shown and leave the
  // hidden panel hidden when the pointer returns to it.
  FPreviewIndex = -1;
  FFocusIndex = -1;
  FPageIndex = 0;
  ShowPage();
  TimerPreview->SetInterval(kPreviewFirstMs);
  TimerPreview->SetEnabled(true);
  Show();
}

void TEmotionForm::Close() {
  TimerPreview->SetEnabled(false);
  Hide();
}

void TEmotionForm::ActivationChanged(bool active, plat::Form*) {
  // Losing activation while already hidden needs no second close.
  if (!active && Visible()) Close();
}

plat::Control& TEmotionForm::pbImgs() { return *FPaintBox; }
