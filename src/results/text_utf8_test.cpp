#include "results/text_utf8.h"

#include <gtest/gtest.h>

namespace kavir {
namespace {

TEST(ToUtf8, KeepsUtf8AndReadsOtherBytesAsWindows1252) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"beam", "beam"},
      {"tr\xC3\xA4ger", "tr\xC3\xA4ger"},                // UTF-8 already
      {"tr\xE4ger", "tr\xC3\xA4ger"},                    // 0xE4 a-umlaut in Windows-1252
      {"\x80", "\xE2\x82\xAC"},                          // euro sign
      {"a\x81z", "a\xEF\xBF\xBDz"},                      // unassigned byte
      {"\xC3", "\xC3\x83"},                              // cut sequence
      {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},  // a surrogate is not UTF-8
  };
  for (const Case& c : cases) EXPECT_EQ(to_utf8(c.in), c.out) << c.in;
}

TEST(XmlEscape, EscapesMarkupAndDropsControlCharacters) {
  EXPECT_EQ(xml_escape("a<b>&\"c'"), "a&lt;b&gt;&amp;&quot;c&#39;");
  EXPECT_EQ(xml_escape(std::string("x\x01y\x7F", 4)), "x\xEF\xBF\xBDy\xEF\xBF\xBD");
  EXPECT_EQ(xml_escape("tab\tok"), "tab\tok");
}

}  // namespace
}  // namespace kavir
