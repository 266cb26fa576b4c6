/*
 * Plays a gift effect from an XML layout. Play loads the flowers, two pictures and five labels,
 * fills in the captions, then queues every change of visibility and position as delayed
 * animations, plus one event that ends the effect. From there the animation manager's timer drives
 * the work: a tick that changed a property calls Paint, which composes a frame from the objects'
 * current values and presents it. The timeline and the drawing use the named objects without null
 * checks, so they rely on LoadXml having succeeded first.
 */
#include "uG2Flower.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <random>
#include <string_view>

#include "gfx.h"
#include "log.h"
#include "path.h"
#include "text.h"
#include "uv4XmlFunc.h"
#include "uv4List.h"
#include "vg_canvas.h"

// StartTimeline animates "Visible", "Left" and "Top" through these tables by text. A name changed
// here must change there too, otherwise the write fails, is logged, and that animation ends.
VG_CLASS_BEGIN(TF2Object, TPersistent)
  P::Prop("Visible", &Self::Visible, &Self::Visible),
  P::Prop("Left", &Self::Left, &Self::Left),
  P::Prop("Top", &Self::Top, &Self::Top),
  P::Prop("Tag", &Self::Tag, &Self::Tag),
VG_CLASS_END

VG_CLASS_BEGIN(TF2Item, TF2Object)
  P::Prop("xLeft", &Self::xLeft, &Self::xLeft),
  P::Prop("xTop", &Self::xTop, &Self::xTop),
  P::Prop("Alpha", &Self::Alpha, &Self::Alpha),
VG_CLASS_END

VG_CLASS_BEGIN(TF2BackImage, TF2Object)
  P::Prop("Alpha", &Self::Alpha, &Self::Alpha),
VG_CLASS_END

VG_CLASS_BEGIN(TF2Lable, TF2Object)
  P::Prop("Caption", &Self::Caption, &Self::Caption),
VG_CLASS_END

namespace {

// The named objects of flower.xml; the labels in drawing order.
constexpr std::u16string_view kBackName = u"img_back";
constexpr std::u16string_view kBack2Name = u"img_back2";
constexpr std::array<std::u16string_view, TG2Flower::kLabelCount> kLabelNames = {
    u"L_sNickName", u"L_dNickName", u"L_Give", u"L_GiftUnit", u"L_GiftName"};
// Indexes into FLabels in the order of kLabelNames. LoadXml stores a label by its place in that
// array and Play fills captions by these constants, so the two lists must change together.
enum { kSender, kReceiver, kGive, kUnit, kName };

Integer ClampToInteger(Int64 v) {
  return static_cast<Integer>(std::clamp<Int64>(v, std::numeric_limits<Integer>::min(),
                                                 std::numeric_limits<Integer>::max()));
}

// The generator sits behind a shared pointer, so copies of the returned function continue one
// sequence instead of each repeating it. The test for n <= 0 is needed because the distribution
// requires its lower bound not to exceed its upper one.
TG2Flower::TRandom SeededRandom() {
  auto gen = std::make_shared<std::mt19937>(std::random_device{}());
  return [gen](Integer n) -> Integer {
    if (n <= 0) return 0;
    return std::uniform_int_distribution<Integer>(0, n - 1)(*gen);
  };
}

std::string Utf8(const UnicodeString& s) { return plat::ToUtf8(s); }

// The flowers still hidden, by their list positions 0 .. n - 1: a tree of
// counts (Fenwick) that finds the k-th one left and takes it out in log n.
class TFlowerPool {
 public:
  explicit TFlowerPool(std::size_t n) : fTree(n + 1, 0), fHeld(n, true), fSize(n) {
    // Builds the tree in linear time: entry i is complete when reached and adds its count to its
    // parent, found by adding i's lowest set bit. For n = 5, entries 1 to 5 become 1, 2, 1, 4, 1.
    for (std::size_t i = 1; i <= n; ++i) {
      ++fTree[i];
      const std::size_t up = i + (i & (~i + 1));
      if (up <= n) fTree[up] += fTree[i];
    }
    fTop = 1;
    while (fTop * 2 <= n) fTop *= 2;
  }
  std::size_t Size() const { return fSize; }
  bool Holds(std::size_t i) const { return fHeld[i]; }
  // The position of the k-th (from 0) flower still held, taken out.
  std::size_t Take(std::size_t k) {
    // Requires k < Size(). The walk skips each block whose count is at most k and subtracts that
    // count. With five flowers held and k = 2, step 4 is refused (4 > 2), step 2 is taken (k
    // becomes 0) and step 1 is refused (1 > 0), so position 2 is returned. A second Take(2) then
    // returns position 3.
    std::size_t at = 0;
    for (std::size_t step = fTop; step > 0; step /= 2)
      if (at + step < fTree.size() && fTree[at + step] <= k) {
        at += step;
        k -= fTree[at];
      }
    // at is the last position with k or fewer held before it: the one
    // taken is the next (as an index from 0, exactly at).
    for (std::size_t i = at + 1; i < fTree.size(); i += i & (~i + 1)) --fTree[i];
    fHeld[at] = false;
    --fSize;
    return at;
  }

 private:
  std::vector<std::size_t> fTree;
  std::vector<bool> fHeld;
  std::size_t fSize;
  std::size_t fTop = 0;
};

}  // namespace

// Why is filled on each path that returns false. Out is replaced only once the file has been read
// and decoded.
bool LoadPictureFile(const Utf8String& Path, TvgBitmap& Out, std::string& Why) {
  std::vector<Byte> data;
  if (!plat::ReadFileBytes(Path, data)) {
    Why = "missing or unreadable";
    return false;
  }
  plat::Bitmap32 pic;
  if (auto r = plat::DecodePicture(data, pic); !r) {
    Why = r.Error;
    return false;
  }
  // Decoded pixels carry straight alpha, while frames are composed and presented premultiplied, so
  // they are converted in place before the bitmap takes the buffer.
  plat::PremultiplyRow(pic.Pixels.data(), pic.Pixels.data(), pic.Pixels.size());
  Out.AdoptBits(pic.Width, pic.Height, std::move(pic.Pixels));
  if (Out.IsEmpty()) {
    Why = "empty picture";
    return false;
  }
  return true;
}

// ===== TF2BackImage =========================================================

TF2BackImage::TF2BackImage(const UnicodeString& FileName) : FFileName(FileName) {
  std::string why;
  // An empty name means LoadXml has already logged the refusal. The object exists even without its
  // picture, so the check for missing objects still passes; ComposeFrame withholds frames once
  // such an image becomes visible.
  if (FileName.empty()) return;
  if (!LoadPictureFile(plat::ResolvePath(FileName), FPicture, why))
    plat::LogLine("TG2Flower: picture " + Utf8(FileName) + " cannot be loaded (" + why + ")");
}

// ===== TG2Flower ============================================================

TG2Flower::TG2Flower(const UnicodeString& AppPath, TRandom Random)
    : TG2Engin(kWidth, kHeight), FAppPath(AppPath), FRandom(Random ? std::move(Random) : SeededRandom()) {
  Iv4List* list = nullptr;
  __Get_List_Class(&list);
  FFlowers = TIntf<Iv4List>::Adopt(list);
  FAniMng = std::make_unique<TG2AniMng>();
  FAniMng->SetOnChange([this](TG2AniMng* Sender) { Paint(Sender); });
  FEvents = std::make_unique<TsTimerEvent>();
  FEvents->SetEnabled(true);
}

TG2Flower::~TG2Flower() {
  try {
    // Both timers go before the flowers: pending animations hold references to them, and the
    // callbacks capture this. The list holds plain pointers made by LoadXml, hence the explicit
    // delete.
    FAniMng.reset();
    FEvents.reset();
    if (FFlowers) {
      for (Integer i = 0; i < FFlowers->GetCount(); ++i) delete Flower(i);
      FFlowers->Clear();
    }
    FFlowers = nullptr;
  } catch (const std::exception& e) {
    plat::LogLine(std::string("TG2Flower: freeing the effect: ") + e.what());
  }
}

Integer TG2Flower::Random(Integer N) {
  // The double remainder folds negative answers as well: with N = 5, -1 becomes (-1 + 5) % 5 = 4,
  // and 7 becomes (2 + 5) % 5 = 2.
  const Integer r = FRandom(N);
  // A generator that answers outside 0 .. N - 1 never picks outside the pool.
  return N <= 0 ? 0 : ((r % N) + N) % N;
}

UnicodeString TG2Flower::SkinFile(const UnicodeString& SkinFileName) const {
  // Relative names below skin\ only: no root, no drive, no way up.
  if (SkinFileName.empty() || SkinFileName.front() == u'\\' || SkinFileName.front() == u'/' ||
      SkinFileName.find(u':') != UnicodeString::npos)
    return {};
  // Checks each piece between slashes of either kind. "a\..\b" is refused for its middle piece,
  // while "a..b" passes because only a whole piece equal to ".." counts. An empty result means
  // refused.
  std::size_t start = 0;
  while (start <= SkinFileName.size()) {
    std::size_t end = SkinFileName.find_first_of(u"\\/", start);
    if (end == UnicodeString::npos) end = SkinFileName.size();
    if (std::u16string_view(SkinFileName).substr(start, end - start) == u"..") return {};
    start = end + 1;
  }
  return FAppPath + u"skin\\" + SkinFileName;
}

bool TG2Flower::LoadXml(const UnicodeString& Path) {
  plat::XmlDocument doc;
  if (auto r = doc.LoadFromFile(plat::ResolvePath(Path)); !r) {
    const char* why = r.status == plat::XmlStatus::FileNotFound ? "missing"
                      : r.status == plat::XmlStatus::ParseError ? "not well-formed XML"
                      : r.status == plat::XmlStatus::NoRoot     ? "without a root element"
                                                                : "unreadable";
    std::string line = "TG2Flower: effect file " + Utf8(Path) + " is " + why;
    if (r.status == plat::XmlStatus::ParseError) line += " (byte " + std::to_string(r.offset) + ")";
    plat::LogLine(line);
    return false;
  }
  Cardinal position = 0;
  Int64 ignored = 0;  // flower nodes past kMaxFlowers
  for (plat::XmlNode n = doc.Root().FirstChild(); n; n = n.NextSibling()) {
    if (!n.IsElement()) continue;
    // Counted for each element before its kind is known, so pictures, labels and skipped nodes use
    // up numbers too. In the order picture, flower, label, flower, the flowers get keys 2 and 4.
    const Cardinal key = ++position;  // the node's position + 1
    const UnicodeString name = XmlFunc.NodeGetAttAsString(n, u"Name");
    const Integer left = XmlFunc.NodeGetAttAsInt(n, u"sLeft");
    const Integer top = XmlFunc.NodeGetAttAsInt(n, u"sTop");
    if (name == kBackName || name == kBack2Name) {
      const UnicodeString skinName = XmlFunc.NodeGetAttAsString(n, u"SkinFileName");
      const UnicodeString file = SkinFile(skinName);
      if (file.empty())
        plat::LogLine("TG2Flower: picture name \"" + Utf8(skinName) + "\" of " + Utf8(name) +
                      " does not lie under skin\\; not loaded");
      // A later node with the same name replaces the earlier object; the labels below behave
      // likewise.
      auto img = std::make_unique<TF2BackImage>(file);
      img->Left = left;
      img->Top = top;
      (name == kBackName ? FBack : FBack2) = std::move(img);
      continue;
    }
    const auto label = std::find(kLabelNames.begin(), kLabelNames.end(), name);
    if (label != kLabelNames.end()) {
      auto l = std::make_unique<TF2Lable>();
      l->Left = left;
      l->Top = top;
      l->Caption = XmlFunc.NodeGetAttAsString(n, u"Caption");
      FLabels[static_cast<std::size_t>(label - kLabelNames.begin())] = std::move(l);
      continue;
    }
    // Any element whose name is not one of the seven counts as a flower if its Tag reads as zero.
    if (XmlFunc.NodeGetAttAsInt(n, u"Tag") != 0) continue;
    // StartTimeline queues three animations per flower and seven for the named objects. To fit
    // within the manager's limit of 20,000, there can be at most 6,664 flowers (3 * 6,664 + 7 =
    // 19,999).
    if (FFlowers->GetCount() >= kMaxFlowers) {
      ++ignored;
      continue;
    }
    auto* f = new TF2Item;
    // xLeft and xTop keep the home position, the target of the flight; Left and Top are scattered
    // by StartTimeline and are what gets drawn.
    f->xLeft = f->Left = left;
    f->xTop = f->Top = top;
    f->Alpha = 255;
    FFlowers->Add(key, f);
  }

  if (ignored > 0)
    plat::LogLine("TG2Flower: effect file " + Utf8(Path) + " has more than " + std::to_string(kMaxFlowers) +
                  " flowers; the other " + std::to_string(ignored) + " are ignored");

  // The effect needs all seven named objects.
  std::string missing;
  auto need = [&missing](bool present, std::u16string_view name) {
    if (!present) missing += (missing.empty() ? "" : ", ") + plat::ToUtf8(name);
  };
  need(FBack != nullptr, kBackName);
  need(FBack2 != nullptr, kBack2Name);
  for (std::size_t i = 0; i < FLabels.size(); ++i) need(FLabels[i] != nullptr, kLabelNames[i]);
  if (!missing.empty()) {
    plat::LogLine("TG2Flower: effect file " + Utf8(Path) + " lacks " + missing);
    return false;
  }
  return true;
}

bool TG2Flower::Play(Integer GiftID, const UnicodeString& XmlPath, const UnicodeString& Sender,
                     const UnicodeString& Receiver, const UnicodeString& GiftUnit, const UnicodeString& GiftName) {
  FGiftID = GiftID;
  // 64-bit, so that no gift id overflows into another picture's number.
  const std::string number = std::to_string(static_cast<Int64>(GiftID) + 100);
  // Gift 7 uses pic\107.png.
  FFlowerFile = FAppPath + u"pic\\" + UnicodeString(number.begin(), number.end()) + u".png";
  if (!LoadXml(XmlPath)) return false;
  // Replaces whatever captions the XML supplied. All five labels exist here because LoadXml
  // returns true only when none is missing.
  FLabels[kSender]->Caption = Sender;
  FLabels[kReceiver]->Caption = Receiver;
  FLabels[kGive]->Caption = u"送给";
  FLabels[kUnit]->Caption = GiftUnit;
  FLabels[kName]->Caption = GiftName;
  StartTimeline();
  return true;
}

void TG2Flower::StartTimeline() {
  const Integer count = FFlowers->GetCount();
  // Scatter every flower around its home; all start hidden.
  std::vector<TF2Item*> pool;
  pool.reserve(static_cast<std::size_t>(count));
  for (Integer i = 0; i < count; ++i) {
    TF2Item* f = Flower(i);
    // Four draws per flower in a fixed order: side and distance across, then side and distance
    // down. A home of 100 with a distance of 30 to the left gives 70.
    const bool right = Random(2) == 1;
    const Integer dx = Random(kScatterX);
    f->Left = ClampToInteger(static_cast<Int64>(f->xLeft) + (right ? dx : -dx));
    const bool down = Random(2) == 1;
    const Integer dy = Random(kScatterY);
    f->Top = ClampToInteger(static_cast<Int64>(f->xTop) + (down ? dy : -dy));
    pool.push_back(f);
  }
  // Waves: each shows a tenth of the hidden ones plus one, picked at random
  // by their place among those still hidden (in list order). The places
  // are found in a tree of counts, so a pick costs log n rather than the
  // shift of the rest of the pool.
  TFlowerPool hidden(pool.size());
  for (int wave = 0; wave < kWaves; ++wave) {
    // Waves shrink as the pool empties: 25 hidden flowers give waves of 3, 3, 2 and so on. An
    // empty pool still yields take = 1, which is why the inner loop also tests the size.
    const std::size_t take = hidden.Size() / 10 + 1;
    for (std::size_t k = 0; k < take && hidden.Size() > 0; ++k) {
      const auto at = static_cast<std::size_t>(Random(static_cast<Integer>(hidden.Size())));
      FAniMng->AddBool(*pool[hidden.Take(at)], "Visible", true, wave * kWaveMs);
    }
  }
  // Flowers that no wave picked appear together here, so each flower gets exactly one "Visible"
  // animation.
  for (std::size_t i = 0; i < pool.size(); ++i)
    if (hidden.Holds(i)) FAniMng->AddBool(*pool[i], "Visible", true, kAllShownMs);
  // All fly home together.
  for (Integer i = 0; i < count; ++i) {
    TF2Item* f = Flower(i);
    // The start value is the scattered position set above, so scattering must come first.
    FAniMng->AddInt(*f, "Left", f->Left, f->xLeft, kFlightMs, kAllShownMs);
    FAniMng->AddInt(*f, "Top", f->Top, f->xTop, kFlightMs, kAllShownMs);
  }
  // Then the pictures and the labels.
  FAniMng->AddBool(*FBack, "Visible", true, kLandedMs);
  FAniMng->AddBool(*FBack2, "Visible", true, kLandedMs);
  for (auto& l : FLabels) FAniMng->AddBool(*l, "Visible", true, kLandedMs);
  // The end, counted from now.
  FEvents->SetEnabled(false);
  // Once FDone is set, Paint returns at once, even though the animation timer may still tick.
  FEvents->AddEvent(kEndMs, this, [this](void*, Integer) { FDone = true; }, 0);
  FEvents->SetEnabled(true);
}

void TG2Flower::Paint(TG2AniMng*) {
  if (FDone) return;
  try {
    // When composing fails, nothing is presented and the window keeps its previous picture.
    // Exceptions are caught here because this runs inside the manager's timer tick.
    if (ComposeFrame()) Present(FFrame);
  } catch (const std::exception& e) {
    plat::LogLine(std::string("TG2Flower: frame not drawn: ") + e.what());
  }
}

void TG2Flower::ClearFrame() {
  const plat::Rect all{0, 0, FFrame.Width(), FFrame.Height()};
  auto clear = [this](const plat::Rect& r) {
    for (int y = r.Top; y < r.Bottom; ++y)
      std::fill_n(FFrame.ScanLine(y) + r.Left, static_cast<std::size_t>(r.Width()), 0u);
  };
  // Each drawn rectangle, unless they overlap so much that the one around
  // them all is less to clear.
  plat::Rect around;
  // Two 100 x 100 pictures at the same spot sum to 20,000 against a surrounding 10,000, so the
  // surrounding rectangle is cleared once. Set 500 apart, they sum to 20,000 against 60,000 and
  // are cleared separately.
  Int64 area = 0;
  for (plat::Rect& r : FDrawn) {
    // Clipping must come before clearing, which writes straight into scan lines, while flowers may
    // lie partly outside the frame.
    r = plat::IntersectRect(r, all);
    around = plat::UnionRect(around, r);
    area += static_cast<Int64>(r.Width()) * r.Height();
  }
  if (FDrawnText) {
    // FDrawn records pictures only, not the extent of text, so a frame with captions is cleared
    // whole.
    FFrame.Clear(0);
  } else if (area > static_cast<Int64>(around.Width()) * around.Height()) {
    clear(around);
  } else {
    for (const plat::Rect& r : FDrawn) clear(r);
  }
  FDrawn.clear();
  FDrawnText = false;
}

bool TG2Flower::ComposeFrame() {
  ClearFrame();
  // The flower picture, read anew for every frame.
  TvgBitmap flower;
  std::string why;
  // The resolved path is kept between frames and dropped after a failure, so the next frame
  // resolves it again. The failure itself is logged only once.
  if (FFlowerPath.empty()) FFlowerPath = plat::ResolvePath(FFlowerFile);
  if (!LoadPictureFile(FFlowerPath, flower, why)) {
    FFlowerPath.clear();
    if (!FFlowerReported) {
      plat::LogLine("TG2Flower: flower picture " + Utf8(FFlowerFile) + " cannot be loaded (" + why +
                    "); frames are not shown");
      FFlowerReported = true;
    }
    return false;
  }
  // A frame that would lack a picture is not shown.
  if ((FBack->Visible && !FBack->Loaded()) || (FBack2->Visible && !FBack2->Loaded())) return false;

  TvgCanvas* canvas = FFrame.Canvas();
  if (!canvas || !canvas->BeginScene()) return false;
  auto draw = [this, canvas](TvgBitmap& pic, Integer x, Integer y) {
    const Single w = static_cast<Single>(pic.Width()), h = static_cast<Single>(pic.Height());
    const Single l = static_cast<Single>(x), t = static_cast<Single>(y);
    canvas->DrawBitmap(&pic, {0, 0, w, h}, {l, t, l + w, t + h}, 1, true);
    const Int64 right = static_cast<Int64>(x) + pic.Width(), bottom = static_cast<Int64>(y) + pic.Height();
    // Remembered so that the next ClearFrame can erase it. The far edges are added in 64 bits
    // because a position near the end of the Integer range would overflow.
    FDrawn.push_back({x, y, ClampToInteger(right), ClampToInteger(bottom)});
  };
  // Painting order decides what covers what: the back picture, the flowers in list order, the
  // second picture, then the labels.
  if (FBack->Visible) draw(FBack->Picture(), FBack->Left, FBack->Top);
  for (Integer i = 0; i < FFlowers->GetCount(); ++i) {
    const TF2Item* f = Flower(i);
    if (f->Visible) draw(flower, f->Left, f->Top);
  }
  if (FBack2->Visible) draw(FBack2->Picture(), FBack2->Left, FBack2->Top);

  const TvgRect all{0, 0, static_cast<Single>(kWidth), static_cast<Single>(kHeight)};
  for (const auto& l : FLabels) {
    if (!l->Visible || l->Caption.empty()) continue;
    // ClearFrame resets the flag, so the font and fill are set once per frame, at the first
    // caption drawn.
    if (!FDrawnText) {
      static const AnsiString family = plat::ToAnsi(u"黑体");
      canvas->Font()->SetFamily(family);
      canvas->Font()->SetSize(kLabelPixels);
      canvas->Font()->SetStyle(vgFontRegular);
      canvas->Fill()->SetStyle(vgBrushSolid);
      canvas->Fill()->SetSolidColor(kLabelColor);
    }
    // The caption's top-left point at (Left, Top); plain text, one line.
    const Single x = static_cast<Single>(l->Left), y = static_cast<Single>(l->Top);
    canvas->FillText({x, y, x + kWidth, y + kHeight}, all, l->Caption, false, 1, vgTextAlignNear, vgTextAlignNear);
    FDrawnText = true;
  }
  canvas->EndScene();
  return true;
}
