/*
 * Looks up path points by index; outside the list even Opacity is 0, not its default 255.
 */
#include "uPathMng.h"

TPathPoint TPathMng::Get(int Index) const {
  if (Index < 0 || Index >= Count()) return TPathPoint{0, 0, 0, 0, 0, 0};
  return points_[static_cast<std::size_t>(Index)];
}
