// The flower effect of a gift: reads the effect description (flower.xml)
// of the gift count's folder, scatters the flowers, reveals them in waves,
// flies them home, shows the two pictures and the five labels, and ends
// itself after 12 seconds. Frames are composed only after an animation
// tick that changed something, each into a cleared frame of the window's
// size, and handed to the window whole.
//
// flower.xml: one child element of the root per object; its Name says what
// it is ("img_back", "img_back2", the labels "L_sNickName", "L_dNickName",
// "L_Give", "L_GiftUnit", "L_GiftName"; any other name with Tag 0 or no
// Tag is a flower whose home is sLeft, sTop). All seven named objects are
// needed.
//
// Ownership: the effect owns its objects, its animations and its window.
// GUI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "types.h"
#include "uG2AniMng.h"
#include "uG2Engin.h"
#include "uQuillet_Intf.h"
#include "vg_bitmap.h"
#include "vg_classes.h"

// What every object of the effect has: hidden at first, drawn at (Left,
// Top) in the window.
class TF2Object : public TPersistent {
  VG_CLASS(TF2Object)
 public:
  bool Visible = false;
  Integer Left = 0, Top = 0;
  Integer Tag = 0;
};

// One flower: its home (xLeft, xTop) and where it is drawn (Left, Top).
class TF2Item : public TF2Object {
  VG_CLASS(TF2Item)
 public:
  Integer xLeft = 0, xTop = 0;
  Integer Alpha = 255;  // kept, not drawn
};

// A picture of the effect, loaded when the object is made. A picture that
// cannot be loaded stays empty; frames that would draw it are not shown.
class TF2BackImage : public TF2Object {
  VG_CLASS(TF2BackImage)
 public:
  explicit TF2BackImage(const UnicodeString& FileName);
  bool Loaded() const { return !FPicture.IsEmpty(); }
  const UnicodeString& FileName() const { return FFileName; }
  TvgBitmap& Picture() { return FPicture; }

  Integer Alpha = 255;

 private:
  UnicodeString FFileName;
  TvgBitmap FPicture;
};

// A caption drawn as plain text.
class TF2Lable : public TF2Object {
  VG_CLASS(TF2Lable)
 public:
  UnicodeString Caption;
};

// Reads a picture file and decodes it (premultiplied) under the decoders'
// size caps; false with the reason.
bool LoadPictureFile(const Utf8String& Path, TvgBitmap& Out, std::string& Why);

class TG2Flower : public TG2Engin {
 public:
  // Random(n): an integer from 0 to n - 1.
  using TRandom = std::function<Integer(Integer)>;
  static constexpr int kWidth = 1000, kHeight = 600;
  // The waves that reveal the flowers, their spacing, and when the rest
  // shows; the flight home; the end of the effect.
  static constexpr int kWaves = 11;
  static constexpr Integer kWaveMs = 150;
  static constexpr Integer kAllShownMs = 1500;
  static constexpr Integer kFlightMs = 5000;
  static constexpr Integer kLandedMs = kAllShownMs + kFlightMs;
  static constexpr Cardinal kEndMs = 12000;
  // Scatter: up to this far from home, either way.
  static constexpr Integer kScatterX = 500, kScatterY = 250;
  // Flowers read from one effect file, far above any real effect (they
  // have about a hundred); the nodes beyond are ignored, logged once. With
  // three animations a flower, they stay inside the animation manager's
  // bound.
  static constexpr int kMaxFlowers = 5000;
  // Label text: 黑体 of 12 points, in pixels of a 96 dpi frame; orange.
  static constexpr float kLabelPixels = 16.0f;
  static constexpr std::uint32_t kLabelColor = 0xFFFF8000u;

  // AppPath: the program's folder with a trailing separator; pictures and
  // skins are found under it. Random defaults to a seeded generator.
  explicit TG2Flower(const UnicodeString& AppPath, TRandom Random = {});
  ~TG2Flower() override;

  // Loads the effect and starts it. False (with a log line, and nothing
  // shown) when the description cannot be read or lacks a named object.
  bool Play(Integer GiftID, const UnicodeString& XmlPath, const UnicodeString& Sender,
            const UnicodeString& Receiver, const UnicodeString& GiftUnit, const UnicodeString& GiftName);
  bool Done() const { return FDone; }
  // Draws the current frame: the window-sized frame cleared to transparent,
  // the flower picture read anew, then the visible objects in their order.
  // False when a picture the frame needs cannot be loaded.
  bool ComposeFrame();
  const TvgBitmap& Frame() const { return FFrame; }

  // What the effect holds, for the tests and tools that look at it.
  int FlowerCount() { return FFlowers->GetCount(); }
  TF2Item* Flower(int Index) { return static_cast<TF2Item*>(FFlowers->GetItem(Index)); }
  Iv4List& Flowers() { return *FFlowers; }
  TF2BackImage* BackImage() { return FBack.get(); }
  TF2BackImage* BackImage2() { return FBack2.get(); }
  // The labels in drawing order: sender, receiver, "送给", unit, name.
  TF2Lable* Label(int Index) { return FLabels.at(static_cast<std::size_t>(Index)).get(); }
  static constexpr int kLabelCount = 5;
  TG2AniMng& AniMng() { return *FAniMng; }
  TsTimerEvent& Events() { return *FEvents; }  // holds the end of the effect
  // The flower picture of this gift, anew for every frame.
  const UnicodeString& FlowerFileName() const { return FFlowerFile; }

 private:
  bool LoadXml(const UnicodeString& Path);
  void StartTimeline();
  void Paint(TG2AniMng* Sender);
  // Clears what the last frame drew, so the frame is transparent again.
  void ClearFrame();
  Integer Random(Integer N);
  // The file of a picture named under skin\; empty when the name would
  // leave that folder.
  UnicodeString SkinFile(const UnicodeString& SkinFileName) const;

  UnicodeString FAppPath;
  TRandom FRandom;
  TIntf<Iv4List> FFlowers;  // TF2Item*, owned here, in node order
  std::unique_ptr<TG2AniMng> FAniMng;
  std::unique_ptr<TsTimerEvent> FEvents;
  Integer FGiftID = 0;
  UnicodeString FFlowerFile;
  Utf8String FFlowerPath;  // FFlowerFile on disk, found again after a miss
  // The frame every paint starts afresh: cleared rather than allocated, and
  // only where the last frame drew (all of it once it drew text).
  TvgBitmap FFrame{kWidth, kHeight};
  std::vector<plat::Rect> FDrawn;
  bool FDrawnText = false;
  bool FDone = false;
  std::unique_ptr<TF2BackImage> FBack, FBack2;
  std::array<std::unique_ptr<TF2Lable>, kLabelCount> FLabels;
  bool FFlowerReported = false;  // a missing flower picture is logged once
};
