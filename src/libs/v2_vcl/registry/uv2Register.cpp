/*
 * Makes the skinned classes known by name in a fixed order and keeps the list of those names.
 * v2RegisterControls walks kTable once and passes each filled slot to RegisterV2Objects, which
 * adds the name and then registers the class. The list lives inside Names, and v2ClassNames hands
 * out that same list, so it holds nothing from the table until v2RegisterControls has run.
 */
#include "uv2Register.h"

#include <array>
#include <mutex>

#include "uv2Button.h"
#include "uv2EditCtl.h"
#include "uv2EmbeddedWB.h"
#include "uv2HtmlEdit.h"
#include "uv2HtmlView.h"
#include "uv2Image.h"
#include "uv2Lable.h"
#include "uv2Num.h"
#include "uv2Progress.h"
#include "uv2Shape.h"
#include "uv2StdCtl.h"
#include "uv2VTree.h"
#include "uv2Video.h"

namespace {

// A local static is built on first use, so the list exists even when another unit asks for it
// during its own start-up.
std::vector<std::string>& Names() {
  static std::vector<std::string> names;
  return names;
}

// The registration order; null slots belong to classes other units add.
struct TSlot {
  // Not read by the loop, which goes by position: moving a row changes the order whatever its
  // number says.
  int No;
  // A function and not a finished slot, so the table can be constexpr and T::StaticClass runs no
  // earlier than registration.
  Tv2ClassSlot (*Make)();
};

constexpr TSlot kTable[] = {
    {1, v2Slot<Tv2Button>},
    {2, v2Slot<Tv2sButton>},
    {3, v2Slot<Tv2PngButton>},
    {4, v2Slot<Tv2Tab>},
    {5, v2Slot<Tv2CheckBox>},
    {6, v2Slot<Tv2RadioBox>},
    {7, v2Slot<Tv2TrackBar>},
    {8, v2Slot<Tv2Image>},
    {9, v2Slot<Tv2ScreenImage>},
    {10, v2Slot<Tv2GifImage>},
    {11, v2Slot<Tv2StrechImage>},
    {12, v2Slot<Tv2ImageList>},
    {13, v2Slot<Tv2ImageListV>},
    {14, v2Slot<Tv2ImageListVH>},
    {15, v2Slot<Tv2PngPanel>},
    {16, v2Slot<Tv2Poker>},
    {17, v2Slot<Tv2Sprite>},
    {18, v2Slot<Tv2SpriteV>},
    {19, v2Slot<Tv2ProgressV>},
    {20, v2Slot<Tv2ProgressH>},
    {21, v2Slot<Tv2Num>},
    {22, v2Slot<Tv2NumClock>},
    {23, v2Slot<Tv2AniNum>},
    {24, v2Slot<Tv2FixedNum>},
    {25, v2Slot<Tv2AniFixedNum>},
    {26, v2Slot<Tv2Edit>},
    {27, v2Slot<Tv2Memo>},
    {28, v2Slot<Tv2List>},
    {29, v2Slot<Tv2VirtualTreeView>},
    {30, v2Slot<Tv2Combobox>},
    {31, v2Slot<Tv2ListBox>},
    {32, v2Slot<Tv2ListView>},
    {33, v2Slot<Tv2Image32>},
    {34, v2Slot<Tv2VTListView>},
    {35, v2Slot<Tv2VTIconView>},
    {36, v2Slot<Tv2HtmlEdit>},
    {37, v2Slot<Tv2HtmlView>},
    {38, v2Slot<Tv2EmbeddedWB>},
    {39, v2Slot<Tv2Rectangle>},
    {40, v2Slot<Tv2RoundRectangle>},
    {41, v2Slot<Tv2Ellipse>},
    {42, v2Slot<Tv2PipeCorner>},
    {43, v2Slot<Tv2BalloonedEllipse>},
    {44, v2Slot<Tv2Arc>},
    {45, v2Slot<Tv2Line>},
    {46, v2Slot<Tv2Lable>},
    {47, v2Slot<Tv2LableV>},
    {48, v2Slot<Tv2HotLable>},
    {49, v2Slot<Tv2Text>},
    {50, v2Slot<Tv2RichTextPanel>},
    {51, v2Slot<Tv2Vcl>},
    {52, v2Slot<Tv2vol>},
    {53, v2Slot<Tv2Video>},
};
// Checks the count of rows, not their numbers; a new row needs this figure raised too.
static_assert(std::size(kTable) == 53);

}  // namespace

void RegisterV2Objects(std::vector<std::string>& list, std::span<const Tv2ClassSlot> classes) {
  // All names are added before the first class is registered. A class passed twice is listed
  // twice, since the result of v2RegisterClass does not affect the list.
  for (const Tv2ClassSlot& c : classes) list.emplace_back(c.Info->Name());
  for (const Tv2ClassSlot& c : classes) (void)v2RegisterClass(*c.Info, c.Create);
}

void v2RegisterControls() {
  static std::once_flag once;
  // Callers on other threads wait here until the first one has finished, so each returns with the
  // table registered.
  std::call_once(once, [] {
    for (const TSlot& s : kTable) {
      if (!s.Make) continue;
      const Tv2ClassSlot one[] = {s.Make()};
      RegisterV2Objects(Names(), one);
    }
  });
}

const std::vector<std::string>& v2ClassNames() { return Names(); }
