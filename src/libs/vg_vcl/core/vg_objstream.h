// Moves object trees between live objects and object text trees: the
// writer walks the property tables and stored children, the reader creates
// nested objects by class name through the class registry.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vg_classes.h"
#include "vg_objtext.h"

// Problems the reader skipped (unknown properties, bad values, unknown
// classes); reading goes on after each.
struct TvgReadReport {
  std::size_t Skipped = 0;
  std::vector<std::string> Messages;  // the first few, for the log
  void Add(std::string message);
};

enum class TvgNames { Keep, Blank };

// The object with its published properties, defined properties and stored
// children.
TvgTextObject vgObjectToTextTree(TComponent& root);

// Reads a tree into root: the top object's properties go to root itself
// (its class name is not checked), nested objects are created by class with
// root as their owner and placed by SetParentComponent. With
// TvgNames::Blank every name read is left empty (root's own included).
// The pictures of one read share the picture budget below: past it a
// picture is left out (logged) and the rest of the tree still loads.
TvgReadReport vgTextTreeToObject(const TvgTextObject& tree, TComponent& root, TvgNames names);

// Bytes of decoded pictures one read of object text, or one copy of a tree,
// may hold (a setting of the program; 256 MB until set).
void vgSetPictureBudget(std::int64_t bytes);
std::int64_t vgPictureBudget();

// Copies source's stored state and subtree into dest, an object of the same
// class just created, as writing source to object text and reading it into
// dest would (the same properties in the same order, children created by
// their registered class, everything told it is loaded at the end), without
// the text. Names follow `names` (Blank: every name is left empty).
TvgReadReport vgCopyObjectTree(TComponent& source, TComponent& dest, TvgNames names);
// Whether vgCopyObjectTree is running on this thread (the copy's setters
// ask again for what the source's asked a moment ago).
bool vgCopyingObjects();

// Applies property lines to one object (also used for collection items).
void vgApplyTextProps(TPersistent& obj, const std::vector<TvgTextProp>& props, TvgReadReport& report);
