/*
 * Reads the camera names once, at creation, and answers from that list, so an index keeps its
 * meaning while the object lives.
 */
#include "uv4VideoDrvList.h"

#include <cstring>

#include "text.h"
#include "videocapture.h"

Tv4VideoDrvList::Tv4VideoDrvList() {
  for (const plat::CameraInfo& c : plat::ListCameras()) FNames.push_back(plat::Utf8ToAnsi(c.Name));
}

void Tv4VideoDrvList::GetName(Integer Index, Tv4Strings& Dest) {
  Dest[0] = '\0';
  if (Index < 0 || static_cast<std::size_t>(Index) >= FNames.size()) return;
  // One byte is left for the terminator.
  const std::string_view cut = plat::CutAnsi(FNames[static_cast<std::size_t>(Index)], v4StringsSize - 1);
  std::memcpy(Dest, cut.data(), cut.size());
  Dest[cut.size()] = '\0';
}
