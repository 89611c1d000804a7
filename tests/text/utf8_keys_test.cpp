#include "text/utf8_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gatewright {
namespace {

TEST(Utf8KeyDecoderTest, EachTypedSequenceIsOneKeyOrNone) {
  struct Case {
    const char* name;
    std::string typed;
    std::vector<int> keys;  // what comes out, in order
  } cases[] = {
      {"ASCII", "Ab1\r\x1b[A", {'A', 'b', '1', '\r', 0x1b, '[', 'A'}},
      {"e acute", "\u00e9", {0x82}},
      {"a box line", "\u2500", {0xC4}},
      {"no-break space", "\u00a0", {0xFF}},
      {"no PC glyph: dropped whole", "x\u20ac\U0001F600y", {'x', 'y'}},
      {"a control's PC glyph is no key", "\u266a\u25d8\u2302", {}},
      {"overlong slash", "\xc0\xaf\xe0\x80\xaf/", {'/'}},
      {"overlong e acute", "\xe0\x83\xa9", {}},
      {"surrogate", "\xed\xa0\x80", {}},
      {"stray continuation", "\x80\xbfz", {'z'}},
      {"broken by ASCII", "\xc3z\xe2\x94q", {'z', 'q'}},
      {"broken by a new sequence", "\xe2\xc3\xa9", {0x82}},
      {"bytes no UTF-8 holds", "\xfe\xff\xf5\x80\x80\x80k", {'k'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Utf8KeyDecoder dec;
    std::vector<int> keys;
    for (char ch : c.typed) {
      if (auto k = dec.Feed(uint8_t(ch))) keys.push_back(*k);
    }
    EXPECT_EQ(keys, c.keys);
  }
}

}  // namespace
}  // namespace gatewright
