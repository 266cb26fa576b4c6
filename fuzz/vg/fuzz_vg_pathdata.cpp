// Path data: SVG path text and the binary "Path" property. The first byte
// chooses which reader gets the rest.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "vg_pathdata.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  TvgPathData p;
  const std::span<const Byte> rest(data + 1, size - 1);
  if (data[0] & 1) {
    if (!p.LoadPathBinary(rest)) return 0;
  } else {
    p.SetData(AnsiString(reinterpret_cast<const char*>(rest.data()), rest.size()));
  }
  TvgPolygon poly;
  p.FlattenToPolygon(poly);
  (void)p.GetBounds();
  TvgPathData back;
  back.SetData(p.Data());
  if (back.PathData.size() > p.PathData.size() + 1) std::abort();
  TvgPathData bin;
  if (!bin.LoadPathBinary(p.SavePathBinary()) || !(bin.PathData.size() == p.PathData.size())) std::abort();
  return 0;
}
