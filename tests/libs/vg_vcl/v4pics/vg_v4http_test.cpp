// Cache names of web pictures: a digest of the whole URL and a clean
// extension, so that no URL names a file outside the cache folder and URLs
// ending alike keep pictures of their own.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "vg_v4http.h"

namespace {

// The digests from outside: `printf %s URL | md5sum`.
TEST(WebPicName, DigestOfTheWholeUrlAndItsExtension) {
  struct Case {
    const char* url;
    const char* want;
  } cases[] = {
      {"http://127.0.0.1/a/face.png", "d5f48798656e036b7e1c8912d890934a.png"},
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"http://h/p/..", "a2337753f6687afb296c7b9ca6af8ffa"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(vgweb::CacheFileName(c.url), c.want);
  }
}

TEST(WebPicName, EndingsThatCouldLeaveTheFolderGiveAPlainName) {
  struct Case {
    const char* url;
    const char* ext;
  } cases[] = {
      {"http://h/p/pic.PNG", ".PNG"},
      {"http://h/p/pic.jpeg", ".jpeg"},
      {"http://h/p/", ""},
      {"http://h/p/.", ""},
      {"http://h/p/..", ""},
      {"http://h/p/a..", ""},
      {"http://h/p\\..\\..\\x.png", ".png"},
      {"http://h/p/x.png?size=2", ""},
      {"http://h/p/x.p/ng", ""},
      {"http://h/p/x.verylongext", ""},
      {"http://h/p/x.gif%00", ""},
      {"http://h:80", ""},
      {"http://h/p/x.g-f", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(vgweb::SafeExtension(c.url), c.ext);
    const std::string name = vgweb::CacheFileName(c.url);
    EXPECT_EQ(name.find_first_of("/\\:"), std::string::npos) << name;
    EXPECT_NE(name, ".");
    EXPECT_NE(name, "..");
    ASSERT_GE(name.size(), 32u);
    EXPECT_EQ(name.find_first_not_of("0123456789abcdef"), name.size() > 32 ? 32u : std::string::npos) << name;
  }
}

TEST(WebPicName, UrlsEndingAlikeGetNamesOfTheirOwn) {
  const char* urls[] = {"http://a/x/face.png", "http://b/x/face.png", "http://a/y/face.png", "http://a/x/face.png?",
                        "http://a/x/Face.png"};
  std::set<std::string> names;
  for (const char* u : urls) names.insert(vgweb::CacheFileName(u));
  EXPECT_EQ(names.size(), std::size(urls));
  EXPECT_EQ(vgweb::CacheFileName("http://a/x/face.png"), vgweb::CacheFileName("http://a/x/face.png"));
  EXPECT_EQ(vgweb::LastSegment("http://a/x/face.png"), "face.png");
  EXPECT_EQ(vgweb::LastSegment("C:face.png"), "face.png");
  EXPECT_EQ(vgweb::LastSegment("face.png"), "face.png");
}

}  // namespace
