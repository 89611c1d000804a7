#include "text/visible_text.h"

#include <gtest/gtest.h>

#include <string>

namespace tallimar {
namespace {

TEST(VisibleTextTest, ControlBytesBecomeVisibleEscapes) {
  struct Case {
    const char* name;
    std::string in, out;
  };
  const Case cases[] = {
      {"plain text", "PAT QUILL", "PAT QUILL"},
      {"a window title", "A\x1b]0;x\x07Z", "A\\x1b]0;x\\x07Z"},
      {"a screen clear", "\x1b[2J", "\\x1b[2J"},
      {"C1 CSI and OSC bytes", "\x9b" "2J\x9d", "\\x9b2J\\x9d"},
      {"a C1 control as UTF-8", "\xc2\x9b" "2J", "\xc2\\x9b2J"},
      {"DEL, tab, NUL, backspace", std::string("a\x7f\tb\0c\b", 7), "a\\x7f\\x09b\\x00c\\x08"},
      {"line ends kept", "one\r\ntwo\nthree", "one\r\ntwo\nthree"},
      {"a CR that ends no line", "over\rwrite", "over\\x0dwrite"},
      {"a CR at the very end", "end\r", "end\\x0d"},
      {"CP437 and UTF-8 letters pass", "J\x81rgen J\xc3\xbcrgen \xff", "J\\x81rgen J\xc3\xbcrgen \xff"},
      {"backslashes of DOS paths pass", "C:\\PCB\\DOOR.SYS", "C:\\PCB\\DOOR.SYS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(VisibleText(c.in), c.out);
  }
}

TEST(VisibleTextTest, NoEscapeByteLeavesWhateverComesIn) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::string out = VisibleText(all + all);
  for (unsigned char c : out) {
    EXPECT_FALSE(c < 0x20 && c != '\n') << int(c);
    EXPECT_FALSE(c == 0x7f || (c >= 0x80 && c <= 0x9f)) << int(c);
  }
}

TEST(VisibleTextTest, ReservedToItsBoundTheBufferNeverMoves) {
  // A record's text holds a card number: a buffer that moved would leave a
  // copy behind in the memory it gave back.
  const std::string worst(300, '\x1b');
  std::string out;
  out.reserve(VisibleTextBound(worst));
  const char* at = out.data();
  AppendVisibleText(worst, out);
  EXPECT_EQ(out.data(), at);
  EXPECT_EQ(out.size(), VisibleTextBound(worst));
  EXPECT_EQ(out, VisibleText(worst));
}

}  // namespace
}  // namespace tallimar
