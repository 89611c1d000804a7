// Colour-code pairs in long and crowded texts: each code character's
// occurrences pair up in turn, pairs of different characters may overlap, and
// a screen line of 100,000 code characters converts whole (it used to be
// rewritten once per pair).
#include <gtest/gtest.h>

#include <string>

#include "display/DISPLAY.h"
#include "display/escapes.h"
#include "fakes/test_door.h"

namespace gatewright {
namespace {

using namespace esc;

const std::string kLightMagenta = Sgr("1;35;40");
const std::string kLightRed = Sgr("1;31;40");

struct PairCase {
  const char* name;
  std::string text;
  std::string sent;  // after the position and the base colour
  int cur_col;
};

TEST(DisplayTextPairsTest, OccurrencesPairUpInTurn) {
  const std::string pair = kReset + kLightCyan;  // "@"
  const std::string back = kReset + kWhite;
  const PairCase cases[] = {
      {"four of one character are two pairs", "@a@b@c@", pair + "a" + back + "b" + pair + "c" + back,
       4},
      {"a last odd one stays", "@a@b@", pair + "a" + back + "b@", 4},
      {"overlapping pairs of two characters", "@a|b@c|",
       pair + "a" + kReset + kLightMagenta + "b" + back + "c" + back, 4},
      {"a pair inside a pair", "^a@b@c^", kReset + kLightRed + "a" + pair + "b" + back + "c" + back,
       4},
  };
  for (const PairCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestDoor t;
    t.MakeRemote();
    DisplayText(t.door, c.text, 15, 0, 0, 0, 1, 1, 0, 0, 0, 1);
    EXPECT_EQ(t.comm.sent, Pos(1, 1) + kWhite + c.sent + kReset);
    EXPECT_EQ(t.door.CurCol, c.cur_col);
  }
}

TEST(DisplayTextPairsTest, AHundredThousandCodeCharactersConvertWhole) {
  TestDoor t;
  t.MakeRemote();
  const std::string text(100000, '@');  // 50,000 empty pairs
  DisplayText(t.door, text, 15, 0, 0, 0, 1, 1, 0, 0, 0, 1);
  std::string expected = Pos(1, 1) + kWhite;
  for (int i = 0; i < 50000; ++i) expected += kReset + kLightCyan + kReset + kWhite;
  EXPECT_EQ(t.comm.sent, expected + kReset);
  EXPECT_EQ(t.door.CurCol, 1);  // nothing visible
}

}  // namespace
}  // namespace gatewright
