// The fatal-error path: the local report, the "GATEWR.ERR" line, the end.
#include <gtest/gtest.h>

#include <functional>
#include <regex>

#include "display/DISPLAY.h"
#include "door_end.h"
#include "fakes/test_door.h"
#include "text/dos_error.h"
#include "text/number_format.h"

namespace gatewright {
namespace {

class DoorErrorTest : public ::testing::Test {
 protected:
  void SetUp() override { t.MakeRemote(); }
  std::optional<int> Fail(int number, int line) {
    return t.Run([&] { DoorError(d, number, line); });
  }
  TestDoor t;
  Door& d = t.door;
};

TEST_F(DoorErrorTest, AppendsTheLogLineAfterThePauseAndEndsWithCode1) {
  t.files.Put("GATEWR.ERR", "earlier line\r\n");
  EXPECT_EQ(Fail(53, 30), 1);
  // The line is written after the two-second pause.
  EXPECT_EQ(t.files.Data("GATEWR.ERR"),
            "earlier line\r\nGatewright: ERROR #  53  in Line 30  ON 12-22-2026 AT 12:00:02\r\n");
  EXPECT_TRUE(d.ending);
  EXPECT_GE(t.comm.flushes, 1);
}

// The caller reads one line, then the screen is held: 3 s after the line,
// the 2-second pause included, unless a key ends it sooner. The key (an
// arrow key here, three bytes) is taken whole: none of it reaches the board.
TEST_F(DoorErrorTest, TellsTheCallerOneLineAndHoldsIt) {
  struct Case {
    const char* name;
    int64_t keyAtMs;  // -1: no key
    int64_t endsAtMs;
  };
  const Case cases[] = {{"no key", -1, 3000},
                        {"a key at once", 0, 0},
                        {"a key in the pause", 1500, 1500},
                        {"a key in the hold", 2500, 2500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t.MakeRemote();
    d.LastScreenMono = -1;
    d.LastScreenDismissed = false;
    t.comm.sent.clear();
    if (c.keyAtMs >= 0) {
      t.comm.Idle(c.keyAtMs);
      t.comm.Type("\x1b[A");
    }
    const int64_t start = t.clock.MonotonicMs();
    EXPECT_EQ(Fail(57, 0), 1);
    EXPECT_EQ(t.clock.MonotonicMs() - start, c.endsAtMs);
    EXPECT_FALSE(t.comm.script.TextWaiting());
    const size_t at = t.comm.sent.find(kCannotGoOnLine);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(t.comm.sent.find(kCannotGoOnLine, at + 1), std::string::npos);
    EXPECT_EQ(t.comm.sent.find("Aborting"), std::string::npos);
    EXPECT_EQ(t.comm.sent.find("fatal error"), std::string::npos);
  }
}

TEST_F(DoorErrorTest, TheCallerIsToldOnlyWhereALineCarriesIt) {
  struct Case {
    const char* name;
    std::function<void()> setUp;
    bool told;
  };
  const Case cases[] = {
      {"already told by the failed record", [&] { d.LastScreenMono = t.clock.MonotonicMs(); }, false},
      {"a local run", [&] { t.comm.ComClose(); d.LocalSwitch = true; }, false},
      {"start-up before the line under /FD", [&] { t.comm.ComClose(); d.UseFossil = 1; }, true},
      {"start-up before the port in direct mode", [&] { t.comm.ComClose(); }, false},
      {"the call is gone", [&] { t.comm.HangUp(); }, false},  // last: the fake stays lost
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t.MakeRemote();
    d.LastScreenMono = -1;
    d.LocalSwitch = false;
    d.UseFossil = 0;
    c.setUp();
    t.comm.sent.clear();
    EXPECT_EQ(Fail(53, 30), 1);
    EXPECT_EQ(t.comm.sent.find(kCannotGoOnLine) != std::string::npos, c.told);
  }
}

// Standard error, which some boards show the caller, gets the report without
// the board's paths; the console keeps the whole of it.
TEST_F(DoorErrorTest, StandardErrorGetsTheReportWithoutAbsolutePaths) {
  d.DoorDirectory = "/srv/door";
  d.ConfigPath = "tallimar.cfg";
  d.rec.DropFilePath = "/sbbs/node1/DOOR.SYS";
  const std::string detail = "the drop file /sbbs/node1/DOOR.SYS is missing or unreadable";
  EXPECT_EQ(t.Run([&] { DoorError(d, 53, 30, detail); }), 1);
  ASSERT_EQ(t.terminal.reports.size(), 1u);
  EXPECT_EQ(t.terminal.reports[0],
            "gatewright: fatal error 53 (File not found) at location 30: the drop file DOOR.SYS, "
            "line 1 of tallimar.cfg, is missing or unreadable");
  const std::string full = FatalReportLine(53, 30, detail);
  EXPECT_EQ((t.screen.RowText(22) + t.screen.RowText(23)).substr(0, full.size()), full);
  EXPECT_TRUE(t.terminal.notices.empty());
}

TEST(ErrorLogLineTest, TheLineThatFailedOrTheFileAndOperation) {
  const struct {
    DosError e;
    const char* line;
  } cases[] = {
      {{53, 30, "x"}, "Gatewright: ERROR #  53  in Line 30  ON 12-22-2026 AT 12:00:02\r\n"},
      {{53, 0, "x", "find /srv/door/tallimar.scr"},
       "Gatewright: ERROR #  53  in Line find /srv/door/tallimar.scr  ON 12-22-2026 AT 12:00:02\r\n"},
      {{62, 4, "x", "read /srv/door/tallimar.cfg"},
       "Gatewright: ERROR #  62  in Line 4  ON 12-22-2026 AT 12:00:02\r\n"},
      {{6, 0, "x"}, "Gatewright: ERROR #  6  in Line 0  ON 12-22-2026 AT 12:00:02\r\n"},
      {{53, 0, "x", "open /srv/a\rb\x1b.sys"},
       "Gatewright: ERROR #  53  in Line open /srv/a?b?.sys  ON 12-22-2026 AT 12:00:02\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorLogLine(c.e, "12-22-2026", "12:00:02"), c.line);
}

// What the fatal report says failed: after the line number, or in its place.
TEST(ErrorLogLineTest, WhatFailedFollowsTheLineOrStandsForIt) {
  const struct {
    DosError e;
    const char* what;
    const char* line;
  } cases[] = {
      {{53, 30, "x"}, "the drop file /bbs/DOOR.SYS, line 1 of tallimar.cfg, is missing",
       "Gatewright: ERROR #  53  in Line 30 (the drop file /bbs/DOOR.SYS, line 1 of tallimar.cfg, "
       "is missing)  ON 12-22-2026 AT 12:00:02\r\n"},
      {{68, 0, "x"}, "port COM2 (/dev/ttyS1, GATEWRIGHT_COM2 unset): open /dev/ttyS1: gone",
       "Gatewright: ERROR #  68  in Line port COM2 (/dev/ttyS1, GATEWRIGHT_COM2 unset): open "
       "/dev/ttyS1: gone  ON 12-22-2026 AT 12:00:02\r\n"},
      {{53, 0, "x", "find /srv/t.scr"}, "find /srv/t.scr: No such file",
       "Gatewright: ERROR #  53  in Line find /srv/t.scr: No such file  ON 12-22-2026 AT "
       "12:00:02\r\n"},
      {{57, 0, "x"}, "line\r\nbreak",
       "Gatewright: ERROR #  57  in Line line??break  ON 12-22-2026 AT 12:00:02\r\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorLogLine(c.e, "12-22-2026", "12:00:02", c.what), c.line);
  }
}

TEST_F(DoorErrorTest, NewLogFile) {
  t.clock.SetTime(9, 5, 7);
  t.clock.SetDate(1, 2, 2027);
  EXPECT_EQ(Fail(6, 0), 1);
  EXPECT_EQ(t.files.Data("GATEWR.ERR"),
            "Gatewright: ERROR #  6  in Line 0  ON 01-02-2027 AT 09:05:09\r\n");
  EXPECT_EQ(t.files.files["GATEWR.ERR"].mode, 0644u);
}

TEST_F(DoorErrorTest, SysopReportNamesWhatFailedOnTheConsoleAndInOneLine) {
  const std::string detail = "find tallimar.scr: No such file or directory";
  EXPECT_EQ(t.Run([&] { DoorError(d, 53, 0, detail); }), 1);
  const std::string line = "gatewright: fatal error 53 (File not found): " + detail;
  ASSERT_EQ(t.terminal.reports, std::vector<std::string>{line});
  EXPECT_EQ((t.screen.RowText(22) + t.screen.RowText(23)).substr(0, line.size()), line);
  // The log line names what failed too, in its line field where no line is to blame.
  EXPECT_EQ(t.files.Data("GATEWR.ERR"), "Gatewright: ERROR #  53  in Line " + detail +
                                            "  ON 12-22-2026 AT 12:00:02\r\n");
}

TEST(FatalReportLineTest, LocationAndDetailOnlyWhenThere) {
  EXPECT_EQ(FatalReportLine(53, 30, "the drop file DOOR.SYS is missing or unreadable"),
            "gatewright: fatal error 53 (File not found) at location 30: the drop file DOOR.SYS "
            "is missing or unreadable");
  EXPECT_EQ(FatalReportLine(51, 0, ""), "gatewright: fatal error 51 (Undefined error)");
}

TEST(ListNumberTest, SignOrBlankBeforeAndBlankAfter) {
  EXPECT_EQ(ListNumber(53), " 53 ");
  EXPECT_EQ(ListNumber(0), " 0 ");
  EXPECT_EQ(ListNumber(-2), "-2 ");
  EXPECT_EQ(ListNumber(-32768), "-32768 ");
}

TEST(ErrorMessageTest, Table) {
  const std::pair<int, const char*> cases[] = {
      {1, "NEXT without FOR"},   {6, "Overflow"},           {11, "Division by Zero"},
      {30, "WEND without WHILE"}, {52, "Bad File Number"},  {53, "File not found"},
      {61, "Disk Full"},         {62, "Input Past End"},    {68, "Device unavailable"},
      {70, "Permission denied"}, {75, "Path/File access error"}, {76, "Path not found"},
      {8, "Undefined error"},    {100, "Undefined error"},  {0, "Undefined error"},
      {-1, "Undefined error"},   {51, "Undefined error"},
  };
  for (auto [n, text] : cases) EXPECT_EQ(ErrorMessage(n), text) << n;
}

TEST_F(DoorErrorTest, ReportIsShownLocallyEvenWithoutLocalDisplay) {
  d.rec.LocalDisplay = 0;
  t.screen.PutText(3, 1, "old text", 0x07);
  EXPECT_EQ(Fail(100, 7), 1);
  EXPECT_EQ(t.screen.RowText(3), std::string(80, ' '));
  EXPECT_EQ(t.screen.Beeps(), 1);
  // The banner: "ERROR!" in "#" letters over rows 8..15, columns 20..67.
  int set = 0;
  for (int row = 8; row <= 15; ++row) {
    for (int col = 1; col <= 80; ++col) {
      Cell c = t.screen.At(row, col);
      if (c.ch == '#') {
        ++set;
        EXPECT_EQ(c.attr, 207);
        EXPECT_GE(col, 20);
        EXPECT_LE(col, 67);
      }
    }
  }
  EXPECT_GT(set, 60);
  const std::string line = "Undefined error  Aborting.......";
  EXPECT_EQ(t.screen.RowText(20).substr(19, line.size()), line);
  EXPECT_EQ(t.screen.At(20, 20).attr, 0x8C);  // blinking light red
  EXPECT_EQ(t.screen.At(20, 20 + 15).attr, 0x0F);
  EXPECT_EQ(t.screen.CursorRow(), 21);
  // The local lines are the console's: standard error gets the report only.
  EXPECT_TRUE(t.terminal.notices.empty());
  EXPECT_EQ(t.terminal.reports.size(), 1u);
  EXPECT_EQ(t.files.Data("GATEWR.ERR"),
            "Gatewright: ERROR #  100  in Line 7  ON 12-22-2026 AT 12:00:02\r\n");
}

TEST_F(DoorErrorTest, FailedLogWriteEndsTheSameWayWithoutRecursion) {
  for (int err : {61, 70}) {
    SCOPED_TRACE(err);
    t.files.write_errors["GATEWR.ERR"] = err;
    t.terminal.reports.clear();
    EXPECT_EQ(Fail(53, 30), 1);
    EXPECT_FALSE(t.files.Has("GATEWR.ERR"));
    EXPECT_EQ(t.terminal.reports.size(), 1u) << "standard error keeps its one line";
    EXPECT_EQ(t.screen.RowText(21).substr(0, 33), "GATEWR.ERR could not be written: ");
    EXPECT_EQ(t.screen.Beeps(), err == 61 ? 1 : 2);
  }
}

// Under a file-size limit the entry is written shorter rather than lost:
// what failed goes first, then the note of what the failure cost.
TEST_F(DoorErrorTest, AnEntryTooLongForTheLimitIsWrittenShorter) {
  const std::string bare = "Gatewright: ERROR #  57  in Line 9  ON 12-22-2026 AT 12:00:02\r\n";
  const std::string full = "Gatewright: ERROR #  57  in Line 9 (the ledger /srv/door/BBSTALLY.TLY "
                           "could not be written)  ON 12-22-2026 AT 12:00:02\r\n";
  const std::string note =
      "Gatewright: order not recorded in the ledger: node 1, 12-22-2026 12:00:05, VISA, JOHN Q "
      "PUBLIC\r\n";
  ASSERT_GT(bare.size() + note.size(), full.size());
  const struct {
    size_t limit;
    std::string written;
  } cases[] = {
      {1000, full + note},
      {bare.size() + note.size(), bare + note},
      {full.size(), full},
      {bare.size(), bare},
      {bare.size() - 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit);
    t.files.files.erase("GATEWR.ERR");
    t.files.size_limits["GATEWR.ERR"] = c.limit;
    DosError e{57, 9, "the ledger /srv/door/BBSTALLY.TLY could not be written"};
    e.note = "order not recorded in the ledger: node 1, 12-22-2026 12:00:05, VISA, JOHN Q PUBLIC";
    EXPECT_EQ(t.Run([&] { DoorError(d, e); }), 1);
    // Each run's clock has moved on by its pauses; the time is not the point.
    const std::string log = t.files.Has("GATEWR.ERR") ? t.files.Data("GATEWR.ERR") : "";
    EXPECT_EQ(std::regex_replace(log, std::regex(" AT [0-9:]{8}"), " AT 12:00:02"), c.written);
  }
}

TEST_F(DoorErrorTest, HangUpDuringThePauseIsOnlyRecorded) {
  int lost = 0;
  t.comm.SetCarrierCallback([&] {
    ++lost;
    throw DoorEnd{0};
  });
  t.comm.EnableCarrierCallback(true);
  t.comm.Idle(500);
  t.comm.HangUp();
  EXPECT_EQ(Fail(57, 0), 1);
  EXPECT_EQ(lost, 0);
  EXPECT_TRUE(t.comm.Lost());
  EXPECT_EQ(t.files.Data("GATEWR.ERR").substr(0, 37), "Gatewright: ERROR #  57  in Line 0  O");
}

}  // namespace
}  // namespace gatewright
