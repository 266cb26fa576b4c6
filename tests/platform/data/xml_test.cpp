/*
 * Builds, saves, loads and edits XML documents and compares the results with exact text, status
 * codes and what a Python script reads or writes. Nodes are light handles into their XmlDocument:
 * they are edited in place, compare equal when they stand for the same element, and test false
 * when there is none. A failed load resets the document to an empty root, so one document serves
 * for several loads in a row. Temporary folders hold the files that pass between the two sides.
 */
#include "xml.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "../fixtures/py_fixture.h"

using plat::XmlDocument;
using plat::XmlLimits;
using plat::XmlNode;
using plat::XmlStatus;

TEST(Xml, WritesTheReadableLayoutThatPythonReadsBack) {
  XmlDocument doc("root");
  XmlNode a = doc.Root().AddChild("Server0");
  a.AddChild("Name").SetAttr("value", "电信 & <一线> \"q\"");
  a.AddChild("host").SetAttr("value", "127.0.0.1");
  doc.Root().AddChild("Empty");
  const std::string text = doc.WriteToString();
  // Ampersands, opening angle brackets and double quotes are escaped; a closing bracket may stand
  // as it is in an attribute value. Children are indented by one tab a level, and an element
  // without children closes itself.
  EXPECT_EQ(text,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
            "<root>\r\n"
            "\t<Server0>\r\n"
            "\t\t<Name value=\"电信 &amp; &lt;一线> &quot;q&quot;\" />\r\n"
            "\t\t<host value=\"127.0.0.1\" />\r\n"
            "\t</Server0>\r\n"
            "\t<Empty />\r\n"
            "</root>\r\n");

  fixture::TempDir dir;
  const auto file = dir.path() / "out.xml";
  ASSERT_TRUE(doc.SaveToFile(file));
  EXPECT_EQ(fixture::ReadFile(file), text);
  // Another parser reads the file back, so a mistake shared by this module's own writer and reader
  // would still show.
  const std::string dump = fixture::RunPy({"dump", file.string()});
  EXPECT_NE(dump.find(R"(["/root/Server0/Name", {"value": "电信 & <一线> \"q\""}])"), std::string::npos)
      << dump;
}

TEST(Xml, LoadsWhatPythonWritesAndReportsFaults) {
  fixture::TempDir dir;
  fixture::RunPy({"make", dir.path().string()});
  XmlDocument doc;
  ASSERT_TRUE(doc.LoadFromFile(dir.path() / "Config" / "server.xml"));
  EXPECT_EQ(doc.Root().Child("Server1").Child("Name").Attr("value"), "网通二线");
  EXPECT_TRUE(doc.Root().Child("Server1").Child("Name").HasAttr("value"));
  // Looking up a missing child gives an empty node that tests false, not an error.
  EXPECT_FALSE(doc.Root().Child("Server1").Child("Nope"));

  const plat::XmlResult missing = doc.LoadFromFile(dir.path() / "none.xml");
  EXPECT_EQ(missing.status, XmlStatus::FileNotFound);
  // A failed load leaves an empty root to write into.
  ASSERT_TRUE(doc.Root());
  EXPECT_EQ(doc.Root().Name(), "root");
  EXPECT_FALSE(doc.Root().FirstChild());

  const plat::XmlResult bad = doc.LoadFromString("<a><b></a>");
  EXPECT_EQ(bad.status, XmlStatus::ParseError);
  // The offset points into the text, past the start, because the fault is the closing tag that
  // does not match the open b.
  EXPECT_GT(bad.offset, 0);
  // Blank text has its own status, apart from text that is malformed.
  EXPECT_EQ(doc.LoadFromString("   ").status, XmlStatus::NoRoot);
  EXPECT_TRUE(doc.Root());
}

// Nesting is bounded on every load: the default bound and a caller's own;
// depth counts elements only, siblings and text do not add to it.
TEST(Xml, NestingDeeperThanTheLimitIsRefused) {
  // Gives depth open elements around inner, so elements within inner lie one level deeper or more.
  auto nested = [](int depth, const char* inner) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += "<e>";
    s += inner;
    for (int i = 0; i < depth; ++i) s += "</e>";
    return s;
  };
  struct Case {
    std::string text;
    int limit;
    XmlStatus want;
  };
  // The root counts as level 1. With limit 4, three levels around x and y reach 4 and pass, but y
  // inside x reaches 5. In the last two, r, b, c is 3 and passes, and d below c makes 4. The
  // million levels must come back as a status and not exhaust the stack.
  const Case cases[] = {
      {nested(256, ""), XmlLimits::kDefaultMaxDepth, XmlStatus::Ok},
      {nested(257, ""), XmlLimits::kDefaultMaxDepth, XmlStatus::TooDeep},
      {nested(1000000, ""), XmlLimits::kDefaultMaxDepth, XmlStatus::TooDeep},
      {nested(3, "text<!-- c --><x/><y/>"), 4, XmlStatus::Ok},
      {nested(3, "<x><y/></x>"), 4, XmlStatus::TooDeep},
      {"<?xml version=\"1.0\"?><!-- top --><r><a/><b><c/></b><d/></r>", 3, XmlStatus::Ok},
      {"<?xml version=\"1.0\"?><r><a/><b><c><d/></c></b><e/></r>", 3, XmlStatus::TooDeep},
  };
  XmlDocument doc;
  for (const Case& c : cases) {
    // Cut to 60 characters, as the deepest case is several million characters long.
    SCOPED_TRACE(c.text.substr(0, 60));
    const plat::XmlResult r = doc.LoadFromString(c.text, XmlLimits{c.limit});
    EXPECT_EQ(r.status, c.want);
    if (c.want == XmlStatus::TooDeep) {
      // Nothing of it stays: the empty default root, small when written.
      EXPECT_EQ(doc.Root().Name(), "root");
      EXPECT_FALSE(doc.Root().FirstChild());
      EXPECT_LT(doc.WriteToString().size(), 100u);
    }
  }
  fixture::TempDir dir;
  const auto file = dir.path() / "deep.xml";
  {
    // The block closes the stream, so the whole text is on disk before it is loaded.
    std::ofstream out(file);
    out << nested(30000, "");
  }
  EXPECT_EQ(doc.LoadFromFile(file).status, XmlStatus::TooDeep);
  // The same file passes once the caller raises the limit to its exact depth, so the bound is
  // inclusive for files too.
  EXPECT_EQ(doc.LoadFromFile(file, XmlLimits{30000}).status, XmlStatus::Ok);
}

TEST(Xml, SavesAtomicallyWithTheRequestedMode) {
  fixture::TempDir dir;
  const auto file = dir.path() / "cfg.xml";
  // The old file is readable by others, so 0600 afterwards has to come from the requested mode and
  // not from the file that was replaced.
  fixture::WriteFile(file, "old");
  ::chmod(file.c_str(), 0644);
  XmlDocument doc;
  doc.Root().SetAttr("k", "v");
  // With an empty mask the system removes no bits, so the mode found is the one the save asked
  // for. The mask belongs to the whole process and is restored before the first assertion can
  // leave the test.
  const mode_t old_mask = ::umask(0);
  const plat::XmlResult r = doc.SaveToFile(file, 0600);
  ::umask(old_mask);
  ASSERT_TRUE(r) << r.message;
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 1);  // no temporary left behind

  // Missing folders are not created by a save; it reports an I/O error.
  const plat::XmlResult fail = doc.SaveToFile(dir.path() / "no" / "such" / "dir.xml");
  EXPECT_EQ(fail.status, XmlStatus::IoError);
}

TEST(Xml, NodeEditing) {
  XmlDocument doc;
  XmlNode r = doc.Root();
  XmlNode a = r.AddChild("a");
  XmlNode b = r.AddChild("b");
  a.SetAttr("x", "1");
  a.SetAttr("y", "2");
  a.SetAttr("x", "3");  // replaced in place, order kept
  EXPECT_EQ(a.WriteToString(), "<a x=\"3\" y=\"2\" />\r\n");
  // Line ends inside values survive the CR LF layout.
  a.SetAttr("t", "l1\r\nl2\n");
  // An XML reader turns raw line ends in an attribute into blanks, so the writer has to escape
  // them for this value to come back unchanged.
  XmlDocument back;
  ASSERT_TRUE(back.LoadFromString(doc.WriteToString()));
  EXPECT_EQ(back.Root().Child("a").Attr("t"), "l1\r\nl2\n");
  a.RemoveAttr("t");
  EXPECT_TRUE(a.RemoveAttr("x"));
  EXPECT_FALSE(a.HasAttr("x"));
  EXPECT_FALSE(b.RemoveChild(a));  // not its child
  EXPECT_TRUE(r.RemoveChild(a));
  // With a gone, b is the first child; a failed removal through b beforehand must not have
  // disturbed the tree.
  EXPECT_EQ(r.FirstChild(), b);
  EXPECT_EQ(b.Parent(), r);
  doc.Clear("Config");
  EXPECT_EQ(doc.Root().Name(), "Config");
}

TEST(Xml, PathKeys) {
  XmlDocument doc;
  // Paths name elements from below the root down, separated by backslashes; the C++ literal
  // doubles each one.
  EXPECT_FALSE(doc.FindPath("\\A\\B"));
  EXPECT_FALSE(doc.Root().FirstChild());  // finding creates nothing
  // Creates the levels that are missing, here A and then B inside it, and returns the last one.
  XmlNode b = doc.MakePath("\\A\\B");
  ASSERT_TRUE(b);
  EXPECT_EQ(b.Parent().Name(), "A");
  EXPECT_EQ(doc.MakePath("A\\\\B\\"), b);  // empty segments skipped, nothing new made
  EXPECT_EQ(doc.FindPath("\\A\\B"), b);
  // A path with no names in it, whether just separators or empty, stands for the root itself.
  EXPECT_EQ(doc.FindPath("\\\\"), doc.Root());
  EXPECT_EQ(doc.FindPath(""), doc.Root());
  // A exists but C does not, so a path that matches in part finds nothing, not the deepest match.
  EXPECT_FALSE(doc.FindPath("\\A\\C"));
}
