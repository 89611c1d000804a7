#include "display/DISPLAY.h"

#include <gtest/gtest.h>

#include "display/escapes.h"
#include "fakes/test_door.h"

namespace gatewright {
namespace {

using namespace esc;

class DisplayTextTest : public ::testing::Test {
 protected:
  void SetUp() override { t.MakeRemote(); }
  TestDoor t;
  Door& d = t.door;
};

// Spelled out for the table: base fg/bg/blink, and where the text goes.
struct TextCase {
  const char* name;
  std::string text;
  int fg, bg, blink, bell, row, col, center, codes;
  std::string sent;
  int cur_col;
};

TEST_F(DisplayTextTest, CallerBytes) {
  const std::string long81(81, 'x'), long80(80, 'x'), long79(79, 'x'), long78(78, 'x');
  const TextCase cases[] = {
      {"worked example", "%`EXPIRED`", 15, 0, 0, 0, 10, 5, 0, 1,
       Pos(10, 5) + kWhite + kReset + kLightGreen + kGreenBlinkHalf + "EXPIRED" + kReset + kWhite +
           kReset,
       12},
      {"blink below 8 replaces the attribute digit", "abc", 6, 0, 1, 0, 1, 1, 0, 1,
       Pos(1, 1) + kBrownBlink + "abc" + kReset, 4},
      {"blink of 7 still below", "abc", 7, 0, 1, 0, 1, 1, 0, 1,
       Pos(1, 1) + kLightGreyBlink + "abc" + kReset, 4},
      {"blink above 8 doubles the sequence", "abc", 14, 0, 1, 0, 1, 1, 0, 1,
       Pos(1, 1) + kYellow + kYellowBlinkHalf + "abc" + kReset, 4},
      {"blink of 8 doubles", "a", 8, 0, 1, 0, 1, 1, 0, 1,
       Pos(1, 1) + Sgr("1;30;40") + Sgr("5;30;40") + "a" + kReset, 2},
      {"background on the pair too", "{a{", 15, 4, 0, 0, 2, 3, 0, 1,
       Pos(2, 3) + Sgr("1;37;41") + kReset + Sgr("1;33;41") + "a" + kReset + Sgr("1;37;41") +
           kReset,
       4},
      {"menu line: yellow, blinking light grey, cyan", "{V{%*} \xaf}*@ VISA@", 15, 0, 0, 0, 5, 1,
       0, 1,
       Pos(5, 1) + kWhite + kReset + kYellow + "V" + kReset + kWhite + kReset + kLightGreyBlink +
           " \xaf" + kReset + kWhite + kReset + kCyan + " VISA" + kReset + kWhite + kReset,
       9},
      {"base blink comes back after a pair", "%}E}x", 14, 0, 1, 0, 1, 1, 0, 1,
       Pos(1, 1) + kYellow + kYellowBlinkHalf + kReset + kWhite + kWhiteBlinkHalf + "E" + kReset +
           kYellow + kYellowBlinkHalf + "x" + kReset,
       3},
      {"dark pair then bright pair of the same code", "*{ab{cd{ef{", 7, 0, 0, 0, 1, 1, 0, 1,
       Pos(1, 1) + kLightGrey + kReset + kBrown + "ab" + kReset + kLightGrey + "cd" + kReset +
           kYellow + "ef" + kReset + kLightGrey + kReset,
       7},
      {"lone code character opens the pair", "x@y*@z@", 15, 0, 0, 0, 1, 1, 0, 1,
       Pos(1, 1) + kWhite + "x" + kReset + kLightCyan + "y*" + kReset + kWhite + "z@" + kReset, 4},
      {"codes 0 shows the text unchanged", "%`X`", 15, 0, 0, 0, 3, 3, 0, 0,
       Pos(3, 3) + kWhite + "%`X`" + kReset, 7},
      {"bell after the closing reset", "hi", 15, 0, 0, 1, 1, 1, 0, 1,
       Pos(1, 1) + kWhite + "hi" + kReset + "\a", 3},
      {"row 24 shown at 23", "a", 15, 0, 0, 0, 24, 1, 0, 1, Pos(23, 1) + kWhite + "a" + kReset, 2},
      {"row 25 shown at 23", "a", 15, 0, 0, 0, 25, 7, 0, 1, Pos(23, 7) + kWhite + "a" + kReset, 8},
      {"column past 80 shown at 80", "a", 15, 0, 0, 0, 1, 99, 0, 1,
       Pos(1, 80) + kWhite + "a" + kReset, 80},
      {"centred five characters start at 37", "Title", 15, 0, 0, 0, 1, 9, 1, 1,
       Pos(1, 37) + kWhite + "Title" + kReset, 42},
      {"centred 78 characters start at 1", long78, 15, 0, 0, 0, 1, 9, 1, 1,
       Pos(1, 1) + kWhite + long78 + kReset, 79},
      {"centred 79 characters start at 1", long79, 15, 0, 0, 0, 1, 9, 1, 1,
       Pos(1, 1) + kWhite + long79 + kReset, 80},
      {"centred 80 characters start at 1", long80, 15, 0, 0, 0, 1, 9, 1, 1,
       Pos(1, 1) + kWhite + long80 + kReset, 80},
      {"81 characters are not centred", long81, 15, 0, 0, 0, 1, 9, 1, 1,
       Pos(1, 9) + kWhite + long81 + kReset, 80},
      {"centring counts the plain form", "{Title{", 15, 0, 0, 0, 1, 9, 1, 1,
       Pos(1, 37) + kWhite + kReset + kYellow + "Title" + kReset + kWhite + kReset, 42},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    t.comm.TakeSent();
    DisplayText(d, c.text, c.fg, c.bg, c.blink, c.bell, c.row, c.col, 0, c.center, 0, c.codes);
    EXPECT_EQ(t.comm.sent, c.sent);
    EXPECT_EQ(d.CurCol, c.cur_col);
  }
}

TEST_F(DisplayTextTest, WithoutColourOrAnsiTheCallerGetsThePlainForm) {
  struct Flags {
    const char* name;
    int16_t ansi, colour;
    std::string sent;
  };
  const Flags cases[] = {
      {"ANSI without colour", -1, 0, Pos(10, 5) + "EXPIRED" + kReset},
      {"no ANSI", 0, -1, "EXPIRED"},
      {"no ANSI, no colour", 0, 0, "EXPIRED"},
      {"ANSI flag 1 is not -1", 1, -1, "EXPIRED"},
  };
  for (const Flags& c : cases) {
    SCOPED_TRACE(c.name);
    d.rec.AnsiOn = c.ansi;
    d.rec.ColorOn = c.colour;
    t.comm.TakeSent();
    DisplayText(d, "%`EXPIRED`", 15, 0, 0, 0, 10, 5, 0, 0, 0, 1);
    EXPECT_EQ(t.comm.sent, c.sent);
    EXPECT_EQ(d.CurCol, 12);
  }
}

TEST_F(DisplayTextTest, PlainFormHoldsOnlyTheVisibleText) {
  d.rec.AnsiOn = 0;
  const std::pair<std::string, std::string> cases[] = {
      {"{V{%*} \xaf}*@ VISA@", "V \xaf VISA"},
      {"Press %{Y{ to abort, or %{N{ to return.", "Press Y to abort, or N to return."},
      {" Press (%}ENTER}) to Continue ", " Press (ENTER) to Continue "},
      {"*{ab{cd{ef{", "abcdef"},
      // The "*" inside the pair goes with the code character after it.
      {"x@y*@z@", "xyz"},
      {"50% off * 2", "50% off * 2"},
      {"lone { stays", "lone { stays"},
  };
  for (const auto& [text, plain] : cases) {
    SCOPED_TRACE(text);
    t.comm.TakeSent();
    DisplayText(d, text, 15, 0, 0, 0, 1, 1, 0, 0, 0, 1);
    EXPECT_EQ(t.comm.sent, plain);
  }
}

TEST_F(DisplayTextTest, CaseModeRewritesTheCallersText) {
  std::string text = "{v{isa %`x`";
  DisplayText(d, text, 15, 0, 0, 0, 1, 1, 0, 0, 1, 1);
  EXPECT_EQ(text, "{V{ISA %`X`");
  text = "MasterCard";
  DisplayText(d, text, 15, 0, 0, 0, 1, 1, 0, 0, -1, 1);
  EXPECT_EQ(text, "mastercard");
  text = "Keep";
  DisplayText(d, text, 15, 0, 0, 0, 1, 1, 0, 0, 2, 1);
  EXPECT_EQ(text, "Keep");
}

TEST_F(DisplayTextTest, UnconvertedCodesShowCodeCharactersForThatCallOnly) {
  DisplayText(d, "{a{", 15, 0, 0, 0, 1, 1, 0, 0, 0, kCodesUnconverted);
  EXPECT_EQ(t.comm.TakeSent(), Pos(1, 1) + kWhite + "{a{" + kReset);
  DisplayText(d, "{a{", 15, 0, 0, 0, 1, 1, 0, 0, 0, 1);
  EXPECT_EQ(t.comm.TakeSent(),
            Pos(1, 1) + kWhite + kReset + kYellow + "a" + kReset + kWhite + kReset);
}

TEST_F(DisplayTextTest, RowAndColumnZeroGoOnWhereTheLastOutputEnded) {
  DisplayText(d, "abc", 15, 0, 0, 0, 4, 10, 0, 0, 0, 1);
  t.comm.TakeSent();
  DisplayText(d, "de", 15, 0, 0, 0, 0, 0, 0, 0, 0, 1);
  EXPECT_EQ(t.comm.sent, Pos(4, 13) + kWhite + "de" + kReset);
  d.CurCol = -3;
  t.comm.TakeSent();
  DisplayText(d, "f", 15, 0, 0, 0, 0, 0, 0, 0, 0, 1);
  EXPECT_EQ(t.comm.sent, Pos(4, 1) + kWhite + "f" + kReset);
}

TEST_F(DisplayTextTest, NewLineArgumentEndsTheLine) {
  DisplayText(d, "abc", 15, 0, 0, 0, 4, 10, 1, 0, 0, 1);
  EXPECT_EQ(t.comm.sent, Pos(4, 10) + kWhite + "abc" + kReset + kCrLf);
  EXPECT_EQ(d.CurRow, 5);
  EXPECT_EQ(d.CurCol, 1);
}

TEST_F(DisplayTextTest, LocalModeSendsNothingButDrawsLocally) {
  d.rec.LocalMode = 1;
  DisplayText(d, "{hi{", 15, 0, 0, 1, 3, 4, 0, 0, 0, 1);
  EXPECT_EQ(t.comm.sent, "");
  EXPECT_EQ(t.screen.RowText(3).substr(3, 2), "hi");
  EXPECT_EQ(t.screen.Beeps(), 0);  // the bell is the caller's only
}

TEST_F(DisplayTextTest, NoLocalDisplayLeavesTheLocalScreen) {
  d.rec.LocalDisplay = 0;
  DisplayText(d, "hi", 15, 0, 0, 0, 3, 4, 0, 0, 0, 1);
  EXPECT_EQ(t.screen.RowText(3), std::string(80, ' '));
  EXPECT_FALSE(t.comm.sent.empty());
}

// The local screen is fed the caller's own bytes; the console model then has
// to show the same cells the caller's terminal shows.
TEST_F(DisplayTextTest, LocalScreenMatchesWhatTheCallerIsSent) {
  DisplayText(d, "%`EXPIRED`", 15, 0, 0, 0, 10, 5, 0, 0, 0, 1);
  DisplayText(d, "{V{%*} \xaf}*@ VISA@", 15, 1, 0, 1, 12, 3, 1, 0, 0, 1);
  DisplayText(d, "Title", 14, 0, 1, 0, 2, 0, 0, 1, 0, 1);

  ConsoleScreen caller;
  caller.Write(t.comm.sent);
  for (int row = 1; row <= 23; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(t.screen.RowText(row), caller.RowText(row));
    EXPECT_EQ(t.screen.RowAttrs(row), caller.RowAttrs(row));
  }
  // Blinking bright green, then the menu line on blue, then the blinking title.
  EXPECT_EQ(t.screen.RowText(10).substr(4, 7), "EXPIRED");
  EXPECT_EQ(t.screen.At(10, 5).attr, 0x8A);
  EXPECT_EQ(t.screen.At(10, 11).attr, 0x8A);
  EXPECT_EQ(t.screen.RowText(12).substr(2, 8), "V \xaf VISA");
  EXPECT_EQ(t.screen.At(12, 3).attr, 0x1E);   // yellow on blue
  EXPECT_EQ(t.screen.At(12, 4).attr, 0x97);   // blinking light grey on blue
  EXPECT_EQ(t.screen.At(12, 7).attr, 0x13);   // cyan on blue
  EXPECT_EQ(t.screen.At(2, 37).attr, 0x8E);   // blinking yellow
  EXPECT_EQ(t.screen.Color(), 0x0F);          // direct writes go on in 15 on 0
}

TEST_F(DisplayTextTest, CallerWithoutAnsiIsPositionedLocallyOnly) {
  d.rec.AnsiOn = 0;
  DisplayText(d, "", 15, 0, 0, 0, 1, 1, 0, 0, 0, 1);
  DisplayText(d, "{plain{", 14, 0, 0, 0, 6, 20, 0, 0, 0, 1);
  EXPECT_EQ(t.comm.sent, "plain");
  EXPECT_EQ(t.screen.RowText(6).substr(19, 5), "plain");
  EXPECT_EQ(t.screen.At(6, 20).attr, 0x0F);
}

TEST(StripModifiersTest, Table) {
  struct Case {
    std::string text;
    int start;
    std::string out;
  };
  const Case cases[] = {
      {"%*@x@", 1, "x@"},
      {"*%@x@", 1, "x@"},
      {"%@x@", 1, "x@"},
      {"*@x@", 1, "x@"},
      {"a*b%c", 1, "a*b%c"},     // a modifier needs a code character after it
      {"x*@*", 1, "x*"},         // ...and a closing one goes the same way
      {"%%@", 1, "%"},
      {"%*@*@x", 1, "x"},        // the three, then the two at the same place
      {"*@a*@", 3, "*@a"},       // before the start nothing changes
      {"*@*@*@", 1, "*@"},       // the length is taken once, and p moves on
      {"", 1, ""},
      {"*", 1, "*"},
      {"%*", 1, "%*"},
      {"*@", 0, ""},             // a start below 1 counts as 1
      {"*@", 9, "*@"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " from " + std::to_string(c.start));
    std::string s = c.text;
    StripModifiers(s, c.start);
    EXPECT_EQ(s, c.out);
  }
}

TEST(AnsiColorTest, PiecesForEveryColour) {
  TestDoor t;
  t.door.rec.ColorOn = -1;
  const char* fg_pieces[] = {"[0;30;", "[0;34;", "[0;32;", "[0;36;", "[0;31;", "[0;35;",
                             "[0;33;", "[0;37;", "[1;30;", "[1;34;", "[1;32;", "[1;36;",
                             "[1;31;", "[1;35;", "[1;33;", "[1;37;"};
  const char* bg_pieces[] = {"40m", "44m", "42m", "46m", "41m", "45m", "43m", "47m"};
  std::string f, b;
  for (int fg = 0; fg < 16; ++fg) {
    AnsiColor(t.door, fg, 0, f, b);
    EXPECT_EQ(f, std::string("\x1b") + fg_pieces[fg]) << fg;
  }
  for (int bg = 0; bg < 8; ++bg) {
    AnsiColor(t.door, 7, bg, f, b);
    EXPECT_EQ(b, bg_pieces[bg]) << bg;
  }
  for (int odd : {-1, 16, 31}) {
    AnsiColor(t.door, odd, odd, f, b);
    EXPECT_EQ(f + b, "\x1b[1;37;40m") << odd;
  }
  AnsiColor(t.door, 7, 8, f, b);
  EXPECT_EQ(b, "40m");

  t.door.rec.ColorOn = 0;
  AnsiColor(t.door, 4, 6, f, b);
  EXPECT_EQ(f + b, "\x1b[1;37;40m");
}

class NewLinesTest : public DisplayTextTest {};

TEST_F(NewLinesTest, BottomRowSendsAnExtraLineEnd) {
  struct Case {
    const char* name;
    int start_row, count;
    std::string input;
    int16_t local_mode;
    std::string sent;
    int row;
  };
  const Case cases[] = {
      {"three from row 22", 22, 3, "", 0, kCrLf + kCrLf + kCrLf + kCrLf + kCrLf, 23},
      {"after a bare Enter no extra", 22, 3, "\r", 0, kCrLf + kCrLf + kCrLf, 23},
      {"an answer with text gets the extra", 23, 1, "\rx", 0, kCrLf + kCrLf, 23},
      {"middle of the screen", 5, 2, "", 0, kCrLf + kCrLf, 7},
      {"local mode: only the extra goes to the kit", 23, 2, "", 1, kCrLf + kCrLf, 23},
      {"count 0 does nothing", 5, 0, "", 0, "", 5},
      {"negative count does nothing", 5, -2, "", 0, "", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t.comm.TakeSent();
    d.CurRow = static_cast<int16_t>(c.start_row);
    d.CurCol = 9;
    d.InputText = c.input;
    d.rec.LocalMode = c.local_mode;
    NewLines(d, c.count);
    EXPECT_EQ(t.comm.sent, c.sent);
    EXPECT_EQ(d.CurRow, c.row);
    EXPECT_EQ(d.CurCol, c.count >= 1 ? 1 : 9);
  }
}

TEST_F(NewLinesTest, LocalScreenGetsLineEnds) {
  t.screen.SetCursor(4, 30);
  d.CurRow = 4;
  NewLines(d, 2);
  EXPECT_EQ(t.screen.CursorRow(), 6);
  EXPECT_EQ(t.screen.CursorCol(), 1);
}

}  // namespace
}  // namespace gatewright
