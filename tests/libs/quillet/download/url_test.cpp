// The address split of the download: a pure function, checked on a table.
#include <gtest/gtest.h>

#include "uv4HttpUrl.h"

namespace {

// One row of the table. When ok is false, host, port and resource are only placeholders, since the
// loop never compares them.
struct Case {
  const char* url;
  bool ok;
  const char* host;
  int port;
  const char* resource;
};

// Rows cover the accepted forms first, then port and colon edge cases, then the refusals. A bad
// port is not a refusal: "h:65536" still succeeds and falls back to 80.
TEST(HttpUrlTest, SplitsAsTheDownloadConnects) {
  const Case cases[] = {
      {"www.example.com:8080/path/file.zip", true, "www.example.com", 8080, "/path/file.zip"},
      {"http://www.example.com/a/b.png", true, "www.example.com", 80, "/a/b.png"},
      {"HTTP://Example.COM/x", true, "Example.COM", 80, "/x"},
      {"hTtP://h:81/", true, "h", 81, "/"},
      {"http://h:abc/x", true, "h", 80, "/x"},    // not a number
      {"http://h:0/x", true, "h", 80, "/x"},      // outside 1..65535
      {"http://h:65535/x", true, "h", 65535, "/x"},
      {"http://h:65536/x", true, "h", 80, "/x"},
      {"http://h:99999999999/x", true, "h", 80, "/x"},
      {"http://h:-1/x", true, "h", 80, "/x"},
      {"http://h:/x", true, "h", 80, "/x"},
      {"h", true, "h", 80, "/"},
      {"http://h", true, "h", 80, "/"},
      // The port only from the host part: a colon in the path is the path's.
      {"http://h/a:8080/b", true, "h", 80, "/a:8080/b"},
      {"h/x?t=1:2", true, "h", 80, "/x?t=1:2"},
      // "http://" only as a prefix.
      {"x/http://h/y", true, "x", 80, "/http://h/y"},
      {"https://h/x", false, "", 80, ""},
      {"ftp://h/x", false, "", 80, ""},
      {"file:///etc/passwd", false, "", 80, ""},
      {"javascript://h/x", false, "", 80, ""},
      {"", false, "", 80, ""},
      {"http://", false, "", 80, ""},
      {"http:///x", false, "", 80, ""},
      {"http://:80/x", false, "", 80, ""},
      {"http://user@h/x", false, "", 80, ""},
      {"http://h h/x", false, "", 80, ""},
  };
  for (const Case& c : cases) {
    // Declared inside the loop, so no row can pass on parts left behind by the row before it.
    quillet::THttpUrlParts p;
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the streamed
    // address tells which row failed.
    EXPECT_EQ(quillet::SplitHttpUrl(c.url, p), c.ok) << c.url;
    if (!c.ok) continue;
    EXPECT_EQ(p.Host, c.host) << c.url;
    EXPECT_EQ(p.Port, c.port) << c.url;
    EXPECT_EQ(p.Resource, c.resource) << c.url;
  }
}

TEST(HttpUrlTest, AddressTextEncodesWhatUrlsCannotCarry) {
  quillet::THttpUrlParts p;
  // ASSERT, because the text below is built from the parts and would mean nothing after a failed
  // split.
  ASSERT_TRUE(quillet::SplitHttpUrl("h:8080/a b/\xC4\xE3\xBA\xC3.png?x=1&y=\"2\"", p));
  // The space becomes %20, the quote %22 and each byte above ASCII its own escape, while the
  // separators / ? = & stay as they are.
  EXPECT_EQ(quillet::HttpUrlText(p), "http://h:8080/a%20b/%C4%E3%BA%C3.png?x=1&y=%222%22");
}

}  // namespace
