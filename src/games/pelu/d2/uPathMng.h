// The points of a picture's path across the table: where the picture
// stands, how long it stays there and how opaque it is.
#pragma once

#include <cstdint>
#include <vector>

struct TPathPoint {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  std::int32_t Delay = 0;    // ms at this point
  std::int32_t Opacity = 255;
  std::int32_t Reserved1 = 0;  // carried, never read
  std::int32_t Reserved2 = 0;
};

class TPathMng {
 public:
  void Add(const TPathPoint& Point) { points_.push_back(Point); }
  void Clear() { points_.clear(); }
  int Count() const { return static_cast<int>(points_.size()); }
  // A copy of point Index; a point of zeros outside the list.
  TPathPoint Get(int Index) const;

 private:
  std::vector<TPathPoint> points_;
};
