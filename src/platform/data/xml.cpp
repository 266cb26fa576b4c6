/*
 * Wraps a pugixml tree so that callers reach it through null-tolerant node handles and backslash
 * paths. XmlDocument owns the tree; an XmlNode only points into it, so a reset, whether from Clear
 * or a load, ends the handles taken before. Construction, Clear and both loads finish with
 * EnsureRoot, which lets Root and the path walks count on an element being there. Output passes
 * through CrLfWriter into a string, which SaveToFile hands to ReplaceFile.
 */
#include "xml.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <pugixml.hpp>

#include "path.h"

namespace plat {
namespace {

// These options drop comments, processing instructions and whitespace-only text, so a file loaded
// and saved again comes out without them.
constexpr unsigned kParseOptions = pugi::parse_default;
constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";

pugi::xml_node N(pugi::xml_node_struct* n) { return pugi::xml_node(n); }

// Turns the library's LF line ends into CR LF while writing.
class CrLfWriter : public pugi::xml_writer {
 public:
  explicit CrLfWriter(std::string& out) : out_(out) {}
  void write(const void* data, size_t size) override {
    const char* p = static_cast<const char*>(data);
    for (size_t i = 0; i < size; ++i) {
      // last_ carries over between calls, as the library delivers its output in pieces: a CR LF
      // split across two of them must not become CR CR LF. "a\nb" comes out as "a\r\nb".
      if (p[i] == '\n' && last_ != '\r') out_ += '\r';
      out_ += p[i];
      last_ = p[i];
    }
  }

 private:
  std::string& out_;
  char last_ = 0;
};

// The library's own declaration is turned off because XmlDocument::WriteToString puts kDeclaration
// in front itself, and a single node is written without one.
constexpr unsigned kFormat = pugi::format_indent | pugi::format_no_declaration;

std::string WriteNode(pugi::xml_node n) {
  std::string out;
  CrLfWriter w(out);
  n.print(w, "\t", kFormat, pugi::encoding_utf8);
  return out;
}

}  // namespace

// ---- XmlNode ---------------------------------------------------------------

bool XmlNode::IsElement() const { return n_ && N(n_).type() == pugi::node_element; }

Utf8String XmlNode::Name() const { return n_ ? Utf8String(N(n_).name()) : Utf8String(); }

XmlNode XmlNode::FirstChild() const {
  return n_ ? XmlNode(N(n_).first_child().internal_object()) : XmlNode();
}

XmlNode XmlNode::NextSibling() const {
  return n_ ? XmlNode(N(n_).next_sibling().internal_object()) : XmlNode();
}

// The root's parent is the document node: a handle that is not null but fails IsElement, so
// AddChild and SetAttr do nothing on it.
XmlNode XmlNode::Parent() const {
  return n_ ? XmlNode(N(n_).parent().internal_object()) : XmlNode();
}

XmlNode XmlNode::Child(std::string_view name) const {
  if (!n_) return {};
  for (pugi::xml_node c = N(n_).first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_element && name == c.name()) return XmlNode(c.internal_object());
  }
  return {};
}

XmlNode XmlNode::AddChild(std::string_view name) const {
  if (!IsElement()) return {};
  pugi::xml_node c = N(n_).append_child(pugi::node_element);
  c.set_name(std::string(name).c_str());
  return XmlNode(c.internal_object());
}

bool XmlNode::RemoveChild(XmlNode child) const {
  // The parent check also refuses a node of another document. After a removal, handles to the
  // child and its subtree are dead.
  if (!n_ || !child.n_ || N(child.n_).parent() != N(n_)) return false;
  return N(n_).remove_child(N(child.n_));
}

bool XmlNode::HasAttr(std::string_view name) const {
  return n_ && N(n_).attribute(std::string(name).c_str());
}

Utf8String XmlNode::Attr(std::string_view name) const {
  if (!n_) return {};
  return N(n_).attribute(std::string(name).c_str()).value();
}

void XmlNode::Attrs(std::vector<std::pair<std::string_view, std::string_view>>& out) const {
  out.clear();
  if (!n_) return;
  for (pugi::xml_attribute a = N(n_).first_attribute(); a; a = a.next_attribute()) out.emplace_back(a.name(), a.value());
}

void XmlNode::SetAttr(std::string_view name, std::string_view value) const {
  if (!IsElement()) return;
  const std::string key(name);
  pugi::xml_attribute a = N(n_).attribute(key.c_str());
  if (!a) a = N(n_).append_attribute(key.c_str());
  a.set_value(std::string(value).c_str());
}

bool XmlNode::RemoveAttr(std::string_view name) const {
  return n_ && N(n_).remove_attribute(std::string(name).c_str());
}

Utf8String XmlNode::Text() const { return n_ ? Utf8String(N(n_).text().get()) : Utf8String(); }

Utf8String XmlNode::WriteToString() const { return n_ ? WriteNode(N(n_)) : Utf8String(); }

// ---- XmlDocument -----------------------------------------------------------

XmlDocument::XmlDocument(std::string_view root_name)
    : doc_(std::make_unique<pugi::xml_document>()), root_name_(root_name) {
  EnsureRoot(root_name_);
}

// Defined here because the header only declares pugi::xml_document, and unique_ptr needs the
// complete type to delete it.
XmlDocument::~XmlDocument() = default;

void XmlDocument::EnsureRoot(std::string_view root_name) {
  if (!doc_->document_element()) {
    doc_->append_child(pugi::node_element).set_name(std::string(root_name).c_str());
  }
}

// The new name is kept as well: a later failed load builds its empty root from it.
void XmlDocument::Clear(std::string_view root_name) {
  doc_->reset();
  root_name_ = root_name;
  EnsureRoot(root_name_);
}

XmlNode XmlDocument::Root() const { return XmlNode(doc_->document_element().internal_object()); }

namespace {
// Splits path at backslashes and lets step turn each non-empty segment into the next node,
// stopping at the first null. For "\Server0\Name" the first segment is empty, then come b=1, e=8
// and b=9, e=13; b=14 is past the size of 13 and ends the loop.
template <class F>
XmlNode WalkPath(XmlNode n, std::string_view path, F&& step) {
  std::size_t b = 0;
  while (n && b <= path.size()) {
    std::size_t e = path.find('\\', b);
    if (e == std::string_view::npos) e = path.size();
    if (e > b) n = step(n, path.substr(b, e - b));
    b = e + 1;
  }
  return n;
}
}  // namespace

XmlNode XmlDocument::FindPath(std::string_view path) const {
  return WalkPath(Root(), path, [](XmlNode n, std::string_view name) { return n.Child(name); });
}

XmlNode XmlDocument::MakePath(std::string_view path) const {
  return WalkPath(Root(), path, [](XmlNode n, std::string_view name) {
    XmlNode c = n.Child(name);
    return c ? c : n.AddChild(name);
  });
}

namespace {
// Depth of the deepest element, walked without recursion; stops counting
// once past limit.
int DeepestElement(const pugi::xml_document& doc, int limit) {
  int depth = 0, deepest = 0;
  pugi::xml_node n = doc.first_child();
  while (n) {
    if (n.type() == pugi::node_element) deepest = std::max(deepest, depth + 1);
    if (deepest > limit) return deepest;
    if (n.first_child()) {
      n = n.first_child();
      ++depth;
      continue;
    }
    while (n && !n.next_sibling()) {
      n = n.parent();
      --depth;
      if (n == doc) return deepest;
    }
    if (n) n = n.next_sibling();
  }
  return deepest;
}

// Judges only a parse that succeeded, so an earlier error is kept. With a limit of 256, depth 256
// passes and 257 empties the document; the caller must then call EnsureRoot.
void CheckDepth(pugi::xml_document& doc, const XmlLimits& limits, XmlResult& r) {
  if (r.status != XmlStatus::Ok || DeepestElement(doc, limits.max_depth) <= limits.max_depth) return;
  r.status = XmlStatus::TooDeep;
  r.message = "elements nested deeper than " + std::to_string(limits.max_depth);
  doc.reset();
}
}  // namespace

XmlResult XmlDocument::LoadFromString(std::string_view utf8, const XmlLimits& limits) {
  doc_->reset();
  XmlResult r;
  const pugi::xml_parse_result pr =
      doc_->load_buffer(utf8.data(), utf8.size(), kParseOptions, pugi::encoding_utf8);
  if (!pr) {
    r.status = pr.status == pugi::status_no_document_element ? XmlStatus::NoRoot
                                                              : XmlStatus::ParseError;
    r.offset = pr.offset;
    r.message = pr.description();
    // pugixml keeps what it parsed before the error; without this reset EnsureRoot would find that
    // partial root and leave it in place.
    doc_->reset();
  }
  CheckDepth(*doc_, limits, r);
  EnsureRoot(root_name_);
  return r;
}

XmlResult XmlDocument::LoadFromFile(const std::filesystem::path& file, const XmlLimits& limits) {
  doc_->reset();
  XmlResult r;
  const pugi::xml_parse_result pr = doc_->load_file(file.c_str(), kParseOptions, pugi::encoding_auto);
  if (!pr) {
    switch (pr.status) {
      case pugi::status_file_not_found: r.status = XmlStatus::FileNotFound; break;
      case pugi::status_io_error:
      case pugi::status_out_of_memory: r.status = XmlStatus::IoError; break;
      case pugi::status_no_document_element: r.status = XmlStatus::NoRoot; break;
      default: r.status = XmlStatus::ParseError; break;
    }
    r.offset = pr.offset;
    r.message = pr.description();
    doc_->reset();
  }
  CheckDepth(*doc_, limits, r);
  EnsureRoot(root_name_);
  return r;
}

Utf8String XmlDocument::WriteToString() const {
  std::string out = kDeclaration;
  CrLfWriter w(out);
  doc_->save(w, "\t", kFormat, pugi::encoding_utf8);
  return out;
}

XmlResult XmlDocument::SaveToFile(const std::filesystem::path& file, unsigned mode) const {
  XmlResult r;
  // Only the permission bits pass, so set-user-ID and similar bits in mode are dropped.
  // ReplaceFile's nonzero result is used as an errno value.
  if (const int err = ReplaceFile(file.string(), WriteToString(), static_cast<int>(mode & 0777))) {
    r.status = XmlStatus::IoError;
    r.message = std::strerror(err);
  }
  return r;
}

}  // namespace plat
