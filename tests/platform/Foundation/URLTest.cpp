#include <gtest/gtest.h>

#include "Foundation/NSURL.h"

namespace {

using namespace ios;

TEST(URL, IsValidAsThePlatformJudges) {
  struct Case {
    const char* text;
    bool valid;
  };
  for (const auto& [text, valid] : {
           Case{"tellvane://new?a=b&c=%20#end", true},
           Case{"tellvane:", true},
           Case{"no-scheme/at/all", true},
           Case{"https://[::1]:80/", true},
           Case{"a:!$&'()*+,;=-._~:@/?", true},
           Case{"", false},
           Case{" tellvane://", false},
           Case{"tellvane://a b", false},
           Case{"tellvane://a\n", false},
           Case{"tellvane://\x7F", false},
           Case{"tellvane://ü", false},
           Case{"a:\"", false},
           Case{"a:<", false},
           Case{"a:>", false},
           Case{"a:\\", false},
           Case{"a:^", false},
           Case{"a:`", false},
           Case{"a:{", false},
           Case{"a:|", false},
           Case{"a:}", false},
           Case{"a:%", false},
           Case{"a:%4", false},
           Case{"a:%4g", false},
           Case{"a:%41", true},
           Case{"https://[::1/", false},
           Case{"https://::1]/", false},
       }) {
    EXPECT_EQ(NSURL::URLWithString(text).has_value(), valid) << text;
  }
}

TEST(URL, FallsIntoItsParts) {
  struct Case {
    const char *text, *scheme, *host, *path, *query;
  };
  for (const auto& [text, scheme, host, path, query] : {
           Case{"Tellvane://report/a%20b?x=%20#f", "Tellvane", "report", "/a b", "x=%20"},
           Case{"tel:123", "tel", "", "123", ""},
           Case{"https://me:secret@host.example:8080", "https", "host.example", "", ""},
           Case{"https://[fe80::1]:80/p", "https", "fe80::1", "/p", ""},
           Case{"/only/a?path:not#scheme", "", "", "/only/a", "path:not"},
           Case{"1a:b", "", "", "1a:b", ""},
           Case{"file:///a%41?q/r", "file", "", "/aA", "q/r"},
           Case{"x://?q", "x", "", "", "q"},
       }) {
    const auto url = NSURL::URLWithString(text);
    ASSERT_TRUE(url) << text;
    EXPECT_EQ(url->scheme(), scheme) << text;
    EXPECT_EQ(url->host(), host) << text;
    EXPECT_EQ(url->path(), path) << text;
    EXPECT_EQ(url->query(), query) << text;
  }
}

TEST(URL, AnyPathMakesAValidFileURLThatLeadsBackToIt) {
  for (const std::string path : {"/tmp/screenCapture.mp4", "/a b/ü%20?#[x]", "/\"<>\\^`{|}\x01"}) {
    const NSURL url = NSURL::fileURLWithPath(path);
    EXPECT_TRUE(NSURL::URLWithString(url.absoluteString())) << url.absoluteString();
    EXPECT_EQ(url.filePath(), path);
    EXPECT_TRUE(url.isFileURL());
  }
}

}  // namespace
