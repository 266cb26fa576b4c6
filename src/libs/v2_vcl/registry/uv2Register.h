// The skinned object classes a layout may name, made known by name at
// start-up in a fixed order, and the list of their names in that order.
//
// The order is one table (uv2Register.cpp) of numbered slots; a slot
// whose class is not built into this program stays empty and is skipped.
// v2RegisterControls is the one start-up call; later calls do nothing.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "uv2CustMng.h"

struct Tv2ClassSlot {
  const TvgClassInfo* Info;
  Tv2CreateFunc Create;
};

template <class T>
Tv2ClassSlot v2Slot() {
  return {&T::StaticClass(), [](Tv2CustMng* m) -> Tv2Base* { return new T(m); }};
}

// Appends each class's name to list, in order, then makes them all known
// to the layouts. A class already known keeps its first registration.
void RegisterV2Objects(std::vector<std::string>& list, std::span<const Tv2ClassSlot> classes);

// Registers the table, once per process.
void v2RegisterControls();

// The names registered so far, in registration order.
const std::vector<std::string>& v2ClassNames();
