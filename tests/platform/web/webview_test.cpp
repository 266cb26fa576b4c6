// The page a page view shows in place of one that could not be loaded: the
// reason in the programs' language, the address without its query, and
// nothing of the address taken as markup.
#include <gtest/gtest.h>

#include <string>

#include "webview.h"

namespace {

TEST(LoadErrorPage, ReasonAndAddressWithoutQuery) {
  struct Case {
    plat::WebLoadError why;
    const char* reason;
  };
  const Case cases[] = {
      {plat::WebLoadError::Refused, "服务器拒绝了连接"},
      {plat::WebLoadError::HostNotFound, "找不到服务器"},
      {plat::WebLoadError::TimedOut, "连接服务器超时"},
      {plat::WebLoadError::Other, "网络出错"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    const std::string page =
        plat::LoadErrorPage("http://127.0.0.21:8021/hall.html?UserID=10001&UserPass=0123abcd#top", c.why);
    EXPECT_NE(page.find("<title>网页无法打开</title>"), std::string::npos);
    EXPECT_NE(page.find(c.reason), std::string::npos);
    EXPECT_NE(page.find(">http://127.0.0.21:8021/hall.html<"), std::string::npos) << page;
    EXPECT_EQ(page.find("0123abcd"), std::string::npos);
    EXPECT_EQ(page.find("UserID"), std::string::npos);
    EXPECT_EQ(page.find("<script"), std::string::npos);
  }
}

TEST(LoadErrorPage, TheAddressIsTextNotMarkup) {
  const std::string page =
      plat::LoadErrorPage("http://x.example/<script>alert('a&b')</script>\"<img src=x>", plat::WebLoadError::Other);
  EXPECT_EQ(page.find("<script"), std::string::npos) << page;
  EXPECT_EQ(page.find("<img"), std::string::npos) << page;
  EXPECT_NE(page.find("&lt;script&gt;alert(&#39;a&amp;b&#39;)&lt;/script&gt;&quot;&lt;img src=x&gt;"),
            std::string::npos)
      << page;
}

}  // namespace
