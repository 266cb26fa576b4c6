// The emoticon picker: a small borderless popup, kept above the other
// windows, with seven tabs of emoticons (groups 0-5: numbers (g+1)*1000 to
// (g+1)*1000+200; group 6, the noble ones, 7000 to 7300). The owner of a
// text editor places it (SetBounds), sets its selection handler, gives its
// editor the focus and shows it (Show). A click on an emoticon calls the
// handler with the emoticon's number and its picture file (the program
// folder followed by "Emotion\<n>.gif") and hides the picker; the picker
// also hides, without a call, as soon as another window takes the
// activation.
//
// The pictures live below the program folder: "Emotion\<n>.gif" (the
// animation; an emoticon exists when it does), "Emotion\small\<n>.png" (a
// still picture shown in the grid instead of the animation's first frame),
// and "Emotion\Emotion.xml" (tab captions, cell sizes, columns, hints).
//
// The room window makes one picker at its first entry and shares it; the
// last caller's handler receives the choice. GUI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "bitmap32.h"
#include "forms.h"
#include "types.h"

class TCommon;
class TUserMng;
class TEmotionForm2SkinMng;
class TsTimer;
class TvgVclIconView;
struct TIconViewPaintInfo;

// An animated GIF picture that plays itself: its frames, composed, each
// shown for its own delay on a timer of the GUI loop, looping. The owner
// hears each change of the shown frame.
class TEmotionGif {
 public:
  // Frames shorter than this (0 included, as many files store) show this
  // long, as browsers and picture viewers do.
  static constexpr Cardinal kMinDelayMs = 20;
  static constexpr Cardinal kShortDelayMs = 100;
  // An emoticon's picture may not hold more pixels than this, all frames
  // together, nor be a larger file.
  static constexpr std::int64_t kMaxPixels = std::int64_t{1} << 22;
  static constexpr std::uintmax_t kMaxFileBytes = 8u << 20;

  TEmotionGif();
  ~TEmotionGif();
  TEmotionGif(const TEmotionGif&) = delete;
  TEmotionGif& operator=(const TEmotionGif&) = delete;

  // Loads the file (a real path) and shows its first frame, stopped; false
  // (and no picture) when it cannot be read or is no GIF within the caps.
  bool LoadFromFile(const Utf8String& RealPath);
  void Clear();
  bool Empty() const { return FFrames.empty(); }
  int Width() const { return Empty() ? 0 : FFrames.front().Width; }
  int Height() const { return Empty() ? 0 : FFrames.front().Height; }
  int FrameCount() const { return int(FFrames.size()); }
  int FrameIndex() const { return FIndex; }
  Cardinal FrameDelay(int Index) const;
  // The frame shown now (drawn blended); empty when there is no picture.
  const plat::TBitmap32& Frame() const;

  // Plays from the shown frame; a picture of one frame stays still.
  void Start();
  void Stop();
  bool Animating() const;

  // After each change of the shown frame while playing.
  std::function<void()> OnFrame;

 private:
  void Tick(TsTimer* Sender);

  std::vector<plat::TBitmap32> FFrames;
  std::vector<Cardinal> FDelays;
  int FIndex = 0;
  std::unique_ptr<TsTimer> FTimer;
};

class TEmotionForm2 : public plat::Form {
 public:
  static constexpr int kGroupCount = 7;
  // Group g holds (g+1)*1000 to (g+1)*1000 + kMaxOffset (the noble group:
  // kMaxNobleOffset).
  static constexpr Integer kMaxOffset = 200;
  static constexpr Integer kMaxNobleOffset = 300;
  static constexpr Integer kFirstNoble = 7000;
  // Colours of the grid cells (0xAARRGGBB).
  static constexpr std::uint32_t kCellColor = 0xFFFFFFFFu;
  static constexpr std::uint32_t kFrameColor = 0xFFD3E4F0u;
  static constexpr std::uint32_t kHotFrameColor = 0xFF4CA0D9u;
  // A picture larger than its cell is stretched into the cell less this
  // margin on every side.
  static constexpr int kStretchInset = 2;

  // Sender, the emoticon's number, its picture file.
  using TOnSelEmotion = std::function<void(TEmotionForm2* Sender, Integer Number, const UnicodeString& FileName)>;

  // Users and Session give the own user's record (who may pick a noble
  // emoticon); both outlive the picker. Loads the skin (throws ESkinError
  // when it cannot be used) and the description file; created hidden.
  TEmotionForm2(plat::Form* Owner, const TUserMng& Users, const TCommon& Session);
  ~TEmotionForm2() override;

  // Adds every emoticon whose picture exists to its group's grid, once per
  // picker: later calls return at once, also after a failure.
  void LoadEmotions();
  bool Loaded() const { return FLoaded; }

  const TOnSelEmotion& OnSelEmotion() const { return FOnSelEmotion; }
  void SetOnSelEmotion(TOnSelEmotion Value) { FOnSelEmotion = std::move(Value); }

  // Shows the grid of group Group (0-6) and presses its tab, as a click on
  // the tab does.
  void ShowGroup(int Group);
  int ShownGroup() const { return FShownGroup; }

  TEmotionForm2SkinMng& Skin() const { return *FSkin; }
  TvgVclIconView& Grid(int Group) const { return *VT.at(std::size_t(Group)); }
  // The emoticon under the pointer (0: none) and its animation.
  Integer HotNumber() const { return FHotNumber; }
  const TEmotionGif& Gif() const { return *FGif; }

  void SetVisible(bool on) override;

  // Where each emoticon's files lie, relative to the program folder.
  static UnicodeString GifName(Integer Number);
  static UnicodeString SmallName(Integer Number);
  // Whether a user of this type or VIP type may pick noble emoticons.
  static bool NobleType(Byte Type);

 protected:
  void ActivationChanged(bool Active, plat::Form* Other) override;

 private:
  void FormCreate();
  void FormDestroy();
  void VTClick(TvgVclIconView* Sender, Integer Number);
  void VTHot(TvgVclIconView* Sender, Integer Number);
  void VTDrawItem(TvgVclIconView* Sender, const TIconViewPaintInfo& AInfo);
  // The picture a cell shows when it is not hot: the small still picture,
  // else the animation's first frame; nullptr when neither can be read.
  const plat::TBitmap32* ItemPicture(Integer Number);
  void ForgetHot();

  std::unique_ptr<TEmotionForm2SkinMng> FSkin;
  std::unique_ptr<TEmotionGif> FGif;
  std::array<TvgVclIconView*, kGroupCount> VT{};
  Integer FHotNumber = 0;
  bool FLoaded = false;
  TOnSelEmotion FOnSelEmotion;

  const TUserMng& FUsers;
  const TCommon& FSession;
  int FShownGroup = 0;
  TvgVclIconView* FHotGrid = nullptr;
  // While the refusal box shows, the picker keeps open although the box
  // takes the activation.
  bool FInBox = false;
  // Cell pictures by number, read on first paint; null: none could be read.
  std::map<Integer, std::unique_ptr<plat::TBitmap32>> FPictures;
};
