// A skinned object for the tests: a float and an integer property that
// record every write, and a count of rectangle changes. Include in one
// source per test program (it defines the class table).
#pragma once

#include <vector>

#include "uv2Base.h"
#include "vg_classes.h"

class TRecorded : public Tv2Base {
  VG_CLASS(TRecorded)
 public:
  using Tv2Base::Tv2Base;
  ~TRecorded() override {
    if (Destroyed) ++*Destroyed;
  }

  float Level() const { return FLevel; }
  void SetLevel(float v) {
    FLevel = v;
    LevelWrites.push_back(v);
  }
  Integer Count() const { return FCount; }
  void SetCount(Integer v) {
    FCount = v;
    CountWrites.push_back(v);
  }
  void DoSetDispRect(const plat::Rect& r) override {
    ++RectsSet;
    Tv2Base::DoSetDispRect(r);
  }

  std::vector<float> LevelWrites;
  std::vector<Integer> CountWrites;
  int RectsSet = 0;
  int* Destroyed = nullptr;

 private:
  float FLevel = 0;
  Integer FCount = 0;
};

VG_CLASS_BEGIN(TRecorded, Tv2Base)
  P::Prop("Level", &Self::Level, &Self::SetLevel),
  P::Prop("Count", &Self::Count, &Self::SetCount),
VG_CLASS_END
