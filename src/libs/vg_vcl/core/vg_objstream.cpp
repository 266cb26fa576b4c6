/*
 * Turns a tree of components into text-tree nodes and back, and copies one tree straight into
 * another without building that text. All three routes walk the published properties of each class
 * first, then the extra ones from DefineProperties, then the children. Reading and copying share a
 * context: each object is created, marked as loading, named if names are kept, parented, filled,
 * and given its children, and once the whole tree stands every object is told that loading is
 * over. Problems met on the way go into a report and cost one property or one subtree, while the
 * rest carries on.
 */
#include "vg_objstream.h"

#include <atomic>
#include <exception>

#include "gfx.h"
#include "log.h"
#include "text.h"

// Skipped counts every problem, but the texts stop at 16: after 20 problems Skipped is 20 and
// Messages holds the first 16.
void TvgReadReport::Add(std::string message) {
  ++Skipped;
  if (Messages.size() < 16) Messages.push_back(std::move(message));
}

namespace {

// The root is depth 0, so an object at depth 256 is still written with its properties and only its
// children are dropped. CopyChildren stops at the same level.
constexpr int kMaxWriteDepth = 256;

// Nested objects are flattened into dotted paths: property B of an object held in property A comes
// out as "A.B", which ApplyOne resolves again. Values equal to their default are left out, so
// reading them back relies on the target still having its defaults.
void WriteProps(TPersistent& obj, const std::string& prefix, std::vector<TvgTextProp>& out, int depth) {
  if (depth > 16) return;  // owned objects nest only a few levels
  for (const TvgPropInfo* p : obj.ClassType().AllProps()) {
    if (p->Stored && !p->Stored(obj)) continue;
    const std::string name = prefix + std::string(p->Name);
    if (p->Kind == TvgPropKind::Persistent) {
      if (TPersistent* nested = p->Nested ? p->Nested(obj) : nullptr) WriteProps(*nested, name + ".", out, depth + 1);
      continue;
    }
    if (p->Kind == TvgPropKind::Collection) {
      auto* coll = dynamic_cast<TvgCollection*>(p->Nested ? p->Nested(obj) : nullptr);
      if (!coll || coll->Count() == 0) continue;
      TvgValue v;
      v.Kind = TvgValue::vCollection;
      for (int i = 0; i < coll->Count(); ++i) {
        TvgTextItem item;
        // Items start with an empty prefix because their paths are resolved against the item
        // itself when read.
        WriteProps(*coll->Items(i), "", item.Props, depth + 1);
        v.Items.push_back(std::move(item));
      }
      out.push_back({name, std::move(v), 0});
      continue;
    }
    if (!p->Writable || !p->Get) continue;
    if (p->IsDefault && p->IsDefault(obj)) continue;
    out.push_back({name, p->Get(obj), 0});
  }
  TvgDefinedProps defined;
  obj.DefineProperties(defined);
  for (auto& d : defined)
    if (d.HasData && d.Write) out.push_back({prefix + d.Name, d.Write(), 0});
}

void WriteObject(TComponent& obj, TvgTextObject& out, int depth) {
  out.Name = obj.Name();
  out.ClassName = std::string(obj.ClassName());
  WriteProps(obj, "", out.Props, 0);
  if (depth >= kMaxWriteDepth) {
    plat::LogLine("vg: object tree too deep to write, children of " + out.Name + " left out");
    return;
  }
  obj.GetChildren([&](TComponent* child) {
    out.Children.emplace_back();
    // The reference to the new node stays valid during the recursion, which grows that node's own
    // child list and not this one.
    WriteObject(*child, out.Children.back(), depth + 1);
  });
}

// The path leads to the object holding the last name, and a published property wins over a defined
// one of the same name.
void ApplyOne(TPersistent& obj, const TvgTextProp& line, TvgReadReport& report) {
  std::string name;
  TPersistent* target = vgResolvePath(obj, line.Path, name);
  if (!target) {
    report.Add("unknown property " + line.Path);
    return;
  }
  if (const TvgPropInfo* p = target->ClassType().FindProp(name)) {
    if (p->Kind == TvgPropKind::Collection) {
      auto* coll = dynamic_cast<TvgCollection*>(p->Nested ? p->Nested(*target) : nullptr);
      if (!coll || line.Value.Kind != TvgValue::vCollection) {
        report.Add("invalid value of " + line.Path);
        return;
      }
      // Items already present, such as ones made by a constructor, are replaced rather than added
      // to.
      coll->Clear();
      for (const auto& item : line.Value.Items) vgApplyTextProps(*coll->Add(), item.Props, report);
      return;
    }
    if (!p->Set) {
      report.Add("read-only property " + line.Path);
      return;
    }
    if (!p->Set(*target, line.Value)) report.Add("invalid value of " + line.Path);
    return;
  }
  TvgDefinedProps defined;
  target->DefineProperties(defined);
  for (auto& d : defined) {
    if (!plat::EqualsNoCaseAscii(d.Name, name)) continue;
    if (!d.Read || !d.Read(line.Value)) report.Add("invalid value of " + line.Path);
    return;
  }
  report.Add("unknown property " + line.Path);
}

// Root is handed to Create for every new object. Loaded lists a parent before its children, and
// TellLoaded keeps that order.
struct ReadContext {
  TComponent& Root;
  TvgNames Names;
  TvgReadReport& Report;
  std::vector<TComponent*> Loaded;
};

// Every object read (or copied), root first, hears that loading is over.
void TellLoaded(ReadContext& ctx) {
  for (TComponent* c : ctx.Loaded) {
    try {
      c->Loaded();
    } catch (const std::exception& e) {
      ctx.Report.Add(std::string("error after loading: ") + e.what());
    }
  }
}

// A node that cannot be created or placed is skipped with everything below it; its siblings are
// still read.
void ReadChildren(TComponent& parent, const std::vector<TvgTextObject>& children, ReadContext& ctx) {
  for (const auto& t : children) {
    const TvgClassInfo* cls = vgFindClass(t.ClassName);
    if (!cls || !cls->CanCreate()) {
      ctx.Report.Add("class not found: " + t.ClassName);
      continue;
    }
    TComponent* c = nullptr;
    try {
      c = cls->Create(&ctx.Root);
      c->SetLoading(true);
      if (ctx.Names == TvgNames::Keep) c->SetName(t.Name);
      c->SetParentComponent(&parent);
    } catch (const std::exception& e) {
      // Still null if Create itself threw, which delete accepts; otherwise the half-placed object
      // is destroyed here.
      delete c;
      ctx.Report.Add("cannot create " + t.ClassName + ": " + e.what());
      continue;
    }
    if (!c->GetParentComponent()) {
      // Nothing took the object; it cannot live in this tree.
      delete c;
      ctx.Report.Add(t.ClassName + " cannot be placed in " + std::string(parent.ClassName()));
      continue;
    }
    ctx.Loaded.push_back(c);
    // Properties are applied after parenting, so setters can already reach the parent, and before
    // the children exist.
    vgApplyTextProps(*c, t.Props, ctx.Report);
    ReadChildren(*c, t.Children, ctx);
  }
}

}  // namespace

// Each line has its own try block, so a setter that throws loses that line and the following ones
// still apply.
void vgApplyTextProps(TPersistent& obj, const std::vector<TvgTextProp>& props, TvgReadReport& report) {
  for (const auto& line : props) {
    try {
      ApplyOne(obj, line, report);
    } catch (const std::exception& e) {
      report.Add("error in " + line.Path + ": " + e.what());
    }
  }
}

TvgTextObject vgObjectToTextTree(TComponent& root) {
  TvgTextObject out;
  WriteObject(root, out, 0);
  return out;
}

namespace {
std::atomic<std::int64_t> picture_budget{plat::PictureBudget::kDefaultBytes};
}  // namespace

// Takes effect with the next read or copy; one already running has taken its number at the start.
void vgSetPictureBudget(std::int64_t bytes) { picture_budget.store(bytes); }
std::int64_t vgPictureBudget() { return picture_budget.load(); }

// Fills an existing root and does not remove children it already has. Unless names are kept, the
// root's name is cleared and the created objects are left unnamed.
TvgReadReport vgTextTreeToObject(const TvgTextObject& tree, TComponent& root, TvgNames names) {
  const plat::PictureBudgetScope pictures(picture_budget.load());
  TvgReadReport report;
  ReadContext ctx{root, names, report, {}};
  root.SetLoading(true);
  ctx.Loaded.push_back(&root);
  if (names == TvgNames::Keep) root.SetName(tree.Name);
  else root.SetName("");
  vgApplyTextProps(root, tree.Props, report);
  ReadChildren(root, tree.Children, ctx);
  TellLoaded(ctx);
  return report;
}

// ---- Copying without the text ---------------------------------------------------------

namespace {

// Both objects must be of exactly the same class, as one property list serves both. Defaults of
// src are skipped and not written, so dst should be freshly created: a value changed there earlier
// would stay.
void CopyProps(TPersistent& src, TPersistent& dst, TvgReadReport& report, int depth) {
  if (depth > 16) return;  // as the writer: owned objects nest only a few levels
  if (&src.ClassType() != &dst.ClassType()) {
    report.Add("cannot copy a " + std::string(src.ClassName()) + " into a " + std::string(dst.ClassName()));
    return;
  }
  for (const TvgPropInfo* p : src.ClassType().AllProps()) {
    try {
      if (p->Stored && !p->Stored(src)) continue;
      if (p->Kind == TvgPropKind::Persistent) {
        TPersistent* from = p->Nested ? p->Nested(src) : nullptr;
        TPersistent* to = from ? p->Nested(dst) : nullptr;
        if (from && to) CopyProps(*from, *to, report, depth + 1);
        continue;
      }
      if (p->Kind == TvgPropKind::Collection) {
        auto* from = dynamic_cast<TvgCollection*>(p->Nested ? p->Nested(src) : nullptr);
        if (!from || from->Count() == 0) continue;
        auto* to = dynamic_cast<TvgCollection*>(p->Nested(dst));
        if (!to) continue;
        to->Clear();
        for (int i = 0; i < from->Count(); ++i) CopyProps(*from->Items(i), *to->Add(), report, depth + 1);
        continue;
      }
      if (!p->Writable || !p->Get || !p->Set) continue;
      if (p->IsDefault && p->IsDefault(src)) continue;
      // A property with its own Copy goes directly from object to object; the others pass through
      // a TvgValue.
      const bool ok = p->Copy ? p->Copy(src, dst) : p->Set(dst, p->Get(src));
      if (!ok) report.Add("invalid value of " + std::string(p->Name));
    } catch (const std::exception& e) {
      report.Add("error in " + std::string(p->Name) + ": " + e.what());
    }
  }
  // Defined properties are bound to the object that listed them, so writers come from src and
  // readers from dst. The list of dst is fetched once, and only if src has something to write.
  TvgDefinedProps from, to;
  src.DefineProperties(from);
  bool asked = false;
  for (auto& d : from) {
    if (!d.HasData || !d.Write) continue;
    if (!asked) {
      dst.DefineProperties(to);
      asked = true;
    }
    for (auto& t : to)
      if (plat::EqualsNoCaseAscii(t.Name, d.Name)) {
        if (!t.Read || !t.Read(d.Write())) report.Add("invalid value of " + d.Name);
        break;
      }
  }
}

// Follows the same steps as ReadChildren with live objects as the source. A return inside the
// callback skips that one child, not the remaining ones.
void CopyChildren(TComponent& src, TComponent& dst, ReadContext& ctx, int depth) {
  if (depth >= kMaxWriteDepth) return;
  src.GetChildren([&](TComponent* child) {
    const TvgClassInfo* cls = vgFindClass(child->ClassName());
    if (!cls || !cls->CanCreate()) {
      ctx.Report.Add("class not found: " + std::string(child->ClassName()));
      return;
    }
    TComponent* c = nullptr;
    try {
      c = cls->Create(&ctx.Root);
      c->SetLoading(true);
      if (ctx.Names == TvgNames::Keep) c->SetName(child->Name());
      c->SetParentComponent(&dst);
    } catch (const std::exception& e) {
      delete c;
      ctx.Report.Add("cannot create " + std::string(child->ClassName()) + ": " + e.what());
      return;
    }
    if (!c->GetParentComponent()) {
      delete c;
      ctx.Report.Add(std::string(child->ClassName()) + " cannot be placed in " + std::string(dst.ClassName()));
      return;
    }
    ctx.Loaded.push_back(c);
    CopyProps(*child, *c, ctx.Report, 0);
    CopyChildren(*child, *c, ctx, depth + 1);
  });
}

// A counter rather than a flag, so a copy started within another (1, 2, back to 1) leaves the
// outer one still marked. Each thread has its own.
thread_local int copying_depth = 0;

struct CopyingScope {
  CopyingScope() { ++copying_depth; }
  ~CopyingScope() { --copying_depth; }
  CopyingScope(const CopyingScope&) = delete;
  CopyingScope& operator=(const CopyingScope&) = delete;
};

}  // namespace

// Stays true through the Loaded calls as well, since the scope lasts until vgCopyObjectTree
// returns.
bool vgCopyingObjects() { return copying_depth > 0; }

TvgReadReport vgCopyObjectTree(TComponent& source, TComponent& dest, TvgNames names) {
  const plat::PictureBudgetScope pictures(picture_budget.load());
  const CopyingScope copying;
  TvgReadReport report;
  ReadContext ctx{dest, names, report, {}};
  dest.SetLoading(true);
  ctx.Loaded.push_back(&dest);
  dest.SetName(names == TvgNames::Keep ? source.Name() : AnsiString());
  CopyProps(source, dest, report, 0);
  CopyChildren(source, dest, ctx, 0);
  TellLoaded(ctx);
  return report;
}
