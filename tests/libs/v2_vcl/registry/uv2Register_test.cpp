// The registry of the classes a layout may name: its order, the classes
// it leaves out, and layouts that set properties from text.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "lsan_fonts.h"
#include "uv2Button.h"
#include "v2_ctl_fixture.h"

namespace {

class V2RegisterTest : public v2ctl::Fixture {};

// The registration order of every class; the ones built here must appear
// in it in this order.
const char* const kOrder[] = {
    "Tv2Button", "Tv2sButton", "Tv2PngButton", "Tv2Tab", "Tv2CheckBox", "Tv2RadioBox", "Tv2TrackBar", "Tv2Image",
    "Tv2ScreenImage", "Tv2GifImage", "Tv2StrechImage", "Tv2ImageList", "Tv2ImageListV", "Tv2ImageListVH",
    "Tv2PngPanel", "Tv2Poker", "Tv2Sprite", "Tv2SpriteV", "Tv2ProgressV", "Tv2ProgressH", "Tv2Num", "Tv2NumClock",
    "Tv2AniNum", "Tv2FixedNum", "Tv2AniFixedNum", "Tv2Edit", "Tv2Memo", "Tv2List", "Tv2VirtualTreeView",
    "Tv2Combobox", "Tv2ListBox", "Tv2ListView", "Tv2Image32", "Tv2VTListView", "Tv2VTIconView", "Tv2HtmlEdit",
    "Tv2HtmlView", "Tv2EmbeddedWB", "Tv2Rectangle", "Tv2RoundRectangle", "Tv2Ellipse", "Tv2PipeCorner",
    "Tv2BalloonedEllipse", "Tv2Arc", "Tv2Line", "Tv2Lable", "Tv2LableV", "Tv2HotLable", "Tv2Text",
    "Tv2RichTextPanel", "Tv2Vcl", "Tv2vol", "Tv2Video"};

TEST_F(V2RegisterTest, NamesFollowTheRegistrationOrder) {
  v2RegisterControls();  // again: nothing more
  const auto& names = v2ClassNames();
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.front(), "Tv2Button");
  std::size_t at = 0;
  for (const std::string& n : names) {
    // The search starts just after the previous match, so a name that comes too early, twice or
    // not at all in the table ends the test. After "Tv2Button" is found at 0, the next name is
    // looked for from 1.
    const auto* it = std::find(std::begin(kOrder) + at, std::end(kOrder), n);
    ASSERT_NE(it, std::end(kOrder)) << n << " out of order or unknown";
    at = std::size_t(it - std::begin(kOrder)) + 1;
    EXPECT_NE(v2FindClass(n), nullptr) << n;
  }
  EXPECT_EQ(std::count(names.begin(), names.end(), "Tv2Button"), 1);
  EXPECT_EQ(names.back(), "Tv2Video");
  // The table above also has 53 entries, so with the ordered search this means that the two lists
  // are equal. A new class needs its place in the table and a new number here.
  EXPECT_EQ(names.size(), 53u) << "every class of the layouts";
}

// The text each kind of property is set from, and what it reads back as.
TvgValue SampleOf(const TvgPropInfo& p, std::string& text) {
  switch (p.Kind) {
    case TvgPropKind::Integer: text = "7"; return TvgValue::OfInt(7);
    case TvgPropKind::Float: text = "1.5"; return TvgValue::OfFloat(1.5);
    case TvgPropKind::Bool: text = "True"; return TvgValue::OfIdent("True");
    case TvgPropKind::Enum:
      // The last name of the enumeration, which differs from the first one wherever there is more
      // than one.
      text = std::string(p.Enum->Names.back());
      return TvgValue::OfIdent(text);
    case TvgPropKind::String:
    // Narrow and wide string properties are both expected to read back as wide text, so one sample
    // serves them.
    case TvgPropKind::WString: text = "#11223344"; return TvgValue::OfString(u"#11223344");
    // An empty text tells the caller that this kind cannot be set from a layout sample, and the
    // property is skipped.
    default: text.clear(); return {};
  }
}

TEST_F(V2RegisterTest, OneLayoutSetsEveryPublishedPropertyOfEveryClass) {
  // properties whose writer does not keep what it is given, by design
  const std::set<std::string> kept = {"Tv2Button.AutoSize", "Tv2Tab.AutoSize", "Tv2PngButton.AutoSize",
                                   "Tv2sButton.AutoSize", "Tv2Edit.AutoSize", "Tv2Memo.AutoSize",
                                   "Tv2ListBox.AutoSize", "Tv2ListView.AutoSize"};
  std::string xml = R"(<ui Mode="2" SkinPath="skin">)";
  struct Want {
    std::string cls, prop;
    TvgValue value;
  };
  std::vector<Want> wants;
  for (const std::string& cls : v2ClassNames()) {
    const TvgClassInfo& info = *v2FindClass(cls)->Info;
    // One object per class, named after it, so that the check after loading can find it again:
    // "o_Tv2Tab" for Tv2Tab.
    xml += "<o Class=\"" + cls + "\" Name=\"o_" + cls + "\"";
    for (const TvgPropInfo* p : info.AllProps()) {
      std::string text;
      const TvgValue v = SampleOf(*p, text);
      // Name is already written above, and a second one would both repeat the attribute and break
      // the lookup by name.
      if (text.empty() || p->Name == "Name") continue;
      // Written even for properties that are not compared later, so their writers run too and must
      // not report an error.
      xml += " " + std::string(p->Name) + "=\"" + text + "\"";
      // the base's own properties move each other (edges, formulas)
      if (!Tv2Base::StaticClass().FindProp(p->Name) && !kept.contains(cls + "." + std::string(p->Name)))
        wants.push_back({cls, std::string(p->Name), v});
    }
    xml += "/>";
  }
  xml += "</ui>";
  Load(xml);
  EXPECT_TRUE(Messages().empty()) << (Messages().empty() ? std::string() : plat::ToUtf8(Messages()[0]));
  // Guards against passing with nothing compared, should the classes or their properties come back
  // empty.
  ASSERT_GT(wants.size(), 100u);
  // Values are read only after the whole layout is loaded, so a property that a later attribute of
  // the same object overwrites is caught here.
  for (const Want& w : wants) {
    Tv2Base* obj = mng->FindObjByName("o_" + w.cls);
    ASSERT_NE(obj, nullptr) << w.cls;
    TvgValue got;
    ASSERT_TRUE(vgGetPropValue(*obj, w.prop, got)) << w.cls << "." << w.prop;
    if (w.value.Kind == TvgValue::vFloat) {
      // Compared with a tolerance, as a property may pass its value through a narrower type or a
      // calculation.
      EXPECT_NEAR(got.Float, 1.5, 1e-6) << w.cls << "." << w.prop;
    } else {
      EXPECT_TRUE(got == w.value) << w.cls << "." << w.prop;
    }
  }
  Paint();  // every class paints with what it was given
}

TEST_F(V2RegisterTest, BasesCannotBeNamed) {
  for (const char* cls : {"Tv2CustButton", "Tv2Shape", "Tv2Base"}) {
    // Clears what the class before left behind, so that exactly one message is expected on each
    // pass.
    plat::HeadlessDialogBackend().Reset();
    Load(std::string(R"(<ui Mode="2" SkinPath="skin\"><o Class=")") + cls + R"(" Name="x"/></ui>)");
    // The base classes exist in the code but not in the registry, so creation fails with a message
    // and no object is left under the name.
    EXPECT_EQ(mng->FindObjByName("x"), nullptr) << cls;
    const auto msgs = Messages();
    ASSERT_EQ(msgs.size(), 1u) << cls;
    EXPECT_EQ(msgs[0].rfind(u"Create obj Error:Name:x E:", 0), 0u) << cls;
  }
}

TEST_F(V2RegisterTest, AttributeNamesMatchInTheirOwnCase) {
  v2ctl::WriteStrip("lc.png", 5, 1, 30, 10);
  v2ctl::WriteStrip("uc.png", 5, 1, 20, 10);
  // The published name has a capital K: SKinFileName. Object b spells it in lower case and keeps
  // its default picture; object c gives two spellings, and only the exact one counts although the
  // other comes later.
  Load(R"(<ui Mode="2" SkinPath="skin\"><o Class="Tv2Button" Name="b" skinfilename="lc.png"/>
          <o Class="Tv2Button" Name="c" SKinFileName="uc.png" SkinFileName="lc.png"/></ui>)");
  EXPECT_EQ(Obj<Tv2Button>("b")->SKinFileName(), u"button.png");
  EXPECT_EQ(Obj<Tv2Button>("c")->SKinFileName(), u"uc.png");
  // The two strips differ in frame width, 30 against 20, so this shows which picture was really
  // loaded and not just which name was stored.
  EXPECT_EQ(Obj<Tv2Button>("c")->FrameWidth(), 20);
}

}  // namespace
