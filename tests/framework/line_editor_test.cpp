// The line editor alone: keys in, the answer and what the screen must show out.
#include "framework/line_editor.h"

#include <gtest/gtest.h>

#include <string>

namespace gatewright {
namespace {

// One letter per key: Taken, Bell, Dropped, Rub-out, Enter, ended Full,
// backed Out, Skipped, Nothing.
char Letter(LineEvent e) {
  switch (e) {
    case LineEvent::kTaken: return 'T';
    case LineEvent::kBell: return 'B';
    case LineEvent::kDropped: return 'D';
    case LineEvent::kRubOut: return 'R';
    case LineEvent::kEnter: return 'E';
    case LineEvent::kEndedFull: return 'F';
    case LineEvent::kBackedOut: return 'O';
    case LineEvent::kSkipped: return 'S';
    case LineEvent::kNothing: return 'N';
  }
  // The switch has no default, so a compiler can warn of an event left out; a value that matches
  // no case shows up as "?" in the compared string.
  return '?';
}

std::string Feed(LineEditor& ed, const std::string& keys) {
  std::string events;
  for (char c : keys) events.push_back(Letter(ed.Key(c)));
  return events;
}

TEST(LineEditorTest, KeysMakeTheAnswer) {
  struct Case {
    const char* name;
    LineRules rules;
    std::string initial;
    std::string keys;
    std::string events;
    std::string text;
  };
  // For "abc\bxyz" with room for two: "a" and "b" are taken, "c" rings, the backspace removes "b"
  // and arms the bell again, "x" is taken, "y" rings and "z" is dropped. In the last case the full
  // starting text refuses "5"; after the backspace the "2" fills the field and ends it.
  const Case cases[] = {
      {"a line and its Enter", {.maxLen = 10}, "", "ab\b c\r", "TTRTTE", "a c"},
      {"a free-text field rings once past its end, then drops until Enter",
       {.maxLen = 3},
       "",
       "abcdefg\r",
       "TTTBDDDE",
       "abc"},
      {"a backspace lets the bell ring again", {.maxLen = 2}, "", "abc\bxyz", "TTBRTBD", "ax"},
      {"a field of fixed length ends when full", {.maxLen = 2, .endsWhenFull = true}, "", "12",
       "TF", "12"},
      {"separators are passed over", {.maxLen = 2, .endsWhenFull = true, .skipped = "/ "}, "",
       " 1/2", "STSF", "12"},
      {"control bytes are nothing", {.maxLen = 5}, "", "\x01\n\x1b" "a", "NNNT", "a"},
      {"a backspace on the empty line may back out", {.maxLen = 4, .backOut = true}, "41", "\b\b\b",
       "RRO", ""},
      {"without backing out it does nothing", {.maxLen = 4}, "", "\b", "N", ""},
      {"a starting text full refuses more", {.maxLen = 4, .endsWhenFull = true}, "4111", "5\b2",
       "BRF", "4112"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The column given is the one after the starting text: with "41" it is 3.
    LineEditor ed(c.rules, c.initial, 1, int16_t(1 + c.initial.size()));
    EXPECT_EQ(Feed(ed, c.keys), c.events);
    EXPECT_EQ(ed.Text(), c.text);
  }
}

TEST(LineEditorTest, TheColumnFollowsTheEchoAndTheLineWrapsAtItsLastBlank) {
  LineEditor ed({}, "", 1, 1);
  const std::string word(70, 'x');
  Feed(ed, word + " hello");
  // 70 + 6 characters from column 1 leave the cursor at 77.
  EXPECT_EQ(ed.Column(), 77);
  EXPECT_EQ(Feed(ed, "abc"), "TTT");  // the third brings the echo to column 80
  EXPECT_TRUE(ed.JustWrapped());
  EXPECT_EQ(ed.Line(), "helloabc");
  EXPECT_EQ(ed.Column(), 9);
  EXPECT_EQ(ed.WrappedLines(), 1u);
  // The eighth rub-out empties the wrapped line, which brings the line above back with its blank:
  // 71 characters, column 72.
  EXPECT_EQ(Feed(ed, std::string(8, '\b')), "RRRRRRRR");
  EXPECT_TRUE(ed.JustUnwrapped());
  EXPECT_EQ(ed.Line(), word + " ");
  EXPECT_EQ(ed.Column(), 72);
  EXPECT_EQ(ed.Text(), word + " ");
}

TEST(LineEditorTest, AChatLineWithNoBlankIsFullAtTheLastColumn) {
  LineEditor ed({}, "", 1, 75);
  // Five characters go from column 75 to 80; the sixth rings and the rest are dropped. The
  // backspace frees column 79 for "y", and "z" rings again.
  EXPECT_EQ(Feed(ed, std::string(8, 'x')), "TTTTTBDD");
  EXPECT_EQ(ed.Column(), 80);
  EXPECT_EQ(Feed(ed, "\byz"), "RTB");
  EXPECT_EQ(ed.Text(), "xxxxy");
}

TEST(LineEditorTest, WithoutEchoTheColumnStays) {
  LineEditor ed({.maxLen = 1, .endsWhenFull = true, .echo = false}, "", 1, 10);
  EXPECT_EQ(Feed(ed, "q"), "F");
  EXPECT_EQ(ed.Column(), 10);
}

}  // namespace
}  // namespace gatewright
