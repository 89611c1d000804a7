#include "comm/telnet.h"

#include <gtest/gtest.h>

#include <string>

namespace gatewright {
namespace {

// Named telnet bytes, so the cases read as the protocol does.
const std::string IAC = "\xff", WILL = "\xfb", WONT = "\xfc", DO = "\xfd", DONT = "\xfe";
const std::string SB = "\xfa", SE = "\xf0", NOP = "\xf1", AYT = "\xf6", GA = "\xf9";
const std::string BINARY = std::string(1, '\0'), ECHO_ = "\x01", SGA = "\x03";
const std::string TTYPE = "\x18", NAWS = "\x1f";
const std::string CR = "\r", LF = "\n", NUL = std::string(1, '\0');

struct Case {
  const char* name;
  std::string in;
  std::string data;
  std::string replies;
};

const Case kCases[] = {
    {"plain bytes pass", "abc 123", "abc 123", ""},
    {"CP437 glyphs pass", "\xb0\xc9\xcd", "\xb0\xc9\xcd", ""},
    {"escaped 0xFF is one byte", "a" + IAC + IAC + "b", "a\xff" "b", ""},
    {"two-byte commands dropped", "a" + IAC + NOP + "b" + IAC + GA + IAC + AYT + "c", "abc", ""},
    {"answers to our offers dropped",
     IAC + DO + ECHO_ + IAC + DO + SGA + IAC + WILL + SGA + "x", "x", ""},
    {"refusals need no answer", IAC + DONT + ECHO_ + IAC + WONT + SGA + "y", "y", ""},
    {"BINARY both ways, answering our offers",
     IAC + DO + BINARY + IAC + WILL + BINARY + "x", "x", ""},
    {"a request repeated is not answered again",
     IAC + DO + BINARY + IAC + DO + BINARY + IAC + WILL + BINARY + IAC + WILL + BINARY, "", ""},
    {"BINARY switched off and on again by the client",
     IAC + DO + BINARY + IAC + DONT + BINARY + IAC + DO + BINARY, "",
     IAC + WONT + BINARY + IAC + WILL + BINARY},
    {"the client's binary sending off and on again",
     IAC + WILL + BINARY + IAC + WONT + BINARY + IAC + WILL + BINARY, "",
     IAC + DONT + BINARY + IAC + DO + BINARY},
    {"an offer refused, then asked for", IAC + DONT + BINARY + IAC + DO + BINARY, "",
     IAC + WILL + BINARY},
    {"echo off and on again", IAC + DO + ECHO_ + IAC + DONT + ECHO_ + IAC + DO + ECHO_, "",
     IAC + WONT + ECHO_ + IAC + WILL + ECHO_},
    {"the client's own echo refused", IAC + WILL + ECHO_, "", IAC + DONT + ECHO_},
    {"unknown WILL refused", IAC + WILL + NAWS + "z", "z", IAC + DONT + NAWS},
    {"unknown DO refused", IAC + DO + TTYPE + "z", "z", IAC + WONT + TTYPE},
    {"subnegotiation dropped whole",
     "a" + IAC + SB + NAWS + NUL + "\x50" + NUL + "\x18" + IAC + SE + "b", "ab", ""},
    {"escaped 0xFF inside subnegotiation stays inside",
     IAC + SB + TTYPE + IAC + IAC + "AB" + IAC + SE + "c", "c", ""},
    {"CR LF is one CR", "12" + CR + LF + "3", "12\r3", ""},
    {"CR NUL is one CR", "12" + CR + NUL + "3", "12\r3", ""},
    {"lone CR kept, next byte too", "1" + CR + "2", "1\r2", ""},
    {"CR CR LF is two CRs", CR + CR + LF, "\r\r", ""},
    {"LF alone kept", "a" + LF, "a\n", ""},
    {"NUL alone kept", NUL + "a", NUL + "a", ""},
    {"command right after CR", CR + IAC + NOP + LF, "\r\n", ""},
};

std::pair<std::string, std::string> Decode(const std::vector<std::string>& pieces) {
  TelnetDecoder d;
  std::string data, replies;
  for (const std::string& p : pieces) d.Feed(p, data, replies);
  return {data, replies};
}

TEST(TelnetDecoderTest, DecodesWhole) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto [data, replies] = Decode({c.in});
    EXPECT_EQ(data, c.data);
    EXPECT_EQ(replies, c.replies);
  }
}

TEST(TelnetDecoderTest, SplitSequenceSameAsWhole) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    for (size_t at = 0; at <= c.in.size(); ++at) {
      SCOPED_TRACE("split at " + std::to_string(at));
      auto [data, replies] = Decode({c.in.substr(0, at), c.in.substr(at)});
      EXPECT_EQ(data, c.data);
      EXPECT_EQ(replies, c.replies);
    }
    std::vector<std::string> bytes;
    for (char ch : c.in) bytes.emplace_back(1, ch);
    auto [data, replies] = Decode(bytes);
    EXPECT_EQ(data, c.data) << "byte by byte";
    EXPECT_EQ(replies, c.replies) << "byte by byte";
  }
}

TEST(TelnetDecoderTest, OffersPutClientInCharacterModeAndBinary) {
  EXPECT_EQ(TelnetOffers(), IAC + WILL + ECHO_ + IAC + WILL + SGA + IAC + DO + SGA + IAC + WILL +
                                BINARY + IAC + DO + BINARY);
}

TEST(TelnetEscapeTest, DoublesOnly0xFF) {
  std::string out = "prefix:";
  TelnetEscape("a\xff\xfe\xff\xff" "b", out);
  EXPECT_EQ(out, "prefix:a\xff\xff\xfe\xff\xff\xff\xff" "b");
}

}  // namespace
}  // namespace gatewright
