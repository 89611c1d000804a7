// The sysop's function keys: what each does to the caller record and to the
// status line on rows 24 and 25 of the local screen.
#include <functional>
#include <string>

#include "framework/framework_fixture.h"
#include "display/DISPLAY.h"
#include "framework/sysop_keys.h"

namespace gatewright {
namespace {

class SysopKeysTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    Remote();
    d.rec.SecurityLevel = 20;
  }
  /// Presses the keys, then the caller ends the line.
  void PressThenEnter(std::initializer_list<int> scans) {
    for (int scan : scans) t.keyboard.PressExtended(scan);
    t.comm.Idle(10);
    t.comm.Type("\r");
    EXPECT_EQ(Ask(0, 0), std::nullopt);
  }
  std::string Cells(int row, int col, int len) { return t.screen.RowText(row).substr(col - 1, len); }
};

TEST_F(SysopKeysTest, TimeAndLevelKeysChangeTheRecordAndTheStatusLine) {
  struct Case {
    const char* name;
    std::initializer_list<int> scans;
    int adjust;
    int level;
    std::string timeLeftCells;  // row 25, columns 71-73
    std::string levelCells;     // row 25 from column 15
  };
  const Case cases[] = {
      {"Up twice gives ten minutes", {0x48, 0x48}, -10, 20, " 70", "Sec(0)=20 "},
      {"Down takes five", {0x50}, 5, 20, " 55", "Sec(0)=20 "},
      {"Right raises the level", {0x4D, 0x4D}, 0, 22, " 60", "Sec(0)=22 "},
      {"Left lowers it below zero", {0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B,
                                     0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B,
                                     0x4B},
       0, -1, " 60", "Sec(0)=-1 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    d.rec.TimeAdjustMinutes = 0;
    d.rec.SecurityLevel = 20;
    PressThenEnter(c.scans);
    EXPECT_EQ(d.rec.TimeAdjustMinutes, c.adjust);
    EXPECT_EQ(d.rec.SecurityLevel, c.level);
    EXPECT_EQ(Cells(25, 71, 3), c.timeLeftCells);
    EXPECT_EQ(Cells(25, 15, 10), c.levelCells);
  }
}

TEST_F(SysopKeysTest, TogglesShowInTheKeyLegend) {
  struct Case {
    const char* name;
    int scan;
    int16_t CallerRecord::*flag;
    int legendCol;
  };
  const Case cases[] = {
      {"F3 printer", 0x3D, &CallerRecord::PrinterOn, 12},
      {"F4 page bell", 0x3E, &CallerRecord::PageBellOn, 24},
      {"F7 caller alarm", 0x41, &CallerRecord::CallerAlarmOn, 47},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    d.rec.*c.flag = 0;
    PressThenEnter({c.scan});
    EXPECT_EQ(d.rec.*c.flag, -1);
    EXPECT_EQ(d.HelpShown, 1);
    EXPECT_EQ(Cells(25, c.legendCol, 1), "Y");
    PressThenEnter({c.scan});
    EXPECT_EQ(d.rec.*c.flag, 0);
    EXPECT_EQ(Cells(25, c.legendCol, 1), "N");
    d.rec.*c.flag = 1;  // any value but -1 toggles to -1
    PressThenEnter({c.scan});
    EXPECT_EQ(d.rec.*c.flag, -1);
  }
}

TEST_F(SysopKeysTest, HomeSwitchesBetweenLegendAndStatusLine) {
  t.clock.SetTime(12, 0, 5);  // away from the half-minute refresh
  PressThenEnter({0x47});
  EXPECT_EQ(d.HelpShown, 1);
  EXPECT_NE(t.screen.RowText(25).find("F10=Chat"), std::string::npos);
  PressThenEnter({0x47});
  EXPECT_EQ(d.HelpShown, 0);
  EXPECT_NE(t.screen.RowText(25).find("HOME=Help"), std::string::npos);
}

TEST_F(SysopKeysTest, NextFlagsOnlyForPcboardKinds) {
  d.rec.DropFileKind = DropKind::kDoorSys;
  PressThenEnter({0x31});
  EXPECT_EQ(d.rec.SysopNextFlag, "") << "DOOR.SYS: Alt-N does nothing";

  d.rec.DropFileKind = DropKind::kPcboardSys;
  PressThenEnter({0x31});
  EXPECT_EQ(d.rec.SysopNextFlag, "N");
  EXPECT_EQ(Cells(24, 74, 1), "N");
  PressThenEnter({0x31});
  EXPECT_EQ(d.rec.SysopNextFlag, " ");
  PressThenEnter({0x31, 0x2D});
  EXPECT_EQ(d.rec.SysopNextFlag, "X") << "Alt-X after Alt-N";
  d.rec.DropFileKind = DropKind::kUsersSys;
  PressThenEnter({0x2D});
  EXPECT_EQ(d.rec.SysopNextFlag, " ");
}

TEST_F(SysopKeysTest, F9BlanksTheLocalScreenAndBringsItBack) {
  d.CurRow = 4;
  DisplayText(d, std::string("visible"), 7, 0, 0, 0, 4, 1, 0, 0, 0, 0);
  PressThenEnter({0x43});
  EXPECT_EQ(d.rec.LocalDisplay, 0);
  EXPECT_EQ(t.screen.RowText(4), std::string(80, ' '));
  EXPECT_EQ(t.screen.RowText(25), std::string(80, ' '));
  EXPECT_FALSE(t.screen.CursorVisible());

  t.comm.Type("hidden\r");
  Ask(0, 0);
  EXPECT_EQ(t.screen.RowText(1), std::string(80, ' ')) << "nothing of the call is shown";

  PressThenEnter({0x43});
  EXPECT_EQ(d.rec.LocalDisplay, -1);
  EXPECT_NE(t.screen.RowText(25).find("HOME=Help"), std::string::npos);
  EXPECT_EQ(t.screen.WindowBottom(), 23);
  EXPECT_TRUE(t.screen.CursorVisible());
}

TEST_F(SysopKeysTest, F8SendsTheCallerBackWithTheFarewell) {
  t.keyboard.PressExtended(0x42);
  EXPECT_EQ(Ask(0, 0), 0);
  EXPECT_NE(t.comm.sent.find("Thank you for using"), std::string::npos);
}

TEST_F(SysopKeysTest, OtherLocalKeysAreIgnored) {
  PressThenEnter({0x3B, 0x3C, 0x49, 0x51});  // F1, F2, PgUp, PgDn
  EXPECT_EQ(d.rec.TimeAdjustMinutes, 0);
  EXPECT_EQ(d.rec.SecurityLevel, 20);
  EXPECT_EQ(d.InputText, "");
}

}  // namespace
}  // namespace gatewright
