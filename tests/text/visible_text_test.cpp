#include "text/visible_text.h"

#include <gtest/gtest.h>

#include <string>

namespace gatewright {
namespace {

constexpr OutputCharset kUtf8 = OutputCharset::kUtf8;
constexpr OutputCharset kCp437 = OutputCharset::kCp437;
constexpr OutputCharset kOther = OutputCharset::kOther;

TEST(VisibleTextTest, ControlBytesBecomeVisibleEscapesAndLettersLetters) {
  struct Case {
    const char* name;
    std::string in;
    OutputCharset charset;
    std::string out;
  };
  const Case cases[] = {
      {"plain text", "PAT QUILL", kUtf8, "PAT QUILL"},
      {"a window title", "A\x1b]0;x\x07Z", kUtf8, "A\\x1b]0;x\\x07Z"},
      {"a screen clear", "\x1b[2J", kCp437, "\\x1b[2J"},
      {"DEL, tab, NUL, backspace", std::string("a\x7f\tb\0c\b", 7), kUtf8,
       "a\\x7f\\x09b\\x00c\\x08"},
      {"line ends kept", "one\r\ntwo\nthree", kUtf8, "one\r\ntwo\nthree"},
      {"a CR that ends no line", "over\rwrite", kUtf8, "over\\x0dwrite"},
      {"a CR at the very end", "end\r", kOther, "end\\x0d"},
      {"backslashes of DOS paths pass", "C:\\PCB\\DOOR.SYS", kOther, "C:\\PCB\\DOOR.SYS"},
      // CP437 letters from 0x80 to 0x9F are letters, not C1 controls.
      {"CP437 letters as UTF-8", "REN\x90" "E C\x93T\x90 M\x9aLLER \xa5", kUtf8,
       "REN\xc3\x89" "E C\xc3\xb4T\xc3\x89 M\xc3\x9cLLER \xc3\x91"},
      {"CP437 letters for a CP437 terminal", "M\x9aLLER \x9b", kCp437, "M\x9aLLER \x9b"},
      {"CP437 letters for any other set", "M\x9aLLER \xe1", kOther, "M\\x9aLLER \\xe1"},
      // What the system names (a path, a home) is UTF-8 already.
      {"a UTF-8 name kept", "/home/j\xc3\xbcrgen/\xe2\x95\x94", kUtf8,
       "/home/j\xc3\xbcrgen/\xe2\x95\x94"},
      {"a C1 control as UTF-8 is no name", "\xc2\x9b" "2J", kUtf8, "\xe2\x94\xac\xc2\xa2" "2J"},
      {"an overlong form is no name", "\xc0\xaf", kUtf8, "\xe2\x94\x94\xc2\xbb"},
      {"a sequence cut short", "\xc3", kUtf8, "\xe2\x94\x9c"},
      {"UTF-8 names for other sets", "j\xc3\xbcrgen", kOther, "j\\xc3\\xbcrgen"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(VisibleText(c.in, c.charset), c.out);
  }
}

TEST(VisibleTextTest, ALedgerLineIsCp437Throughout) {
  // "ßüé" is also a well-formed UTF-8 sequence; in a ledger it is three letters.
  std::string out;
  AppendVisibleCp437("STRA\xe1\x81\x82", out, kUtf8);
  EXPECT_EQ(out, "STRA\xc3\x9f\xc3\xbc\xc3\xa9");
  out.clear();
  AppendVisibleCp437("STRA\xe1\x81\x82\x1b", out, kCp437);
  EXPECT_EQ(out, "STRA\xe1\x81\x82\\x1b");
}

TEST(VisibleTextTest, NoEscapeByteLeavesWhateverComesIn) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  for (OutputCharset charset : {kUtf8, kCp437, kOther}) {
    SCOPED_TRACE(int(charset));
    const std::string out = VisibleText(all + all, charset);
    for (size_t i = 0; i < out.size(); ++i) {
      const auto c = static_cast<unsigned char>(out[i]);
      EXPECT_FALSE(c < 0x20 && c != '\n') << int(c);
      EXPECT_NE(c, 0x7f);
      if (charset == kOther) {
        EXPECT_LT(c, 0x80);
      }
      // As UTF-8, no C1 control (U+0080 to U+009F, \xc2 and \x80..\x9f).
      if (charset == kUtf8 && c == 0xc2 && i + 1 < out.size()) {
        EXPECT_GE(static_cast<unsigned char>(out[i + 1]), 0xa0);
      }
    }
  }
}

TEST(VisibleTextTest, ReservedToItsBoundTheBufferNeverMoves) {
  // A record's text holds a card number: a buffer that moved would leave a
  // copy behind in the memory it gave back.
  for (const std::string& worst : {std::string(300, '\x1b'), std::string(300, '\xc9')}) {
    for (OutputCharset charset : {kUtf8, kOther}) {
      std::string out;
      out.reserve(VisibleTextBound(worst));
      const char* at = out.data();
      AppendVisibleCp437(worst, out, charset);
      EXPECT_EQ(out.data(), at);
      EXPECT_LE(out.size(), VisibleTextBound(worst));
    }
  }
}

TEST(VisibleTextTest, TheLocaleNamesTheCharset) {
  struct Case {
    const char *lc_all, *lc_ctype, *lang;
    OutputCharset charset;
  };
  const Case cases[] = {
      {"", "", "C.UTF-8", kUtf8},
      {"", "", "de_DE.utf8", kUtf8},
      {"", "", "en_US.UTF-8@euro", kUtf8},
      {"", "", "en_US.CP437", kCp437},
      {"", "", "en_US.IBM437", kCp437},
      {"", "", "C", kOther},
      {"", "", "", kOther},
      {"", "", "de_DE.ISO-8859-1", kOther},
      {"C", "", "C.UTF-8", kOther},  // LC_ALL comes first
      {"", "C.UTF-8", "C", kUtf8},   // then LC_CTYPE
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lc_all) + "|" + c.lc_ctype + "|" + c.lang);
    EXPECT_EQ(CharsetOfLocale(c.lc_all, c.lc_ctype, c.lang), c.charset);
  }
}

}  // namespace
}  // namespace gatewright
