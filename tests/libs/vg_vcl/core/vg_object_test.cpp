/*
 * Drives an object tree through loading from .UI text, dumping, copying, lookup, ownership
 * changes, notifications, sounds and animations. The fixture class registers the test classes
 * once, then gives each test a fresh message list and a host whose callbacks feed that list. Many
 * tests load the same room.UI and compare the tree, or its dump, with known contents. Class
 * registrations, the scene list, the translation settings and the working folder are process-wide,
 * so tests that touch them either restore them or allow for what an earlier test left. The
 * animation classes near the end are reached by the library through the registry and their
 * published properties.
 */
#include "vg_object.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "text.h"
#include "vg_fake_scene.h"
#include "vg_test_classes.h"

namespace {

namespace fs = std::filesystem;

// Adjacent literals are joined at compile time, so DUNSO_SOURCE_DIR has to be defined as a string
// literal, not as an expression.
const char* kFixture = DUNSO_SOURCE_DIR "/tests/fixtures/vg/room.UI";

class VgObject : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite. Objects named in text are created by class
  // name, so loading needs the classes registered beforehand.
  static void SetUpTestSuite() { RegisterTestClasses(); }
  void SetUp() override {
    messages_.clear();
    // The first callback reads appPath_ when it is called, not now, so a test may change the
    // program folder halfway through. Messages land in a vector where tests can count them.
    vgSetUiFileHost({[this] { return appPath_; }, [this](const UnicodeString& m) { messages_.push_back(m); }});
  }
  // The callbacks installed in SetUp capture this, and gtest destroys the fixture object after
  // each test; an empty host takes their place so that nothing can call into a dead fixture.
  void TearDown() override { vgSetUiFileHost({}); }

  AnsiString appPath_;
  std::vector<UnicodeString> messages_;
};

// Gives null for a null pointer or an object of another class, so a test asserts on the result
// before using it when the class itself is in question.
TTestShape* Shape(TvgObject* o) { return dynamic_cast<TTestShape*>(o); }

// A scene that records what its objects ask of it.
using TFakeScene = TRecordingScene;

// ---- The .UI fixture ----------------------------------------------------------------

TEST_F(VgObject, UiFixtureLoadsEveryKindOfProperty) {
  TTestShape root(nullptr);
  root.LoadFromUiFile(kFixture);
  // A load that finds no file reports through the host, as a later test shows, so this assertion
  // stops the test before the property checks run on an empty object.
  ASSERT_TRUE(messages_.empty());
  EXPECT_EQ(root.Name(), "RoomSkin");
  EXPECT_EQ(root.Width, 800);
  EXPECT_EQ(plat::FromAnsi(root.Caption), plat::U("房间"));
  EXPECT_EQ(root.Hint, plat::U("Welcome to the room, it's “open” all night"));
  ASSERT_EQ(root.ChildrenCount(), 2);

  // The lookup ignores letter case: the object is called Background, as the clone and list tests
  // show.
  TTestShape* bg = Shape(root.FindChildObj("background"));
  ASSERT_NE(bg, nullptr);
  EXPECT_EQ(bg->Parent(), &root);
  EXPECT_EQ(bg->Owner(), &root);
  EXPECT_FLOAT_EQ(bg->Opacity, 0.75f);
  EXPECT_FALSE(bg->Visible);
  EXPECT_EQ(bg->Align, taClient);
  EXPECT_EQ(bg->Corners, (TvgCorners{vgCornerTopLeft, vgCornerBottomRight}));
  EXPECT_EQ(bg->Fill, 0xFF000000u);
  EXPECT_EQ(bg->Position()->Point(), (TvgPoint{10, 20.5f}));
  EXPECT_EQ(bg->Margins()->Rect(), (TvgRect{1, 2, 3, 4}));
  EXPECT_EQ(bg->Data()->Data(), "M 0,0 L 10,5 Z ");
  ASSERT_EQ(bg->Lines()->Count(), 3);
  EXPECT_EQ(bg->Lines()->Strings(2), plat::U("这一行"));
  ASSERT_EQ(bg->Stops()->Count(), 2);
  auto* stop = dynamic_cast<TTestStop*>(bg->Stops()->Items(1));
  ASSERT_NE(stop, nullptr);
  EXPECT_FLOAT_EQ(stop->Offset, 1);
  EXPECT_EQ(stop->Color, "Red");
  EXPECT_EQ(bg->Width, 0);  // its bad value was skipped
  EXPECT_EQ(bg->ChildrenCount(), 1);  // the object of an unknown class was skipped
  EXPECT_EQ(root.FindChildObj("Inner"), nullptr);
  // Each object is told once that loading is done, the nested one as well as the root; a second
  // call would repeat whatever work an object does at that point.
  EXPECT_EQ(bg->LoadedCalls, 1);
  EXPECT_EQ(root.LoadedCalls, 1);
  EXPECT_EQ(bg->ClassName2(), "TTestShape");
  EXPECT_EQ(bg->ParentName(), "RoomSkin");  // the text's 'Ignored' had no effect
}

TEST_F(VgObject, UiFixtureDumpsAndReloadsToTheSameTree) {
  TTestShape first(nullptr);
  first.LoadFromUiFile(kFixture);
  const AnsiString dump = first.SaveToText();
  EXPECT_NE(dump.find("ParentName = 'Background'"), std::string::npos);  // written, never read
  EXPECT_EQ(dump.find("ClassName2"), std::string::npos);                 // read only
  EXPECT_NE(dump.find("Data.Path = {"), std::string::npos);

  TTestShape second(nullptr);
  // The dump is loaded into a fresh object, so nothing of the first tree can fill in for a
  // property the writer left out.
  const TvgLoadResult r = second.LoadFromText(dump);
  ASSERT_TRUE(r.Ok()) << r.Text.Message;
  // The condition keeps Messages[0] from being read when the list is empty, which is the normal
  // case here.
  EXPECT_EQ(r.Report.Skipped, 0u) << (r.Report.Messages.empty() ? "" : r.Report.Messages[0]);
  EXPECT_EQ(second.SaveToText(), dump);
  // Compares the parsed trees besides the raw text, so the equality operator of the text objects
  // is exercised on a tree with every kind of value in the fixture.
  TvgTextObject a, b;
  ASSERT_TRUE(vgReadObjectText(dump, a).Ok());
  ASSERT_TRUE(vgReadObjectText(second.SaveToText(), b).Ok());
  EXPECT_EQ(a, b);
}

TEST_F(VgObject, UiFileIsFoundBesideOrUnderTheProgramFolder) {
  const fs::path dir = fs::temp_directory_path() / ("vg_ui_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  fs::create_directories(dir / "app" / "skin");
  fs::copy_file(kFixture, dir / "app" / "skin" / "room.UI", fs::copy_options::overwrite_existing);
  // The working folder belongs to the whole process, so it is saved here and put back at the end
  // for the tests that follow.
  const fs::path cwd = fs::current_path();
  fs::current_path(dir);

  TTestShape root(nullptr);
  auto* old = new TTestShape(nullptr);
  // This child must not survive the load: the count below is 2, the fixture's own children, not 3.
  // The root owns it from here on, so the test doesn't delete it.
  root.AddObject(old);

  // Only under the program folder; the name uses the skins' backslashes
  // and another letter case.
  appPath_ = (dir / "app").string() + "/";
  root.LoadFromFile("Skin\\ROOM.ui", true);
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(root.ChildrenCount(), 2);

  // Beside the current folder.
  fs::copy_file(kFixture, dir / "here.UI");
  // With a program folder that doesn't exist, only the copy beside the working folder can satisfy
  // the next load.
  appPath_ = "/nonexistent/";
  root.LoadFromUiFile("here.UI");
  EXPECT_EQ(root.ChildrenCount(), 2);

  // Neither: the message names the file as given and the object is emptied.
  root.LoadFromUiFile("skin\\missing.UI");
  // Exactly one message over the whole test, which also shows that neither of the two earlier
  // loads reported anything.
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], plat::U("未找到ui文件:skin\\missing.UI"));
  EXPECT_EQ(root.ChildrenCount(), 0);

  // Moving out comes before deleting, because some platforms refuse to remove a folder that is a
  // process's working folder.
  fs::current_path(cwd);
  fs::remove_all(dir);
}

// A file read again (a window opened once more) gives the same tree, and a
// file changed since, by a single byte or at its end, gives the changed
// one; what the first window did to its objects reaches no later one.
TEST_F(VgObject, ATextReadAgainGivesItsTreeAndAChangedTextItsNewOne) {
  // Binary mode keeps line ends and encoded characters as they are in the file, since the test
  // edits and cuts the text by byte position.
  std::ifstream in(kFixture, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Guards the test's own input: a file that could not be opened gives an empty string, and the
  // later comparisons would mean nothing.
  ASSERT_NE(text.find("Ignored"), std::string::npos);
  TTestShape first(nullptr);
  ASSERT_TRUE(first.LoadFromText(text).Ok());
  const AnsiString dump = first.SaveToText();
  // The first tree is changed only after its dump was taken. If loads shared objects or values
  // with one another, the second load would show the lost children or the new name.
  first.DeleteChildren();
  first.SetName("changed");

  TTestShape again(nullptr);
  ASSERT_TRUE(again.LoadFromText(text).Ok());
  EXPECT_EQ(again.SaveToText(), dump);

  std::string edited = text;
  const std::size_t at = edited.find("RoomSkin");
  ASSERT_NE(at, std::string::npos);
  // RoomSkin becomes DoomSkin, so the length stays the same and only the contents tell the two
  // texts apart. Recognising a repeated text by its size alone would return the old tree here.
  edited[at] = 'D';
  TTestShape other(nullptr);
  ASSERT_TRUE(other.LoadFromText(edited).Ok());
  EXPECT_NE(other.SaveToText().find("DoomSkin"), std::string::npos);
  EXPECT_EQ(other.SaveToText().find("RoomSkin"), std::string::npos);

  // Texts that cannot be read are refused each time, and a good text
  // after them is read as before.
  const std::string broken = text.substr(0, text.size() / 2);
  // The second pass gives the same broken text again, so a result remembered from the first
  // failure must not turn up as a success or as a half-built tree.
  for (int i = 0; i < 2; ++i) {
    TTestShape bad(nullptr);
    EXPECT_FALSE(bad.LoadFromText(broken).Ok());
    EXPECT_EQ(bad.ChildrenCount(), 0);
  }
  TTestShape last(nullptr);
  ASSERT_TRUE(last.LoadFromText(text).Ok());
  EXPECT_EQ(last.SaveToText(), dump);
}

TEST_F(VgObject, TextThatDoesNotParseLeavesTheObjectEmpty) {
  TTestShape root(nullptr);
  // The quote before x is still open when the line ends, which is a string fault and not a syntax
  // fault.
  const TvgLoadResult r = root.LoadFromText("object a: TTestShape\n  Width = 'x\nend");
  EXPECT_FALSE(r.Ok());
  EXPECT_EQ(r.Text.Status, TvgTextStatus::BadString);
  EXPECT_EQ(root.ChildrenCount(), 0);
}

// ---- Tree and lookup ----------------------------------------------------------------------

TEST_F(VgObject, FindChildObjSearchesLastChildFirstAndDepthFirst) {
  TTestShape root(nullptr);
  root.LoadFromUiFile(kFixture);
  // Background (first child) holds a shallow BtnClose; Panel (last child)
  // holds another: the last child's subtree is searched first.
  TvgObject* found = root.FindChildObj("BTNCLOSE");
  ASSERT_NE(found, nullptr);
  // Two objects share the name BtnClose; their tags, deep and btn, tell which one the search
  // reached.
  EXPECT_EQ(found->TagString(), "deep");
  EXPECT_EQ(root.FindChildObj(""), nullptr);
  EXPECT_EQ(root.FindChildObj("RoomSkin"), nullptr);  // not the object itself
  EXPECT_EQ(root.FindChildObj_TagString("btn")->Name(), "BtnClose");
  // An empty tag matches the first object without one in the same order.
  EXPECT_EQ(root.FindChildObj_TagString("")->Name(), "Panel");
  // Bindings and resource names are matched without regard to case, like object names, while an
  // empty resource name finds nothing, unlike an empty tag.
  EXPECT_EQ(root.FindBinding("CLOSE")->TagString(), "btn");
  EXPECT_EQ(root.FindResource("closebutton")->TagString(), "btn");
  EXPECT_EQ(root.FindResource(""), nullptr);
  // The free function is given no tree to search; it finds the object among those currently alive.
  EXPECT_EQ(vgFindResourceObject("closebutton")->TagString(), "btn");
  std::vector<TvgObject*> all;
  root.AddObjectsToList(all);
  // The list holds parents before their children and takes the first child first, the reverse of
  // the sibling order used by the lookups. With the root at index 0, Background and its BtnClose
  // follow at 1 and 2, and Panel's branch fills the rest.
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(all[1]->Name(), "Background");
  EXPECT_EQ(all[2]->Name(), "BtnClose");
}

TEST_F(VgObject, StoredSpreadsDownUntilAChildAlreadyAgrees) {
  TTestShape root(nullptr);
  auto* a = new TTestShape(nullptr);
  auto* a1 = new TTestShape(nullptr);
  auto* b = new TTestShape(nullptr);
  auto* b1 = new TTestShape(nullptr);
  root.AddObject(a);
  a->AddObject(a1);
  root.AddObject(b);
  b->AddObject(b1);
  b->SetStored(false);
  b1->SetStored(true);  // b's subtree: b false, b1 true
  // Root turns false and passes it on. The a branch follows down to a1, but b is already false, so
  // the walk stops there and never reaches b1, which keeps true.
  root.SetStored(false);
  EXPECT_FALSE(a->Stored());
  EXPECT_FALSE(a1->Stored());
  EXPECT_FALSE(b->Stored());
  EXPECT_TRUE(b1->Stored());  // left alone with b
  // The change goes down to a1 but not up: root stays false although a child is now stored.
  a->SetStored(true);
  EXPECT_FALSE(root.Stored());
  EXPECT_TRUE(a1->Stored());
}

TEST_F(VgObject, TreeOperationsKeepOwnershipAndRefuseCycles) {
  TTestShape root(nullptr);
  auto* a = new TTestShape(nullptr);
  auto* b = new TTestShape(nullptr);
  root.AddObject(a);
  a->AddObject(b);
  // Root holds a and a holds b, so making root a child of b would close a loop that no walk or
  // destructor could end. The call is ignored, as is adding a to itself, and the tree stays as it
  // was.
  b->AddObject(&root);  // would make a cycle
  a->AddObject(a);
  EXPECT_EQ(root.Parent(), nullptr);
  EXPECT_EQ(a->ChildrenCount(), 1);
  // Setting a parent takes b out of a's list before adding it at the end of root's, giving the
  // order a, b. An object in two lists would be destroyed twice.
  b->SetParent(&root);  // moves
  EXPECT_EQ(a->ChildrenCount(), 0);
  EXPECT_EQ(root.ChildrenCount(), 2);
  EXPECT_EQ(b->Index(), 1);
  // Back means index 0, so the order becomes b, a. The exchange further down restores a, b.
  b->SendToBack();
  EXPECT_EQ(root.Children(0), b);
  // An index past the end or below zero gives null, so callers may probe without checking the
  // count first.
  EXPECT_EQ(root.Children(5), nullptr);
  EXPECT_EQ(root.Children(-1), nullptr);
  root.Exchange(a, b);
  EXPECT_EQ(root.Children(0), a);
  delete a;  // leaves its parent's list
  EXPECT_EQ(root.ChildrenCount(), 1);
  // Removing detaches without destroying, so from here the caller must delete b; the unique_ptr
  // takes over that duty.
  root.RemoveObject(b);
  std::unique_ptr<TvgObject> owned(b);  // given back to us
  EXPECT_EQ(b->Parent(), nullptr);
}

TEST_F(VgObject, ContentHolderChildrenAreWrittenAsTheParents) {
  TTestShape root(nullptr);
  root.SetName("R");
  auto* content = new TTestContent(nullptr);
  auto* inner = new TTestShape(nullptr);
  inner->SetName("Inner");
  root.AddObject(content);
  content->AddObject(inner);
  // The content holder is the real parent, but for writing it is skipped and the object above it
  // is reported instead.
  EXPECT_EQ(inner->GetParentComponent(), &root);
  TvgTextObject tree = vgObjectToTextTree(root);
  // The holder itself doesn't appear in the text tree: R's one child is Inner, not the content
  // object.
  ASSERT_EQ(tree.Children.size(), 1u);
  EXPECT_EQ(tree.Children[0].Name, "Inner");
}

// ---- Clones ---------------------------------------------------------------------------------

TEST_F(VgObject, ClonesAreNamelessCopies) {
  TTestShape root(nullptr);
  root.LoadFromUiFile(kFixture);
  TvgObject* bg = root.FindChildObj("Background");
  // Clone hands the copy to the caller as a unique_ptr, attached to nothing. Clone2 below returns
  // a plain pointer, because its copy already sits beside the original and belongs to their common
  // parent.
  std::unique_ptr<TvgObject> copy = bg->Clone(nullptr);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->ClassName(), "TTestShape");
  EXPECT_EQ(copy->Name(), "");
  EXPECT_EQ(bg->Name(), "Background");
  ASSERT_EQ(copy->ChildrenCount(), 1);
  // Names are cleared through the whole copied subtree, not just at its top, while other values
  // such as the tag are kept.
  EXPECT_EQ(copy->Children(0)->Name(), "");
  EXPECT_EQ(copy->Children(0)->TagString(), "btn");
  EXPECT_EQ(Shape(copy.get())->Data()->Data(), "M 0,0 L 10,5 Z ");
  EXPECT_EQ(Shape(copy.get())->Stops()->Count(), 2);

  TvgObject* named = bg->Clone2(nullptr, "Background2");
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(named->Name(), "Background2");
  EXPECT_EQ(named->Parent(), &root);
  EXPECT_EQ(root.ChildrenCount(), 3);
}

TEST_F(VgObject, ACopyWithoutTextEqualsOneThroughText) {
  // Every kind of property, nested objects, collections, defined binary and
  // list properties: the direct copy reads back as the text copy does.
  TTestShape root(nullptr);
  root.LoadFromUiFile(kFixture);
  // Both name policies are tried, since the direct copy has to treat names just as the text route
  // does in either case.
  for (bool keepNames : {false, true}) {
    SCOPED_TRACE(keepNames);
    const TvgNames names = keepNames ? TvgNames::Keep : TvgNames::Blank;
    TTestShape viaText(nullptr), direct(nullptr);
    (void)vgTextTreeToObject(vgObjectToTextTree(root), viaText, names);
    // Copies straight from object to object. Comparing the two dumps means that a kind of property
    // handled by only one of the routes shows up as a difference.
    const TvgReadReport rep = vgCopyObjectTree(root, direct, names);
    EXPECT_EQ(rep.Skipped, 0u);
    EXPECT_EQ(direct.SaveToText(), viaText.SaveToText());
    // The direct route must also tell the object that it is loaded, once, as a load from text
    // does.
    EXPECT_EQ(direct.LoadedCalls, 1);
  }
}

TEST_F(VgObject, CreateObjectFromText) {
  auto obj = vgCreateObjectFromText(nullptr, "object x: TTestShape\n  Width = 7\n  object y: TTestShape\n  end\nend");
  ASSERT_NE(obj, nullptr);
  EXPECT_EQ(Shape(obj.get())->Width, 7);
  // The name x in the text is dropped, so creating several objects from one text gives no
  // duplicate names.
  EXPECT_EQ(obj->Name(), "");
  EXPECT_EQ(obj->ChildrenCount(), 1);
  // Null covers both failures: a class that isn't registered, and below it a text that parses only
  // as far as its absent end.
  EXPECT_EQ(vgCreateObjectFromText(nullptr, "object x: TNoSuchClass\nend"), nullptr);
  EXPECT_EQ(vgCreateObjectFromText(nullptr, "object x: TTestShape"), nullptr);
}

// ---- Free notification -------------------------------------------------------------------

TEST_F(VgObject, DestroyedResourceIsDroppedByItsHolders) {
  TvgPathData holder;
  auto res = std::make_unique<TTestShape>(nullptr);
  res->SetResourceName("Arrow");
  res->Data()->MoveTo({1, 1});
  res->Data()->LineTo({2, 2});
  // Only the name is set here. The path comes from looking up a live object with that resource
  // name, which is why the same call gives null once the shape is gone.
  holder.SetResourceName("Arrow");
  ASSERT_EQ(holder.GetResourcePath(), res->Data());  // found among live objects
  EXPECT_EQ(holder.Resource(), res.get());
  TvgPathData sharer;
  sharer.Assign(&holder);  // shares the resource rather than copying points
  EXPECT_EQ(sharer.Resource(), res.get());
  // The sharer's own path stays empty although the resource has two points, so emptiness here says
  // nothing about what the resource would supply.
  EXPECT_TRUE(sharer.IsEmpty());
  // Destroying the shape notifies both path objects, and each clears its pointer. Without that,
  // Resource() would return the address of a destroyed object.
  res.reset();
  EXPECT_EQ(holder.Resource(), nullptr);
  EXPECT_EQ(sharer.Resource(), nullptr);
  EXPECT_EQ(holder.GetResourcePath(), nullptr);
}

// A target that, when told, withdraws the other targets from the list.
class TGreedyTarget : public TPersistent {
 public:
  std::vector<TPersistent*> others;
  // Points at a counter in the test and is dereferenced without a check, so it must be set before
  // the source is destroyed.
  int* told = nullptr;
  TvgObject* source = nullptr;
  // Runs while the source is being destroyed and calls back into it, so the source's list must
  // still be usable at this point.
  void FreeNotification(TComponent*) override {
    ++*told;
    for (auto* o : others) source->RemoveFreeNotify(o);
  }
};

// Counts through a pointer, so that several targets can share one counter. The pointer must be set
// before the first notification arrives.
class TCountTarget : public TPersistent {
 public:
  int* told = nullptr;
  void FreeNotification(TComponent*) override { ++*told; }
};

TEST_F(VgObject, NotifyListMayChangeDuringTheWalk) {
  int greedyTold = 0, countTold = 0;
  auto src = std::make_unique<TTestShape>(nullptr);
  TCountTarget c1, c2;
  c1.told = c2.told = &countTold;
  TGreedyTarget g;
  g.told = &greedyTold;
  g.source = src.get();
  g.others = {&c1, &c2};
  src->AddFreeNotify(&c1);
  src->AddFreeNotify(&c2);
  src->AddFreeNotify(&g);  // told first (last to first), removes the others
  src->AddFreeNotify(&g);  // no duplicates
  // The list is c1, c2, g. The walk starts at g, whose call shrinks the list to at most one entry,
  // so a walk that went on to its old positions 1 and 0 would read removed entries. The counts of
  // 1 and 0 also show that the second registration of g was ignored.
  src.reset();
  EXPECT_EQ(greedyTold, 1);
  EXPECT_EQ(countTold, 0);
}

// ---- Variants of objects and handlers -------------------------------------------------------

TEST_F(VgObject, VariantsHoldIdsNeverAddresses) {
  auto obj = std::make_unique<TTestShape>(nullptr);
  const TvgVariant v = vgObjectToVariant(obj.get());
  EXPECT_TRUE(vgVariantIsObject(v));
  EXPECT_EQ(vgVariantToObject(v), obj.get());
  // Builds the text that would result if the address were used as the number, and expects it to
  // name no object.
  const std::string addr = "vgobj" + std::to_string(reinterpret_cast<std::uintptr_t>(obj.get()));
  EXPECT_EQ(vgVariantToObject(plat::U(addr)), nullptr);
  // No digits, a letter instead of digits, a number beyond 32 bits, a different prefix and a
  // negative number: each must give null rather than some object or an exception.
  for (const char* bad : {"vgobj", "vgobjx", "vgobj99999999999", "gobj1", "vgobj-1"})
    EXPECT_EQ(vgVariantToObject(plat::U(bad)), nullptr) << bad;
  EXPECT_EQ(vgVariantToObject(TvgVariant{Int64{5}}), nullptr);
  // The variant outlives the object. Because it holds an id, the lookup can notice that the object
  // is gone, where a stored pointer would dangle.
  obj.reset();
  EXPECT_EQ(vgVariantToObject(v), nullptr);  // no longer alive

  int calls = 0;
  auto target = std::make_unique<TTestShape>(nullptr);
  const std::uint32_t id = vgRegisterEventHandler([&](TvgObject*) { ++calls; });
  // Packs the handler's id with the object it is to be called for. Reading the variant back gives
  // the callable and that object separately, and the caller passes the one to the other.
  const TvgVariant ev = vgEventToVariant(id, target.get());
  EXPECT_TRUE(vgVariantIsEvent(ev));
  TvgEventRef ref = vgVariantToEvent(ev);
  ASSERT_TRUE(ref.Code);
  EXPECT_EQ(ref.Data, target.get());
  ref.Code(ref.Data);
  EXPECT_EQ(calls, 1);
  // Text that leads to no registered handler gives an empty Code, so a caller has to test Code
  // before calling it.
  EXPECT_FALSE(vgVariantToEvent(plat::U("vgmetFFFFFFFF00000000")).Code);
  EXPECT_FALSE(vgVariantToEvent(plat::U("vgmet0")).Code);
  EXPECT_FALSE(vgVariantToEvent(plat::U("nothing")).Code);
}

TEST_F(VgObject, DataAndBindings) {
  TTestShape root(nullptr);
  root.LoadFromUiFile(kFixture);
  // The value of a bound object is its name here, and an unknown binding gives an empty string.
  // std::get throws for another alternative, so these lines also pin the variant's type.
  EXPECT_EQ(std::get<UnicodeString>(root.GetBindingValue("close")), u"BtnClose");
  EXPECT_EQ(std::get<UnicodeString>(root.GetBindingValue("none")), u"");
  root.SetBindingValue("close", Int64{3});  // ignored by the base
}

// ---- Sounds and animations ---------------------------------------------------------------

TEST_F(VgObject, SoundsPlayAtOnceUnlessDelayed) {
  TFakeScene scene;
  TTestShape root(nullptr);
  root.BindScene(&scene);
  // A delay of 0.01 still counts as at once, while 0.02 below is put off, so the limit lies
  // between the two.
  root.Sound_Play("a.wav", -100, true, 0.01f);
  root.Sound_Stop("a.wav", 0);
  EXPECT_EQ(scene.played, std::vector<AnsiString>{"a.wav:-100:loop"});
  EXPECT_EQ(scene.stopped, std::vector<AnsiString>{"a.wav"});
  // Delayed: not now. Without the delayed-sound class nothing is left behind.
  root.Sound_Play("b.wav", 0, false, 0.02f);
  EXPECT_EQ(scene.played.size(), 1u);
  // The expected count depends on the registry because the last test of this file registers that
  // class for the whole process. With shuffled or repeated runs it may already be there.
  EXPECT_EQ(root.ChildrenCount(), vgFindClass("TvgSoundDelayPlay") ? 1 : 0);
  TTestShape alone(nullptr);
  alone.Sound_Play("c.wav", 0, false, 0);  // no scene: nothing happens
  root.BindScene(nullptr);
}

TEST_F(VgObject, SceneListKeepsItsEntries) {
  TFakeScene a, b;
  vgRegisterScene(&a);
  vgRegisterScene(&b);
  vgRegisterScene(&a);
  const std::size_t n = vgSceneList().size();
  // Scene a was registered twice, yet one call must leave no entry for it; a duplicate left behind
  // would keep pointing at a scene that has gone.
  vgUnregisterScene(&a);
  EXPECT_EQ(vgSceneList().size(), n);  // the list never shrinks
  EXPECT_EQ(std::count(vgSceneList().begin(), vgSceneList().end(), &a), 0);
  EXPECT_EQ(std::count(vgSceneList().begin(), vgSceneList().end(), &b), 1);
  // The list outlives this test, so the address of the local scene b must not stay in it.
  vgUnregisterScene(&b);
}

TEST_F(VgObject, SceneIsToldOfRemovalAndPassedDown) {
  TFakeScene scene;
  auto root = std::make_unique<TTestShape>(nullptr);
  auto* child = new TTestShape(nullptr);
  root->BindScene(&scene);
  root->AddObject(child);
  EXPECT_EQ(child->Scene(), &scene);
  // Kept only to compare addresses after the reset; it must not be dereferenced from then on.
  TvgObject* raw = root.get();
  root.reset();
  // Only the root: its children are unbound from the scene before they go.
  EXPECT_EQ(scene.notified, std::vector<TComponent*>{raw});
  EXPECT_EQ(scene.removed, std::vector<TvgObject*>{raw});
}

TEST_F(VgObject, AnimationsByNameAndByTrigger) {
  TTestShape root(nullptr);
  auto* fade = new TTestAnim(nullptr);
  fade->SetName("Fade");
  fade->Trigger = "IsMouseOver=true";
  auto* locked = new TTestLocked(nullptr);
  auto* inner = new TTestAnim(nullptr);
  // Root passes a trigger to its own animations and into locked children, so inner hears it and
  // hidden, one level below this shape, doesn't.
  auto* shape = new TTestShape(nullptr);  // not locked: not passed on
  auto* hidden = new TTestAnim(nullptr);
  root.AddObject(fade);
  root.AddObject(locked);
  locked->AddObject(inner);
  root.AddObject(shape);
  shape->AddObject(hidden);

  // Names match in any case, and a name that fits no animation starts nothing, so fade is started
  // once by these two calls.
  root.StartAnimation(u"FADE");
  root.StartAnimation(u"other");
  EXPECT_EQ(fade->Starts, 1);
  root.StopAnimation(u"fade");
  EXPECT_EQ(fade->Stops, 1);

  root.StartTriggerAnimation(&root, "IsMouseOver=true");
  // The count of 2 is one stop from StopAnimation plus one that comes ahead of the trigger start.
  EXPECT_EQ(fade->Stops, 2);  // stopped first, since it has a trigger
  EXPECT_EQ(fade->Triggers, "IsMouseOver=true;");
  EXPECT_EQ(inner->Triggers, "IsMouseOver=true;");
  EXPECT_EQ(hidden->Triggers, "");
  root.StartTriggerAnimationWait(&root, "IsFocused=true");  // no pump installed: no waiting
  EXPECT_EQ(fade->Triggers, "IsMouseOver=true;IsFocused=true;");
}

TEST_F(VgObject, ClassListIsSortedByCategory) {
  // The category is chosen to sort ahead of the others, so finding it at the front shows that the
  // list is ordered by category and not by time of registration.
  RegisterSceneClasses("a-first", {&TTestAnim::StaticClass()});
  const auto list = vgSceneClassList();
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list.front().first, "a-first");
  EXPECT_TRUE(std::is_sorted(list.begin(), list.end(), [](const auto& x, const auto& y) { return x.first < y.first; }));
  EXPECT_EQ(vgFindClass("ttestshape"), &TTestShape::StaticClass());
}

TEST_F(VgObject, PropertiesByPath) {
  TTestShape s(nullptr);
  EXPECT_TRUE(vgSetPropValue(s, "Position.X", TvgValue::OfFloat(4)));
  EXPECT_FLOAT_EQ(s.Position()->X(), 4);
  EXPECT_TRUE(vgSetPropValue(s, "Align", TvgValue::OfIdent("TALEFT")));
  EXPECT_EQ(s.Align, taLeft);
  EXPECT_FALSE(vgSetPropValue(s, "Align", TvgValue::OfIdent("nowhere")));
  // 1 shifted left by 40 is about 1.1 trillion, too large for a 32-bit width. The set is refused
  // instead of storing a truncated value.
  EXPECT_FALSE(vgSetPropValue(s, "Width", TvgValue::OfInt(1ll << 40)));  // out of range
  // A path fails alike whether its last or its first part is unknown, and a read-only property
  // refuses a value too.
  EXPECT_FALSE(vgSetPropValue(s, "Position.Nope", TvgValue::OfInt(1)));
  EXPECT_FALSE(vgSetPropValue(s, "Nope.X", TvgValue::OfInt(1)));
  EXPECT_FALSE(vgSetPropValue(s, "ClassName2", TvgValue::OfString(u"x")));
  TvgValue v;
  ASSERT_TRUE(vgGetPropValue(s, "Visible", v));
  // A boolean property is read back as an identifier, the form in which the text format writes it.
  EXPECT_EQ(v, TvgValue::OfIdent("True"));
}

TEST_F(VgObject, TranslationHook) {
  EXPECT_EQ(vgTranslate(""), "");
  EXPECT_EQ(vgTranslate("Open"), "Open");
  // An entry has the form key=value. Both vectors are local, and the global translation state is
  // about to hold their addresses.
  std::vector<AnsiString> dict{"Open=Oeffnen"}, seen;
  vgTranslation().Dictionary = &dict;
  vgTranslation().Collect = &seen;
  EXPECT_EQ(vgTranslate("Open"), "Oeffnen");
  // Reverses the direction: the right-hand side is looked up and the left-hand side returned.
  vgTranslation().ByValue = true;
  EXPECT_EQ(vgTranslate("Oeffnen"), "Open");
  // Two of the four lookups are counted, because the first two ran before a collecting list was
  // installed.
  EXPECT_EQ(seen.size(), 2u);
  // Clears the global pointers before the vectors they refer to go out of scope.
  vgTranslation() = {};
}

}  // namespace

// ---- One-call animations and delayed sounds, with stand-ins of the animation classes ----

namespace {

// Records how it was set up and started without running any clock. The library can't see this
// type, so it creates it by its registered name, fills it through the published properties and
// starts it through the IvgAnimationNode interface.
class TvgFloatAnimation : public TvgObject, public IvgAnimationNode {
  VG_CLASS(TvgFloatAnimation)
 public:
  using TvgObject::TvgObject;
  IvgAnimationNode* AsAnimation() override { return this; }
  void Start() override { ++Starts; }
  void Stop() override {}
  void StartTrigger(TvgObject*, const AnsiString&) override {}
  bool HasTrigger() const override { return false; }
  bool Running() const override { return false; }
  // Only notes the request, so the object stays alive for the test to inspect and to delete at a
  // moment of its choosing.
  void FreeOnFinish() override { FreeAtEnd = true; }
  TvgAnimationType AnimationType = vgAnimationIn;
  TvgInterpolationType Interpolation = vgInterpolationLinear;
  Single Duration = 0.2f, Delay = 0, StartValue = 0, StopValue = 0;
  bool StartFromCurrent = false, FreeAtEnd = false;
  AnsiString PropertyName;
  int Starts = 0;
};

// Only what is listed here can be set by property name. FreeAtEnd and Starts are left out because
// just the test reads them.
VG_CLASS_BEGIN(TvgFloatAnimation, TvgObject)
  P::Prop("AnimationType", &Self::AnimationType, &Self::AnimationType),
  P::Prop("Interpolation", &Self::Interpolation, &Self::Interpolation),
  P::Prop("Duration", &Self::Duration, &Self::Duration),
  P::Prop("Delay", &Self::Delay, &Self::Delay),
  P::Prop("StartValue", &Self::StartValue, &Self::StartValue),
  P::Prop("StopValue", &Self::StopValue, &Self::StopValue),
  P::Prop("StartFromCurrent", &Self::StartFromCurrent, &Self::StartFromCurrent),
  P::Prop("PropertyName", &Self::PropertyName, &Self::PropertyName),
VG_CLASS_END

class TvgSoundDelayPlay : public TvgFloatAnimation {
  VG_CLASS(TvgSoundDelayPlay)
 public:
  using TvgFloatAnimation::TvgFloatAnimation;
  // Going away performs the action, through the parent's scene.
  ~TvgSoundDelayPlay() override {
    // A derived destructor runs before its base's, so the object is still linked to its parent and
    // can reach the scene. Without a parent or a scene it goes silently.
    if (Parent() && Parent()->Scene()) Parent()->Scene()->PlaySoundNow(SoundFileName, Vol, IsLoop);
  }
  AnsiString SoundFileName;
  bool IsLoop = false;
  Integer Vol = 0;
};

// Naming TvgFloatAnimation as the base brings in its properties, through which Duration and Delay
// are set on a delayed sound.
VG_CLASS_BEGIN(TvgSoundDelayPlay, TvgFloatAnimation)
  P::Prop("SoundFileName", &Self::SoundFileName, &Self::SoundFileName),
  P::Prop("IsLoop", &Self::IsLoop, &Self::IsLoop),
  P::Prop("Vol", &Self::Vol, &Self::Vol),
VG_CLASS_END

TEST_F(VgObject, OneCallAnimationsCreateStartedChildren) {
  // Has to come before the calls below: without a registered class the one-call functions add no
  // child, as the integer animation shows.
  RegisterSceneClasses("test", {&TvgFloatAnimation::StaticClass(), &TvgSoundDelayPlay::StaticClass()});
  TTestShape root(nullptr);
  // The arguments are start 5, stop 50, duration 0.5 and delay 0.1. Each value differs from the
  // others and from the field defaults, so a swapped or forgotten one is noticed.
  root.Animate2_Float("Position.X", 5, 50, 0.5f, 0.1f, vgAnimationOut, vgInterpolationBounce);
  ASSERT_EQ(root.ChildrenCount(), 1);
  auto* a = dynamic_cast<TvgFloatAnimation*>(root.Children(0));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->Owner(), &root);
  EXPECT_EQ(a->Starts, 1);
  EXPECT_EQ(a->AnimationType, vgAnimationOut);
  EXPECT_EQ(a->Interpolation, vgInterpolationBounce);
  EXPECT_FLOAT_EQ(a->Duration, 0.5f);
  EXPECT_FLOAT_EQ(a->Delay, 0.1f);
  EXPECT_FLOAT_EQ(a->StartValue, 5);
  EXPECT_FLOAT_EQ(a->StopValue, 50);
  EXPECT_EQ(a->PropertyName, "Position.X");
  EXPECT_FALSE(a->StartFromCurrent);
  // This form takes no start value; it sets StartFromCurrent, so the animation begins from
  // whatever the property holds.
  root.Animate3_Float("Opacity", 0, 1, 0);
  auto* b = dynamic_cast<TvgFloatAnimation*>(root.Children(1));
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(b->StartFromCurrent);
  root.Animate2_Int("Width", 0, 10, 1, 0);  // no integer animation class: nothing
  root.Animate2_SetBoolProp("Visible", true, 1, 0);
  EXPECT_EQ(root.ChildrenCount(), 2);

  TFakeScene scene;
  root.BindScene(&scene);
  root.Sound_Play("later.wav", -300, false, 0.02f);
  ASSERT_EQ(root.ChildrenCount(), 3);
  auto* s = dynamic_cast<TvgSoundDelayPlay*>(root.Children(2));
  ASSERT_NE(s, nullptr);
  // The sound child is to free itself when its short animation ends, and its destructor then plays
  // the sound: the delay is carried by the animation's Delay, with a Duration of only 0.01.
  EXPECT_TRUE(s->FreeAtEnd);
  EXPECT_FLOAT_EQ(s->Duration, 0.01f);
  EXPECT_FLOAT_EQ(s->Delay, 0.02f);
  EXPECT_TRUE(scene.played.empty());
  // The destructor plays the sound first, then the base takes the object out of the root's list,
  // which brings the count from 3 back to 2.
  delete s;  // as its finish handler does
  EXPECT_EQ(scene.played, std::vector<AnsiString>{"later.wav:-300"});
  EXPECT_EQ(root.ChildrenCount(), 2);
  // The scene was declared after the root and is therefore destroyed before it. Unbinding keeps
  // the root's destructor from calling a scene that no longer exists.
  root.BindScene(nullptr);
}

}  // namespace
