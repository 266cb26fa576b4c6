/*
 * Records the calls made on room parts, both per part and in one process-wide journal, and gives
 * panels and forms that record their own showing, hiding and placing. Everything funnels through
 * Note, which writes the part's list, then the journal, then runs the OnCall hook. Each list has
 * its own lock, and readers get copies taken under it.
 */
#include "uRoomPart.h"

#include <algorithm>

namespace {

struct TJournal {
  std::mutex Lock;
  std::vector<std::string> Lines;
};

TJournal& Journal() {
  static TJournal j;
  return j;
}

void Keep(std::vector<std::string>& List, std::string Line) {
  // Drops half at once rather than one entry per call: at 2000 entries the oldest 1000 go and the
  // push leaves 1001. A full list therefore holds between 1001 and 2000 entries. The caller must
  // hold the list's lock.
  if (List.size() >= TRoomPartLog::kMaxCalls) List.erase(List.begin(), List.begin() + TRoomPartLog::kMaxCalls / 2);
  List.push_back(std::move(Line));
}

}  // namespace

TRoomPartLog::TRoomPartLog(std::string PartName) : FPartName(std::move(PartName)) { Note("Create"); }

std::vector<std::string> TRoomPartLog::Calls() const {
  std::lock_guard<std::mutex> g(FLock);
  return FCalls;
}

std::vector<std::string> TRoomPartLog::CallsOf(const std::string& Prefix) const {
  std::vector<std::string> r;
  std::lock_guard<std::mutex> g(FLock);
  for (const auto& c : FCalls)
    if (c.compare(0, Prefix.size(), Prefix) == 0) r.push_back(c);
  return r;
}

void TRoomPartLog::ClearCalls() {
  std::lock_guard<std::mutex> g(FLock);
  FCalls.clear();
}

// The two locks are taken one after the other, never together, so they cannot deadlock. Calls from
// two threads may therefore stand in a different order in the journal than in the part's list.
void TRoomPartLog::Note(const std::string& Call) {
  {
    std::lock_guard<std::mutex> g(FLock);
    Keep(FCalls, Call);
  }
  {
    TJournal& j = Journal();
    std::lock_guard<std::mutex> g(j.Lock);
    Keep(j.Lines, FPartName + "." + Call);
  }
  // Runs with both locks released, so the hook may itself call Calls, ClearCalls or Note. A hook
  // that notes must stop its own recursion.
  if (OnCall) OnCall(Call);
}

void TRoomPartLog::DoPack(Cardinal Cmd, const Byte* /*Data*/, Integer Len) {
  Note("DoPack " + std::to_string(Cmd) + " " + std::to_string(Len));
}

std::vector<std::string> RoomPartJournal() {
  TJournal& j = Journal();
  std::lock_guard<std::mutex> g(j.Lock);
  return j.Lines;
}

void ClearRoomPartJournal() {
  TJournal& j = Journal();
  std::lock_guard<std::mutex> g(j.Lock);
  j.Lines.clear();
}

TRoomPanelPart::TRoomPanelPart(std::string PartName, plat::Control& Parent, std::uint32_t Fill)
    : TRoomPartLog(std::move(PartName)), FFill(Fill) {
  // The base version is named on purpose: the override below could record a Hide that nobody asked
  // for.
  plat::Control::SetVisible(false);
  SetParent(&Parent);
}

void TRoomPanelPart::SetBounds(int left, int top, int width, int height) {
  plat::Control::SetBounds(left, top, width, height);
  Note("SetBounds " + std::to_string(left) + "," + std::to_string(top) + "," + std::to_string(width) + "," +
       std::to_string(height));
}

void TRoomPanelPart::SetVisible(bool on) {
  // Only real changes are recorded, while SetBounds records every call, even with the same
  // rectangle.
  if (on == Visible()) return;
  plat::Control::SetVisible(on);
  Note(on ? "Show" : "Hide");
}

void TRoomPanelPart::PaintBackground(plat::Bitmap32& surface, int ox, int oy, const plat::Rect& dirty) {
  // The dirty rectangle is moved by the offset into surface coordinates, then cut to the surface,
  // because the fill writes raw rows. With ox 10, a dirty span of -20 to 30 becomes -10 to 40 and
  // is filled from 0 to 40.
  const plat::Rect r = plat::IntersectRect({dirty.Left + ox, dirty.Top + oy, dirty.Right + ox, dirty.Bottom + oy},
                                            {0, 0, surface.Width, surface.Height});
  for (int y = r.Top; y < r.Bottom; ++y) std::fill(surface.Row(y) + r.Left, surface.Row(y) + r.Right, FFill);
}

TRoomPartForm::TRoomPartForm(std::string PartName, plat::Form* Owner, const UnicodeString& Caption, int Width,
                             int Height)
    : TRoomPartLog(std::move(PartName)) {
  SetOwnerForm(Owner);
  plat::Control::SetVisible(false);
  GetWindow().SetTitle(Caption);
  plat::Form::SetBounds(0, 0, Width, Height);
}

void TRoomPartForm::ShowPart() {
  Note("Show");
  Show(plat::Activation::Activate);
}

void TRoomPartForm::SetVisible(bool on) {
  if (on == Visible()) return;
  plat::Form::SetVisible(on);
  Note(on ? "Show" : "Hide");
}
