// XML documents for configuration, skins and templates.
//
// A document has one root element; nodes are light handles into it that stay
// valid while the element exists in its document. Names and values are UTF-8.
// Documents are written in a readable layout: an XML declaration, one element
// per line indented by tabs, lines ending in CR LF.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "types.h"

namespace pugi {
struct xml_node_struct;
class xml_document;
}  // namespace pugi

namespace plat {

enum class XmlStatus {
  Ok,
  FileNotFound,
  IoError,
  ParseError,
  NoRoot,
  TooDeep,
};

// Bounds of a load. Elements nested deeper than max_depth (the root is depth
// 1) refuse the document: no file this system reads comes near the default,
// and the readable layout indents each level, so a deep document would be
// written back quadratically larger than it was read.
struct XmlLimits {
  static constexpr int kDefaultMaxDepth = 256;
  int max_depth = kDefaultMaxDepth;
};

// Outcome of a load or save; offset is the byte position of a parse error.
struct [[nodiscard]] XmlResult {
  XmlStatus status = XmlStatus::Ok;
  std::ptrdiff_t offset = 0;
  std::string message;
  explicit operator bool() const { return status == XmlStatus::Ok; }
};

class XmlNode {
 public:
  XmlNode() = default;
  explicit XmlNode(pugi::xml_node_struct* n) : n_(n) {}

  bool IsNull() const { return n_ == nullptr; }
  explicit operator bool() const { return n_ != nullptr; }
  bool IsElement() const;

  Utf8String Name() const;

  // Children and siblings (elements and other nodes alike, document order).
  XmlNode FirstChild() const;
  XmlNode NextSibling() const;
  XmlNode Parent() const;
  // First child element with this exact name.
  XmlNode Child(std::string_view name) const;
  // Appends a new child element.
  XmlNode AddChild(std::string_view name) const;
  // Removes a child (and its subtree); false when it is not a child of this.
  bool RemoveChild(XmlNode child) const;

  bool HasAttr(std::string_view name) const;
  // The attribute's value; empty when missing.
  Utf8String Attr(std::string_view name) const;
  // Every attribute as (name, value), in document order, into out (emptied
  // first); the texts stay valid while the element exists.
  void Attrs(std::vector<std::pair<std::string_view, std::string_view>>& out) const;
  // Sets the value, adding the attribute at the end when missing.
  void SetAttr(std::string_view name, std::string_view value) const;
  bool RemoveAttr(std::string_view name) const;
  // Text content of the element (its first text child).
  Utf8String Text() const;

  // The element and its subtree in the readable layout (no declaration).
  Utf8String WriteToString() const;

  pugi::xml_node_struct* raw() const { return n_; }
  friend bool operator==(const XmlNode& a, const XmlNode& b) { return a.n_ == b.n_; }

 private:
  pugi::xml_node_struct* n_ = nullptr;
};

class XmlDocument {
 public:
  // A new document holds an empty root element of this name.
  explicit XmlDocument(std::string_view root_name = "root");
  ~XmlDocument();
  XmlDocument(const XmlDocument&) = delete;
  XmlDocument& operator=(const XmlDocument&) = delete;

  // Replaces the content. On failure the document is left with an empty
  // root of the default name, so path writes still work.
  XmlResult LoadFromFile(const std::filesystem::path& file, const XmlLimits& limits = {});
  XmlResult LoadFromString(std::string_view utf8, const XmlLimits& limits = {});

  // Writes the document atomically (a temporary file renamed over the
  // target). mode gives the permission bits of a newly written file.
  XmlResult SaveToFile(const std::filesystem::path& file, unsigned mode = 0644) const;
  Utf8String WriteToString() const;

  // Drops the content and starts again with an empty root.
  void Clear(std::string_view root_name = "root");

  XmlNode Root() const;

  // Path-style keys: "\\Server0\\Name" names the element Name inside
  // Server0 under the root. Empty segments are skipped, so a path of
  // separators alone names the root. FindPath creates nothing; MakePath
  // creates the missing elements.
  XmlNode FindPath(std::string_view path) const;
  XmlNode MakePath(std::string_view path) const;

 private:
  void EnsureRoot(std::string_view root_name);
  std::unique_ptr<pugi::xml_document> doc_;
  std::string root_name_;
};

}  // namespace plat
