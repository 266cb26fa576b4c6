/*
 * Shows a popup with tabs of emoticon grids, plays the animation under the pointer and reports the
 * clicked number to FOnSelEmotion. FormCreate binds the grids and sizes them from the description
 * file; LoadEmotions later fills them with the numbers whose GIF files exist. Hovering sets
 * FHotGrid and FHotNumber and loads FGif, whose timer invalidates the hot grid, and the repaint
 * comes back through VTDrawItem. Still pictures are decoded when first drawn and kept in
 * FPictures. Losing the activation closes the popup, except while its own message box is open.
 */
#include "uEmotionForm2.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <string>

#include "dialogs.h"
#include "gfx.h"
#include "log.h"
#include "path.h"
#include "text.h"
#include "uCommon.h"
#include "uEmotionForm2SkinMng.h"
#include "uQuillet_Intf.h"
#include "uUserMng.h"
#include "uv4XmlFunc.h"
#include "vg_buttons.h"
#include "vg_control.h"
#include "vg_objects.h"
#include "vg_vclhosts.h"
#include "window.h"
#include "xml.h"

namespace {

constexpr char16_t kDescriptionFile[] = u"Emotion\\Emotion.xml";
constexpr char16_t kRefusal[] = u"您的等级不够，不能使用该表情";
// Cell sizes past this are no cell sizes; the grid keeps them in range.
constexpr int kMaxCellSide = 1024;

UnicodeString Num(Integer n) { return plat::FromUtf8(std::to_string(n)); }

// The real path of a file below the program folder, when it is a regular
// file (a folder or a FIFO of that name would block or fail the reader).
bool ExistingFile(const UnicodeString& Name, Utf8String& Real) {
  // Real is set even when the answer is false; the error code form reports a failed lookup as
  // false instead of throwing.
  Real = plat::ResolvePath(Name);
  std::error_code ec;
  return std::filesystem::is_regular_file(Real, ec);
}

// Reads a picture file of at most the emoticons' size caps.
bool ReadPictureFile(const Utf8String& Real, std::vector<Byte>& Bytes) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(Real, ec);
  // The size is checked before the read, so an oversized file is not loaded into memory.
  return !ec && size <= TEmotionGif::kMaxFileBytes && plat::ReadFileBytes(Real, Bytes);
}

plat::TBitmap32 ToDrawing(plat::Bitmap32&& Pic) {
  plat::TBitmap32 b;
  // Only the pixel part is moved in; the draw settings belong to TBitmap32 and are set afterwards.
  static_cast<plat::Bitmap32&>(b) = std::move(Pic);
  // Transparent where the picture is; smooth where it is stretched.
  b.SetDrawMode(plat::DrawMode::Blend);
  b.SetStretchFilter(plat::StretchFilter::Linear);
  return b;
}

// The description file; an empty document when it is missing or broken.
void LoadDescription(plat::XmlDocument& Xml) {
  Utf8String real;
  if (!ExistingFile(kDescriptionFile, real)) {
    Xml.Clear();
    return;
  }
  if (const plat::XmlResult r = Xml.LoadFromFile(real); !r)
    plat::LogLine("emoticons: " + plat::ToUtf8(kDescriptionFile) + " cannot be read: " + r.message);
}

UnicodeString GroupPath(int Group) { return u"Group\\Item_" + Num(Group); }

// Draws Pic into the cell: centred when it fits, else stretched into the
// cell less the inset on every side.
void DrawInCell(plat::TBitmap32& Cell, const plat::TBitmap32& Pic, bool Fits) {
  if (Pic.Empty()) return;
  if (Fits) {
    // A picture 24 wide in a cell 60 wide starts at 18.
    Cell.Draw((Cell.Width - Pic.Width) / 2, (Cell.Height - Pic.Height) / 2, Pic);
    return;
  }
  const int k = TEmotionForm2::kStretchInset;
  const plat::Rect inset{k, k, Cell.Width - k, Cell.Height - k};
  // A cell no larger than twice the inset leaves no area to stretch into, so nothing is drawn.
  if (!inset.IsEmpty()) Cell.Draw(inset, Pic.BoundsRect(), Pic);
}

}  // namespace

// ---- The hovered emoticon's animation -----------------------------------------------------

TEmotionGif::TEmotionGif() : FTimer(std::make_unique<TsTimer>()) {
  FTimer->SetEnabled(false);
  FTimer->SetOnTimer([this](TsTimer* Sender) { Tick(Sender); });
}

TEmotionGif::~TEmotionGif() = default;

bool TEmotionGif::LoadFromFile(const Utf8String& RealPath) {
  // Cleared before anything can fail, so a failed load leaves an empty animation and not the
  // previous one.
  Clear();
  std::vector<Byte> bytes;
  std::vector<plat::GifFrame> frames;
  if (!ReadPictureFile(RealPath, bytes)) return false;
  if (const plat::DecodeResult r = plat::DecodeGif(bytes, frames, kMaxPixels); !r) {
    plat::LogLine("emoticons: " + RealPath + ": " + r.Error);
    return false;
  }
  for (auto& f : frames) {
    // Skipping an empty frame drops its delay too, which keeps FDelays and FFrames index for
    // index.
    if (f.Picture.Empty()) continue;
    const int ms = f.DelayMs;
    // Compared as int before the cast, so a zero or negative delay also becomes kShortDelayMs
    // instead of a huge unsigned value.
    FDelays.push_back(ms < int(kMinDelayMs) ? kShortDelayMs : Cardinal(ms));
    FFrames.push_back(ToDrawing(std::move(f.Picture)));
  }
  return !FFrames.empty();
}

void TEmotionGif::Clear() {
  // The timer stops before the frames go, and FIndex returns to 0 so that Frame() starts at the
  // first picture of the next load.
  Stop();
  FFrames.clear();
  FDelays.clear();
  FIndex = 0;
}

Cardinal TEmotionGif::FrameDelay(int Index) const {
  return Index >= 0 && Index < int(FDelays.size()) ? FDelays[std::size_t(Index)] : 0;
}

const plat::TBitmap32& TEmotionGif::Frame() const {
  static const plat::TBitmap32 none;
  // The reference points into FFrames and ends with the next Clear() or load; an empty animation
  // gives a shared empty bitmap.
  return Empty() ? none : FFrames[std::size_t(FIndex)];
}

void TEmotionGif::Start() {
  // A single frame has nothing to change to, so the timer stays off and Frame() keeps returning
  // it.
  if (FFrames.size() < 2) return;
  FTimer->SetInterval(FrameDelay(FIndex));
  FTimer->SetEnabled(true);
}

void TEmotionGif::Stop() { FTimer->SetEnabled(false); }

bool TEmotionGif::Animating() const { return FTimer->GetEnabled(); }

void TEmotionGif::Tick(TsTimer*) {
  if (FFrames.size() < 2) {
    Stop();
    return;
  }
  // Wraps round: with three frames the index runs 0, 1, 2, 0. The interval is set anew at each
  // tick because frames have their own delays.
  FIndex = (FIndex + 1) % int(FFrames.size());
  FTimer->SetInterval(FrameDelay(FIndex));
  // Called through a copy, so the handler may replace OnFrame while it runs.
  if (const auto h = OnFrame) h();
}

// ---- The picker ---------------------------------------------------------------------------

TEmotionForm2::TEmotionForm2(plat::Form* Owner, const TUserMng& Users, const TCommon& Session)
    : FUsers(Users), FSession(Session) {
  SetOwnerForm(Owner);
  // The qualified call bypasses the SetVisible overrides of this class and of the form; nothing is
  // loaded yet.
  plat::Control::SetVisible(false);
  GetWindow().SetTitle(u"表情");
  // A popup of its own: above the others, no task bar entry; it takes the
  // activation when shown, so that losing it closes the picker.
  GetWindow().SetTopMost(true);
  GetWindow().SetTaskbarEntry(false);
  SetColor(kCellColor);
  FormCreate();
}

TEmotionForm2::~TEmotionForm2() { FormDestroy(); }

UnicodeString TEmotionForm2::GifName(Integer Number) { return u"Emotion\\" + Num(Number) + u".gif"; }

UnicodeString TEmotionForm2::SmallName(Integer Number) { return u"Emotion\\small\\" + Num(Number) + u".png"; }

bool TEmotionForm2::NobleType(Byte Type) { return (Type >= 53 && Type <= 58) || (Type >= 63 && Type <= 68); }

void TEmotionForm2::FormCreate() {
  FSkin = std::make_unique<TEmotionForm2SkinMng>(nullptr);
  FSkin->LoadEmotionSkin(*this);
  for (int g = 0; g < kGroupCount; ++g) {
    TvgVclIconView* grid = FSkin->VT[std::size_t(g)]->Obj();
    VT[std::size_t(g)] = grid;
    grid->OnV2DrawItem = [this](TvgVclIconView* Sender, const TIconViewPaintInfo& AInfo) {
      VTDrawItem(Sender, AInfo);
    };
    grid->OnV2Click = [this](TvgVclIconView* Sender, int AID, int, const UnicodeString&) { VTClick(Sender, AID); };
    grid->OnV2Hot = [this](TvgVclIconView* Sender, int AID, int, const UnicodeString&) { VTHot(Sender, AID); };
    // The group number is captured by value, since the loop variable is gone when the tab is
    // clicked.
    FSkin->Tab[std::size_t(g)]->OnClick = [this, g](TvgObject*) { ShowGroup(g); };
  }
  FGif = std::make_unique<TEmotionGif>();
  FGif->OnFrame = [this] {
    if (FHotGrid) FHotGrid->Tree().InvalidateAll();
  };
  plat::XmlDocument xml;
  LoadDescription(xml);
  for (int g = 0; g < kGroupCount; ++g) {
    const UnicodeString path = GroupPath(g);
    // A tab may be a text control or a plain text object; one that is neither gets no caption.
    if (auto* caption = dynamic_cast<IvgTextControl*>(FSkin->Tab[std::size_t(g)]))
      caption->SetText(XmlFunc.PathGetAttAsString(xml, path, u"Caption"));
    else if (auto* text = dynamic_cast<TvgText*>(FSkin->Tab[std::size_t(g)]))
      text->SetText(XmlFunc.PathGetAttAsString(xml, path, u"Caption"));
    TvgVclIconView& grid = *VT[std::size_t(g)];
    // The width first: the columns take it.
    grid.SetItemWidth(std::clamp(XmlFunc.PathGetAttAsInt(xml, path, u"ItemWidth"), 0, kMaxCellSide));
    grid.SetItemHeight(std::clamp(XmlFunc.PathGetAttAsInt(xml, path, u"ItemHeight"), 0, kMaxCellSide));
    grid.SetColumnCount(XmlFunc.PathGetAttAsInt(xml, path, u"ColumnCount"));
  }
  // Goes through the OnClick bound above, so it ends in ShowGroup(0) and has to come after the
  // binding.
  FSkin->Tab[0]->Click();
}

void TEmotionForm2::FormDestroy() {
  // Stops the timer first, so no frame handler reaches for a grid while the grids are taken down.
  if (FGif) FGif->Clear();
  FHotGrid = nullptr;
  for (auto*& grid : VT) {
    if (!grid) continue;
    // The handlers capture this picker, so they are unhooked before the skin that holds the grids
    // is freed.
    grid->OnV2DrawItem = nullptr;
    grid->OnV2Click = nullptr;
    grid->OnV2Hot = nullptr;
    grid = nullptr;
  }
  FSkin.reset();
}

void TEmotionForm2::LoadEmotions() {
  if (FLoaded) return;
  // Set before the work, so a load that breaks off is not repeated and cannot add the same
  // emoticons twice.
  FLoaded = true;
  try {
    plat::XmlDocument xml;
    LoadDescription(xml);
    Utf8String real;
    for (Integer n = 1000; n <= 6999; ++n) {
      // The last three digits are the offset within a group; numbers past kMaxOffset are skipped
      // without touching the disk.
      if (n % 1000 > kMaxOffset || !ExistingFile(GifName(n), real)) continue;
      const UnicodeString hint = XmlFunc.PathGetAttAsString(xml, u"Hint\\ID_" + Num(n), u"Hint");
      // The thousands digit picks the grid: 1005 goes to grid 0 and 6012 to grid 5.
      VT[std::size_t(n / 1000 - 1)]->Add(n, n, UnicodeString(), TvItemHint(hint));
    }
    for (Integer n = kFirstNoble; n <= 7999; ++n) {
      if (n % 1000 > kMaxNobleOffset || !ExistingFile(GifName(n), real)) continue;
      // The noble numbers share the last grid and have no hint.
      VT[kGroupCount - 1]->Add(n, n, UnicodeString(), TvItemHint(UnicodeString()));
    }
  } catch (const std::exception& e) {
    // Emoticons added before the failure stay in their grids.
    plat::LogLine(std::string("emoticons: loading ended: ") + e.what());
  }
}

void TEmotionForm2::ShowGroup(int Group) {
  if (Group < 0 || Group >= kGroupCount) return;
  FShownGroup = Group;
  // Done before the grids switch, so the animation does not play on in a hidden one.
  ForgetHot();
  for (int g = 0; g < kGroupCount; ++g) {
    FSkin->VT[std::size_t(g)]->SetVisible(g == Group);
    if (auto* tab = dynamic_cast<TvgCustomButton*>(FSkin->Tab[std::size_t(g)])) tab->SetIsPressed(g == Group);
  }
}

void TEmotionForm2::SetVisible(bool on) {
  // A hidden picker plays nothing; the next show starts without a hot cell.
  if (!on) ForgetHot();
  plat::Form::SetVisible(on);
}

void TEmotionForm2::ActivationChanged(bool Active, plat::Form* Other) {
  plat::Form::ActivationChanged(Active, Other);
  // FInBox marks a deactivation caused by the picker's own message box, which must not close it.
  if (Active || FInBox || !Visible()) return;
  Close();
}

void TEmotionForm2::ForgetHot() {
  FHotNumber = 0;
  if (FGif) FGif->Clear();
  if (FHotGrid) {
    // The grid forgets its hot cell before the repaint; otherwise the cell would be drawn hot once
    // more.
    FHotGrid->ForgetHot();
    FHotGrid->Tree().InvalidateAll();
  }
  FHotGrid = nullptr;
}

void TEmotionForm2::VTClick(TvgVclIconView*, Integer Number) {
  try {
    if (Number == 0) return;
    TRoomUserInfo me;
    // Without an entry for the own user the level cannot be judged, so the click does nothing.
    if (!FUsers.FindUser(FSession.UserID, me)) return;
    // Either of the two types is enough to unlock the numbers from kFirstNoble on.
    if (Number >= kFirstNoble && !NobleType(me.UserType) && !NobleType(me.VipType)) {
      // The box takes the activation; the picker stays open behind it and
      // takes the activation back afterwards.
      const auto alive = Watch();
      FInBox = true;
      plat::Dialogs().ShowMessage({plat::ApplicationTitle(), kRefusal, plat::MessageIcon::Information});
      // The picker may be freed while the box is open; after that no member may be touched.
      if (alive.expired()) return;
      FInBox = false;
      if (Visible()) Show(plat::Activation::Activate);
      return;
    }
    const UnicodeString file = plat::FromUtf8(plat::AppPath()) + u"Emotion\\" + Num(Number) + u".gif";
    const auto alive = Watch();
    // The handler is copied before the call because it may free the picker; Close() follows only
    // if the picker is still there.
    if (const TOnSelEmotion h = FOnSelEmotion) h(this, Number, file);
    if (!alive.expired()) Close();
  } catch (const std::exception& e) {
    FInBox = false;
    plat::LogLine(std::string("emoticons: a pick failed: ") + e.what());
  }
}

void TEmotionForm2::VTHot(TvgVclIconView* Sender, Integer Number) {
  try {
    // When the pointer comes from another grid, that grid's hot cell is cleared before the new one
    // takes over.
    if (FHotGrid && FHotGrid != Sender) ForgetHot();
    FHotNumber = Number;
    FHotGrid = Sender;
    // Within one grid ForgetHot() is not called, so the previous cell's animation has to be
    // dropped here.
    FGif->Clear();
    // The emoticon's hint shows while the pointer rests on it.
    Sender->Tree().SetHint(Number ? Sender->HotItem().Hint : UnicodeString());
    if (Number == 0) {
      // Off the items (or off the grid): no cell stays hot.
      Sender->ForgetHot();
      Sender->Tree().InvalidateAll();
      return;
    }
    Utf8String real;
    // If the file is missing or unreadable FGif stays empty, and the cell is drawn with its still
    // picture.
    if (ExistingFile(GifName(Number), real) && FGif->LoadFromFile(real)) FGif->Start();
  } catch (const std::exception& e) {
    plat::LogLine(std::string("emoticons: hover failed: ") + e.what());
  }
}

const plat::TBitmap32* TEmotionForm2::ItemPicture(Integer Number) {
  auto it = FPictures.find(Number);
  // A stored null is also an answer: a picture that failed once is not read again at every
  // repaint.
  if (it != FPictures.end()) return it->second.get();
  std::unique_ptr<plat::TBitmap32> pic;
  Utf8String real;
  std::vector<Byte> bytes;
  plat::Bitmap32 decoded;
  // Failure at any step, decoding included, falls through to the GIF.
  if (ExistingFile(SmallName(Number), real) && ReadPictureFile(real, bytes) &&
      plat::DecodePng(bytes, decoded, TEmotionGif::kMaxPixels).Ok) {
    pic = std::make_unique<plat::TBitmap32>(ToDrawing(std::move(decoded)));
  } else if (ExistingFile(GifName(Number), real) && ReadPictureFile(real, bytes)) {
    std::vector<plat::GifFrame> frames;
    // Decoding is limited to one frame, since only the first serves as the still picture.
    if (plat::DecodeGif(bytes, frames, TEmotionGif::kMaxPixels, 1).Ok && !frames.empty() &&
        !frames.front().Picture.Empty())
      pic = std::make_unique<plat::TBitmap32>(ToDrawing(std::move(frames.front().Picture)));
  }
  return FPictures.emplace(Number, std::move(pic)).first->second.get();
}

void TEmotionForm2::VTDrawItem(TvgVclIconView*, const TIconViewPaintInfo& AInfo) {
  if (!AInfo.Buffer) return;
  plat::TBitmap32& cell = *AInfo.Buffer;
  cell.Clear(kCellColor);
  cell.FrameRect(cell.BoundsRect(), kFrameColor);
  // ID 0 is a cell without an emoticon; it keeps just the background and the frame.
  if (AInfo.ID == 0) return;
  if (AInfo.IsHot) cell.FrameRect(cell.BoundsRect(), kHotFrameColor);
  const plat::TBitmap32* pic = ItemPicture(AInfo.ID);
  const bool fits = pic && pic->Width <= cell.Width && pic->Height <= cell.Height;
  // The hot cell plays the animation; while it has none (a file that went,
  // or does not read) the still picture stands in.
  if (AInfo.IsHot && AInfo.ID == FHotNumber && !FGif->Empty()) {
    // The still picture decides between centring and stretching, so a cell does not change its
    // layout when it turns hot: a 24 by 24 still in a 30 by 30 cell means the animation is centred
    // too. The animation's own size counts only when there is no still picture.
    DrawInCell(cell, FGif->Frame(), pic ? fits : FGif->Width() <= cell.Width && FGif->Height() <= cell.Height);
    return;
  }
  if (pic) DrawInCell(cell, *pic, fits);
}
