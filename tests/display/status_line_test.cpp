// The time refresh, the sysop status line and the key legend, checked as cells.
#include <gtest/gtest.h>

#include <map>

#include "display/DISPLAY.h"
#include "fakes/test_door.h"

namespace gatewright {
namespace {

TEST(RefreshTimesTest, Table) {
  struct Case {
    const char* name;
    int h, m, s;          // wall clock at start-up
    int logon;            // LogonMinute
    int entry, adjust;    // TimeLeftAtEntry, TimeAdjustMinutes
    int64_t advance_ms;   // time in the door
    int64_t jump_ms;      // then the wall clock alone moves by this
    int used, left;
  };
  const Case cases[] = {
      {"across midnight", 23, 58, 0, 23 * 60 + 50, 60, 0, 5 * 60000, 0, 13, 55},
      {"started 23:50, refreshed 00:10", 23, 50, 0, 23 * 60 + 40, 60, 0, 20 * 60000, 0, 30, 40},
      {"logged on 23:55, refreshed 00:05", 23, 56, 0, 23 * 60 + 55, 60, 0, 9 * 60000, 0, 10, 51},
      {"time runs out: 0, not negative", 12, 0, 0, 700, 10, 0, 12 * 60000, 0, 32, 0},
      {"exactly used up", 12, 0, 0, 700, 10, 0, 10 * 60000, 0, 30, 0},
      {"one minute left", 12, 0, 0, 700, 10, 0, 9 * 60000, 0, 29, 1},
      {"sysop added ten minutes", 12, 0, 0, 700, 30, -10, 5 * 60000, 0, 25, 35},
      {"sysop took five", 12, 0, 0, 700, 30, 5, 5 * 60000, 0, 25, 20},
      {"a minute boundary crossed after 30 s", 12, 0, 30, 700, 30, 0, 30000, 0, 21, 29},
      {"no boundary crossed after 29 s", 12, 0, 30, 700, 30, 0, 29000, 0, 20, 30},
      // The wall clock set back an hour: the time left goes on counting down
      // from the door's start; minutes used follow the clock text.
      {"clock set back an hour", 2, 30, 0, 120, 60, 0, 10 * 60000, -3600000, 1420, 50},
      {"clock set forward an hour", 2, 30, 0, 120, 60, 0, 10 * 60000, 3600000, 100, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestDoor t;
    Door& d = t.door;
    t.clock.SetTime(c.h, c.m, c.s);
    d.StartMono = t.clock.MonotonicMs();
    d.StartSecondOfMinute = c.s;
    d.rec.DoorStartMinute = static_cast<int16_t>(c.h * 60 + c.m);
    d.rec.LogonMinute = static_cast<int16_t>(c.logon);
    d.rec.TimeLeftAtEntry = static_cast<int16_t>(c.entry);
    d.rec.TimeAdjustMinutes = static_cast<int16_t>(c.adjust);
    t.clock.Advance(c.advance_ms);
    t.clock.JumpWall(c.jump_ms);
    RefreshTimes(d);
    EXPECT_EQ(d.rec.MinutesUsed, c.used);
    EXPECT_EQ(d.rec.TimeLeft, c.left);
  }
}

class StatusLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t.MakeRemote();
    CallerRecord& r = d.rec;
    r.NodeNumber = 3;
    r.BaudRate = "38400";
    r.ErrorCorrected = -1;
    r.UserName = "John Smith";
    r.LogonTimeText = "11:50";
    r.LogonMinute = 11 * 60 + 50;
    r.LastCallDate = "12-20-26";
    r.SecurityLevel = 110;
    r.TimesOn = 7;
    r.Uploads = 2;
    r.Downloads = 15;
    r.TimeLeftAtEntry = 60;
    r.DropFileKind = DropKind::kDoorSys;
    r.SysopNextFlag = "X";
    d.DoorName = "Orvane CC Module";
    d.DoorVersion = "4.0a";
    d.StartMono = t.clock.MonotonicMs();
    d.CurRow = 7;
    d.CurCol = 9;
  }
  // An 80-column row with texts laid at their columns.
  static std::string Row(const std::map<int, std::string>& at) {
    std::string row(80, ' ');
    for (const auto& [col, text] : at) row.replace(col - 1, text.size(), text);
    return row.substr(0, 80);
  }
  std::string Text(int row) { return t.screen.RowText(row); }
  TestDoor t;
  Door& d = t.door;
};

TEST_F(StatusLineTest, DrawsBothRows) {
  StatusLine(d);
  EXPECT_EQ(Text(24), Row({{1, "3 (38400E) John Smith"}, {29, "Orvane CC Module 4.0a"},
                           {71, " 10"}, {75, "11:50"}}));
  EXPECT_EQ(Text(25), Row({{1, "G"}, {3, "(12-20-26)  "}, {15, "Sec(0)=110"},
                           {27, "Times On= 7   Up:Dn=2:15"}, {60, "HOME=Help"}, {71, " 60"},
                           {75, "12:00"}}));
  std::string attrs = "4E4E";
  for (int col = 3; col <= 80; ++col) attrs += "70";
  EXPECT_EQ(t.screen.RowAttrs(24), attrs);
  EXPECT_EQ(t.screen.At(25, 1).attr, 0x70);
  // Drawn with the window widened and the cursor hidden; both put back.
  EXPECT_EQ(t.screen.WindowTop(), 1);
  EXPECT_EQ(t.screen.WindowBottom(), 23);
  EXPECT_EQ(t.screen.CursorRow(), 7);
  EXPECT_EQ(t.screen.CursorCol(), 9);
  EXPECT_TRUE(t.screen.CursorVisible());
  EXPECT_EQ(t.screen.Color(), 0x0F);
  EXPECT_EQ(t.comm.sent, "");  // never sent to the caller
}

TEST_F(StatusLineTest, Row24Fields) {
  struct Case {
    const char* name;
    int node;
    int16_t local_mode, corrected;
    std::string user;
    std::string row;
  };
  const std::string name17(17, 'n'), name18(18, 'n'), name40(40, 'n');
  const std::string door = "Orvane CC Module 4.0a";
  const Case cases[] = {
      {"one-digit node", 3, 0, -1, "Al", Row({{1, "3 (38400E) Al"}, {29, door}})},
      {"two-digit node", 12, 0, -1, "Al", Row({{1, "12(38400E) Al"}, {29, door}})},
      {"three-digit node", 123, 0, -1, "Al", Row({{1, "123(38400E) Al"}, {29, door}})},
      {"E for any nonzero", 3, 0, 1, "Al", Row({{1, "3 (38400E) Al"}, {29, door}})},
      {"no E without error correction", 3, 0, 0, "Al", Row({{1, "3 (38400) Al"}, {29, door}})},
      {"no E in local mode", 3, 1, -1, "Al", Row({{1, "3 (38400) Al"}, {29, door}})},
      {"name reaching the centred column", 3, 0, -1, name17,
       Row({{1, "3 (38400E) " + name17}, {29, door}})},
      {"name past it pushes the door name", 3, 0, -1, name18,
       Row({{1, "3 (38400E) " + name18}, {32, door}})},
      {"long name", 3, 0, -1, name40, Row({{1, "3 (38400E) " + name40}, {54, door}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    d.rec.NodeNumber = static_cast<int16_t>(c.node);
    d.rec.LocalMode = c.local_mode;
    d.rec.ErrorCorrected = c.corrected;
    d.rec.UserName = c.user;
    StatusLine(d);
    EXPECT_EQ(Text(24).substr(0, 70), c.row.substr(0, 70));
    for (int col = 1; col <= 2; ++col) EXPECT_EQ(t.screen.At(24, col).attr, 0x4E) << col;
    EXPECT_EQ(t.screen.At(24, 3).attr, c.node >= 100 ? 0x4E : 0x70);
  }
}

TEST_F(StatusLineTest, MinutesTakeColumn70Or71) {
  struct Case {
    int h, m;   // clock; LogonMinute 0, so the minutes used are h*60+m
    int entry;  // TimeLeftAtEntry: the time left, nothing used in the door
    std::string used, left;
    int used_col, left_col;
  };
  const Case cases[] = {
      {16, 39, 999, "999", "999", 71, 71},
      {16, 40, 1000, "1000", "1000", 70, 70},
      {0, 5, 5, "  5", "  5", 71, 71},
      // Wider than its field: whole hours, clear of "HOME=Help" (which ends at 68).
      {0, 0, 12345, "  0", "205h", 71, 70},
      {0, 0, 32767, "  0", "546h", 71, 70},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.used + "/" + c.left);
    t.clock.SetTime(c.h, c.m, 0);
    d.rec.LogonMinute = 0;
    d.rec.TimeLeftAtEntry = static_cast<int16_t>(c.entry);
    StatusLine(d);
    EXPECT_EQ(Text(24).substr(c.used_col - 1, c.used.size()), c.used);
    EXPECT_EQ(Text(25).substr(c.left_col - 1, c.left.size()), c.left);
    EXPECT_EQ(Text(24)[73], ' ');
    EXPECT_EQ(Text(25).substr(59, 10), "HOME=Help ");
  }
}

TEST(MinutesFieldTextTest, NeverWiderThanFourColumns) {
  const std::pair<int, const char*> cases[] = {
      {0, "  0"},      {999, "999"},     {1000, "1000"},   {9999, "9999"}, {10000, "166h"},
      {15180, "253h"}, {32767, "546h"},  {-5, " -5"},      {-99, "-99"},   {-100, "-100"},
      {-999, "-999"},  {-1000, "-999"},  {-32768, "-999"},
  };
  for (auto [minutes, text] : cases) EXPECT_EQ(MinutesFieldText(minutes), text) << minutes;
}

TEST_F(StatusLineTest, TimesOnFormats) {
  const std::pair<int, std::string> cases[] = {
      {0, " 0 "},      {7, " 7 "},      {10, "10"},       {99, "99"},     {100, "100"},
      {999, "999"},    {1000, "1,000"}, {9999, "9,999"}, {10000, "10,000"}, {32767, "32,767"},
  };
  for (const auto& [n, shown] : cases) {
    SCOPED_TRACE(n);
    d.rec.TimesOn = static_cast<int16_t>(n);
    StatusLine(d);
    EXPECT_EQ(Text(25).substr(26, 9 + shown.size() + 8), "Times On=" + shown + "  Up:Dn=");
  }
}

TEST_F(StatusLineTest, Row25Fields) {
  d.rec.AnsiOn = 0;
  d.rec.SecurityLevel = 65536;
  d.rec.Uploads = 123456;
  d.rec.Downloads = 0;
  StatusLine(d);
  EXPECT_EQ(Text(25).substr(0, 2), "A ");
  EXPECT_EQ(Text(25).substr(14, 12), "Sec(0)=65536");
  EXPECT_EQ(Text(25).substr(26, 30), "Times On= 7   Up:Dn=123456:0  ");
}

TEST_F(StatusLineTest, SysopNextFlagOnlyForPcboardKinds) {
  for (int kind : {1, 2, 3, 0}) {
    SCOPED_TRACE(kind);
    d.rec.DropFileKind = static_cast<DropKind>(kind);
    StatusLine(d);
    const bool shown = kind == 1 || kind == 2;
    EXPECT_EQ(t.screen.At(24, 74).ch, shown ? 'X' : ' ');
    EXPECT_EQ(t.screen.At(24, 74).attr, shown ? 0xF0 : 0x70);
    EXPECT_EQ(Text(24).substr(74, 5), "11:50");
  }
}

TEST_F(StatusLineTest, WithoutLocalDisplayOnlyTheCountersChange) {
  d.rec.LocalDisplay = 0;
  d.HelpShown = 1;
  t.clock.Advance(3 * 60000);
  StatusLine(d);
  EXPECT_EQ(Text(24), std::string(80, ' '));
  EXPECT_EQ(d.rec.TimeLeft, 57);
  EXPECT_EQ(d.rec.MinutesUsed, 13);
  EXPECT_EQ(d.HelpShown, 1);
}

std::string Legend(int kind) {
  return kind == 1 || kind == 2
             ? "ALT-N = NEXT   ALT-X = DOS    \x18 = Time+   \x19 = Time-   \x1a = Level+   "
               "\x1b = Level-"
             : " \x18 = Add Time     \x19 = Subtract Time     \x1a = Add Level     "
               "\x1b = Subtract Level ";
}

TEST_F(StatusLineTest, HelpShowsTheLegendForTheDropFileKind) {
  const std::string keys =
      "  F3=Print[ ]  F4=Page[ ]  F5=Shell  F7=Alarm[ ]  F8=Dump  F9=Display  F10=Chat";
  for (int kind : {1, 2, 3, 6}) {
    for (int node : {3, 12}) {
      SCOPED_TRACE(std::to_string(kind) + "/" + std::to_string(node));
      d.HelpShown = 0;
      d.rec.DropFileKind = static_cast<DropKind>(kind);
      d.rec.NodeNumber = static_cast<int16_t>(node);
      d.rec.PrinterOn = -1;
      d.rec.PageBellOn = 0;
      d.rec.CallerAlarmOn = -1;
      StatusHelp(d);
      EXPECT_EQ(d.HelpShown, 1);
      const std::string node_text = node < 10 ? std::to_string(node) + " " : std::to_string(node);
      EXPECT_EQ(Text(24), node_text + Legend(kind) + " ");  // columns 1..79
      EXPECT_EQ(Text(25), Row({{1, keys}, {12, "Y"}, {24, "N"}, {47, "Y"}}));
      EXPECT_EQ(t.screen.At(24, 1).attr, 0x4E);
      EXPECT_EQ(t.screen.At(24, 3).attr, 0x70);
      EXPECT_EQ(t.screen.WindowBottom(), 23);
      EXPECT_EQ(t.screen.CursorRow(), 7);
      EXPECT_TRUE(t.screen.CursorVisible());
    }
  }
}

TEST_F(StatusLineTest, HomeTwiceGivesTheStatusLineBack) {
  StatusLine(d);
  const std::string row24 = Text(24), row25 = Text(25);
  StatusHelp(d);
  EXPECT_NE(Text(24), row24);
  StatusHelp(d);
  EXPECT_EQ(d.HelpShown, 0);
  EXPECT_EQ(Text(24), row24);
  EXPECT_EQ(Text(25), row25);
}

TEST_F(StatusLineTest, HelpWithoutLocalDisplayOnlyFlips) {
  d.rec.LocalDisplay = 0;
  StatusHelp(d);
  EXPECT_EQ(d.HelpShown, 1);
  StatusHelp(d);
  EXPECT_EQ(d.HelpShown, 0);
  EXPECT_EQ(Text(24), std::string(80, ' '));
}

}  // namespace
}  // namespace gatewright
