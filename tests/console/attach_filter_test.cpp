/*
 * Runs terminal output through AttachFilter and compares what is left. Text, colours, cursor
 * moves, erasures, cursor visibility and UTF-8 glyphs must come out byte for byte, while sequences
 * that set titles, switch other modes or ask the terminal for a report must vanish whole. Check
 * passes each case in one piece and then byte by byte, so the state kept between calls is tested
 * too. The last test ties the filter to real ConsoleRenderer output, so a new sequence in the
 * renderer has to be allowed here as well.
 */
#include "console/attach_filter.h"

#include <gtest/gtest.h>

#include "console/console_renderer.h"
#include "console/console_screen.h"

namespace gatewright {
namespace {

struct Case {
  const char* name;
  std::string in;
  std::string out;
};

// Whole, and byte by byte: a sequence split between reads is judged whole.
void Check(const Case& c) {
  SCOPED_TRACE(c.name);
  EXPECT_EQ(AttachFilter().Pass(c.in), c.out);
  // One filter takes all the bytes. A call may return nothing while a sequence is still open, but
  // the parts must add up to the same output.
  AttachFilter bytewise;
  std::string got;
  for (char ch : c.in) got += bytewise.Pass(std::string_view(&ch, 1));
  EXPECT_EQ(got, c.out);
}

TEST(AttachFilter, TheRenderersRepertoirePasses) {
  // The glyph case ends with C2 A0, the first code point after the C1 controls; the next test
  // drops C2 9B, which lies among them.
  for (const Case& c : {
           Case{"text and line ends", "Order\r\n\tno. 1\b\a", "Order\r\n\tno. 1\b\a"},
           Case{"SGR", "\x1b[0;5;97;44mX\x1b[0m\x1b[m", "\x1b[0;5;97;44mX\x1b[0m\x1b[m"},
           Case{"cursor moves", "\x1b[3C\x1b[25H\x1b[12;40H\x1b[H\x1b[2A\x1b[B\x1b[D\x1b[5G",
                "\x1b[3C\x1b[25H\x1b[12;40H\x1b[H\x1b[2A\x1b[B\x1b[D\x1b[5G"},
           Case{"erasures", "\x1b[2J\x1b[K\x1b[1K", "\x1b[2J\x1b[K\x1b[1K"},
           Case{"cursor shown and hidden", "\x1b[?25l\x1b[?25h", "\x1b[?25l\x1b[?25h"},
           Case{"CP437 glyphs", "\xe2\x95\x94\xe2\x96\x88\xc3\xa9\xc2\xa0",
                "\xe2\x95\x94\xe2\x96\x88\xc3\xa9\xc2\xa0"},
       }) {
    Check(c);
  }
}

TEST(AttachFilter, WhatCouldActOnTheTerminalIsDroppedWhole) {
  // An OSC runs on to BEL or ST, so an ESC [ inside doesn't end it. A C1 byte is dropped alone,
  // and the "2J" after it stays as plain text. A line end breaks a CSI: the begun part goes, the
  // newline is kept and the J becomes text. C0 AF and E0 80 AF are overlong forms of a slash, and
  // ED A0 80 is a surrogate, so none is valid UTF-8.
  for (const Case& c : {
           Case{"OSC 52 clipboard, BEL", "a\x1b]52;c;ZWNobyBwd25lZA==\ab", "ab"},
           Case{"OSC 0 title, ST", "a\x1b]0;owned\x1b\\b", "ab"},
           Case{"OSC with an ESC inside", "a\x1b]0;x\x1b[2Jy\x1b\\b", "ab"},
           Case{"DCS", "a\x1bP$q\"p\x1b\\b", "ab"},
           Case{"APC and PM", "a\x1b_x\x1b\\\x1b^y\x1b\\b", "ab"},
           Case{"alternate screen", "a\x1b[?1049h\x1b[?47h\x1b[?1047lb", "ab"},
           Case{"mouse and paste modes", "a\x1b[?1000h\x1b[?2004hb", "ab"},
           Case{"reports asked for", "a\x1b[6n\x1b[c\x1b[21t\x1b[>cb", "ab"},
           Case{"scroll region and insert", "a\x1b[1;5r\x1b[4h\x1b[2Lb", "ab"},
           Case{"reset and charsets",
                "a\x1b"
                "c\x1b(0\x1b)B\x1b"
                "7b",
                "ab"},
           Case{"C1 CSI as one byte",
                "a\x9b"
                "2Jb",
                "a2Jb"},
           Case{"C1 as UTF-8",
                "a\xc2\x9b"
                "2J\xc2\x9d"
                "0;x\ab",
                "a2J0;x\ab"},
           Case{"other controls",
                std::string("a\x00\x05\x0e\x7f\x18\x1a"
                            "b",
                            9),
                "ab"},
           Case{"overlong and stray bytes",
                "a\xc0\xaf\xe0\x80\xaf\xed\xa0\x80\xff\xbf"
                "b",
                "ab"},
           Case{"a broken glyph",
                "a\xe2\x95"
                "b",
                "ab"},
           Case{"a sequence broken by a line end", "\x1b[2\nJ", "\nJ"},
           Case{"an endless CSI", "\x1b[" + std::string(100, '1') + "mZ", "Z"},
       }) {
    Check(c);
  }
}

TEST(AttachFilter, EveryScreenTheRendererDrawsPassesUnchanged) {
  // Every glyph in every attribute, then a few cells changed, a bell and the
  // cursor moved: whole screens, moves and the farewell.
  for (bool mono : {false, true}) {
    SCOPED_TRACE(mono);
    ConsoleScreen screen;
    for (int i = 0; i < 256 * 8; ++i) {
      // Glyphs repeat after 256 cells and the attribute moves on after eight: cell 300 is row 4,
      // column 61, with glyph 44 and attribute 37.
      screen.PutCell(i / 80 + 1, i % 80 + 1, static_cast<uint8_t>(i), static_cast<uint8_t>(i / 8));
    }
    ConsoleRenderer renderer;
    renderer.SetMonochrome(mono);
    std::string drawn = renderer.Update(screen);
    screen.PutText(3, 70, "changed", 0x1e);
    screen.PutCell(25, 1, 0xdb, 0x8f);
    screen.Beep();
    screen.SetCursor(12, 40);
    screen.ShowCursor(true);
    // The second Update sends only the changes, so short moves and the bell are filtered as well
    // as the full redraw before them.
    drawn += renderer.Update(screen) + ConsoleRenderer::Farewell();
    EXPECT_EQ(AttachFilter().Pass(drawn), drawn);
  }
}

}  // namespace
}  // namespace gatewright
