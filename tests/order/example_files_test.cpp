// The example files of examples/ as the door sees them: the three screens drawn
// through the console model with every label where the order's values and
// questions expect free room, and a whole local order placed with them.

#include "display/DISPLAY.h"
#include "order/dialogue.h"
#include "order/dialogue_area.h"
#include "order/screens.h"
#include "order_fixture.h"
#include "text/dos_error.h"
#include "text/text_lines.h"

namespace tallimar {
using namespace gatewright;
namespace {

std::string ExampleFile(const std::string& name) {
  return SourceTreeFile("examples/" + name);
}

class ExampleFilesTest : public OrderTest {
 protected:
  void SetUp() override {
    for (const char* name : {"tallimar.cfg", "tallimar.scr", "subscrib.lst", "DOOR.SYS"}) {
      t.files.Put(name, ExampleFile(name));
      ASSERT_FALSE(t.files.Data(name).empty()) << name;
    }
    ReadScreens(od);
  }
  std::string Blank(int n) { return std::string(n, ' '); }
};

TEST_F(ExampleFilesTest, FilesHaveCrLfLineEnds) {
  for (const char* name : {"tallimar.cfg", "tallimar.scr", "subscrib.lst", "DOOR.SYS"}) {
    SCOPED_TRACE(name);
    std::string data = t.files.Data(name);
    size_t lf = 0, crlf = 0;
    for (size_t i = 0; i < data.size(); ++i) {
      if (data[i] == '\n') {
        ++lf;
        crlf += i > 0 && data[i - 1] == '\r';
      }
    }
    EXPECT_EQ(lf, crlf);
    EXPECT_TRUE(data.ends_with("\r\n"));
  }
  EXPECT_EQ(SplitTextLines(t.files.Data("tallimar.scr")).size(), 66u);
  EXPECT_EQ(SplitTextLines(t.files.Data("tallimar.cfg")).size(), 27u);
  EXPECT_EQ(SplitTextLines(t.files.Data("DOOR.SYS")).size(), 52u);
  EXPECT_EQ(SplitTextLines(t.files.Data("DOOR.SYS")).front(), "COM1:");
}

// A line of 80 visible columns would wrap onto the next row of the screen.
TEST_F(ExampleFilesTest, NoScreenLineWraps) {
  for (const auto* screen : {&od.os.IntroScreen, &od.os.ItemScreen, &od.os.FormScreen}) {
    for (const std::string& line : *screen) {
      SCOPED_TRACE(line);
      ClearScreen(d);
      DisplayText(d, line, 13, 0, 0, 0, 1, 0, 0, 1, 0, 1);
      EXPECT_EQ(d.screen.CursorRow(), 1);
      EXPECT_EQ(Cells(2, 1), Blank(80));
    }
  }
}

TEST_F(ExampleFilesTest, WelcomeScreenLeavesTheMenuAndQuestionFree) {
  ShowScreen(d, od.os.IntroScreen);
  for (int row = 15; row <= 20; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(Cells(row, 51), Blank(30));
  }
  EXPECT_EQ(Cells(19, 4, 47), Blank(47));  // the questions and the quit message
  EXPECT_NE(Cells(15, 1, 50).find("Cards accepted here:"), std::string::npos);
}

TEST_F(ExampleFilesTest, ItemScreenLeavesTheListAndAnswerFree) {
  ShowScreen(d, od.os.ItemScreen);
  for (int row = 8; row <= 17; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(Cells(row, 1), Blank(80));
  }
  std::string label = "Enter the number of your choice:";
  EXPECT_EQ(Cells(19, 70 - label.size(), label.size() + 1), label + " ");
  EXPECT_EQ(Cells(19, 71), Blank(10));
  // Column heads above the list's columns.
  EXPECT_EQ(Cells(6, 11, 4), "Item");
  EXPECT_EQ(Cells(6, 71, 5), "Price");
}

TEST_F(ExampleFilesTest, FormLabelsStandBesideTheValuesPlaces) {
  ShowScreen(d, od.os.FormScreen);
  struct Label {
    int row;
    int lastCol;  // the label's last column; the value's place follows a blank
    const char* text;
    int freeFrom;
    int freeLen;
  };
  const Label labels[] = {
      {6, 43, "[3] Name on the card:", 45, 36}, {7, 59, "Phone:", 61, 20},
      {9, 48, "[4] Street:", 50, 31},           {10, 13, "[1] Card:", 15, 11},
      {10, 48, "City, State, Zip:", 50, 31},    {11, 48, "Country:", 50, 31},
      {14, 47, "[5] Item and price:", 49, 32},
  };
  for (const Label& l : labels) {
    SCOPED_TRACE(l.text);
    const int len = static_cast<int>(std::string(l.text).size());
    EXPECT_EQ(Cells(l.row, l.lastCol - len + 1, len + 1), std::string(l.text) + " ");
    EXPECT_EQ(Cells(l.row, l.freeFrom, l.freeLen), Blank(l.freeLen));
  }
  EXPECT_EQ(Cells(12, 5, 15), "[2] Card number");
  EXPECT_EQ(Cells(12, 26, 7), "Expires");
  EXPECT_EQ(Cells(13, 1), Blank(80));  // number and expiry
  for (int row = 18; row <= 20; ++row) EXPECT_EQ(Cells(row, 1), Blank(80));
  // Block numbers stand out in yellow.
  EXPECT_EQ(d.screen.At(6, 24).attr & 0x0F, 14);
}

// The sysop tries the door: "LOCAL", the keys at the local keyboard, and the
// door's settings read from the named configuration file itself.
TEST_F(ExampleFilesTest, LocalOrderWithTheExampleFiles) {
  OrderRig rig;
  for (const char* name : {"tallimar.cfg", "tallimar.scr", "subscrib.lst"}) {
    rig.t.files.Put(name, ExampleFile(name));
  }
  rig.t.comm.ComClose();
  rig.d.rec = CallerRecord{};
  rig.d.args = {"tallimar.cfg", "LOCAL"};
  auto press = [&](const std::string& keys) {
    for (char c : keys) rig.t.keyboard.Press(std::string(1, c));
  };
  for (const char* k :
       {"Y",    "V",    "16",          "3\r",           "4111", "1111",    "2222",         "3333",
        "4111", "1111", "2222",        "3333",          "12",   "28",      "ada public\r", "555",
        "123",  "0100", "1 main st\r", "springfield\r", "il\r", "62701\r", "usa\r",        "y",
        "y",    "p"}) {
    press(k);
  }
  std::optional<int> code = rig.t.Run([&] { RunOrderDialogue(rig.d, nullptr); });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(rig.d.DoorName, "Orvane CC Module");
  EXPECT_EQ(rig.d.DoorVersion, "4.0a");
  EXPECT_EQ(rig.t.files.Data("BBSTALLY.TLY"),
            "\"CORVANTH\",\"4500\",\"4111111122223333\",\"(555)123-0100\",\"1228\","
            "\"ADA PUBLIC\",\"1 MAIN ST\",\"SPRINGFIELD\",\"IL\",\"62701\",\"USA\","
            "\"12-22-2026\"\r\n");
  EXPECT_EQ(SplitTextLines(rig.t.files.Data("lastcall.tly")).size(), 19u);
}

TEST_F(ExampleFilesTest, ShortOrMissingScreensEndBeforeTheFirstScreen) {
  std::vector<std::string> lines = SplitTextLines(ExampleFile("tallimar.scr"));
  lines.pop_back();
  struct Case {
    const char* name;
    bool present;
    int error;
  };
  for (const Case& c : {Case{"65 lines", true, 62}, Case{"missing", false, 53}}) {
    SCOPED_TRACE(c.name);
    OrderRig rig;
    rig.t.files.Put("tallimar.cfg", ExampleFile("tallimar.cfg"));
    if (c.present) rig.t.files.Put("tallimar.scr", JoinCrLf(lines));
    rig.t.comm.ComClose();
    rig.d.rec = CallerRecord{};
    rig.d.args = {"tallimar.cfg", "LOCAL"};
    int error = 0;
    try {
      RunOrderDialogue(rig.d, nullptr);
    } catch (const DosError& e) {
      error = e.number;
    }
    EXPECT_EQ(error, c.error);
    for (int row = 1; row <= 23; ++row) {
      EXPECT_EQ(rig.d.screen.RowText(row).find("T A L L I M A R"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace tallimar
