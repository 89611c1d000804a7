// Start-up: the command line, the configuration lines, the drop-file path
// and its reader, local mode, the DOOR32.SYS connection and the failures.
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fakes/test_door.h"
#include "framework/command_line.h"
#include "framework/drop_file_choice.h"
#include "framework/startup.h"
#include "text/dos_error.h"
#include "text/text_lines.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace gatewright {
namespace {

std::string ExampleFile(const std::string& name) {
  std::string here = __FILE__;
  std::string root = here.substr(0, here.rfind("/tests/framework/"));
  std::ifstream in(root + "/examples/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Door32Sys(int commType, const std::string& handle) {
  return std::to_string(commType) + "\r\n" + handle +
         "\r\n38400\r\nHarbour BBS\r\n7\r\nann caller\r\nann\r\n30\r\n45\r\n1\r\n2\r\n";
}

TEST(CommandLineTest, SwitchesAreWholeWordsAfterThePath) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool local, fossil;
    int irq;
  };
  const Case cases[] = {
      {"path alone", {"door.cfg"}, false, false, 0},
      {"FOSSIL: the two characters after the slash give 0", {"door.cfg", "/FD"}, false, true, 0},
      {"slash and an IRQ", {"door.cfg", "/5"}, false, false, 5},
      {"two-digit IRQ", {"door.cfg", "/12"}, false, false, 12},
      {"IRQ from the environment", {"door.cfg", "/%irq%"}, false, false, 7},
      {"only the first slash counts", {"door.cfg", "/fd", "/5"}, false, true, 0},
      {"local in small letters", {"door.cfg", "local"}, true, false, 0},
      {"a directory named local runs remote", {"/usr/local/bbs/door.cfg", "/FD"}, false, true, 0},
      {"a directory with fd in it is no switch", {"/srv/fdoors/door.cfg"}, false, false, 0},
      {"a word holding LOCAL is not the switch", {"door.cfg", "LOCALS"}, false, false, 0},
      {"several switches in one argument", {"door.cfg", "/FD LOCAL"}, true, true, 0},
      {"a star without %IRQ%", {"door.cfg", "*"}, false, false, 0},
  };
  FakeEnvironment env;
  env.vars["IRQ"] = "7";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommandLine cl = ParseCommandLine(c.args);
    EXPECT_EQ(cl.configPath, c.args[0]);
    EXPECT_EQ(cl.local, c.local);
    EXPECT_EQ(cl.fossil, c.fossil);
    EXPECT_EQ(CommandLineIrq(cl, env), c.irq);
  }
}

TEST(DropFileChoiceTest, EndOfThePathChoosesTheReader) {
  struct Case {
    const char* path;
    int kind;
  };
  const Case cases[] = {
      {"C:\\PCB\\PCBOARD.SYS", 1},  {"/BBS/USERS.SYS", 2},       {"/BBS/DOOR.SYS", 3},
      {"/BBS/CALLINFO.BBS", 4},     {"/BBS/CHAIN.TXT", 5},       {"/BBS/DORINFO1.DEF", 6},
      {"/BBS/NODE3/DORINFO3.DEF", 6}, {"DORINFO.DEF", 6},        {"/BBS/SFDOORS.DAT", 7},
      {"/BBS/USERINFO.DAT", 8},     {"/BBS/GTUSER.BBS", 9},      {"/BBS/TRIBBS.SYS", 10},
      {"/BBS/DOOR32.SYS", 11},      {"/bbs/node1/door32.sys", 11}, {"DOOR32.SYS", 11},
      {"/bbs/door.sys", 3},         {"/bbs/Dorinfo2.def", 6},    {"/bbs/pcboard.sys", 1},
      {"/BBS/NOTES.TXT", 0},        {"SYS", 0},                  {"", 0},
      {"/BBS/DOOR.SYS.BAK", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(static_cast<int>(DropFileKindFor(c.path)), c.kind);
  }
}

// The kinds' table is tried in its order: each kind's own name must reach it,
// not a kind tested before it.
TEST(DropFileChoiceTest, EveryKindsNameChoosesIt) {
  for (const DropKindFacts& f : kDropKinds) {
    std::string name(f.name);
    std::replace(name.begin(), name.end(), 'x', '1');  // DORINFOx.DEF
    SCOPED_TRACE(name);
    EXPECT_EQ(DropFileKindFor("/bbs/node1/" + name), f.kind);
  }
}

TEST(DropFilePathTest, TokensAreReplacedOnceAndTheSpellingIsKept) {
  struct Case {
    const char* name;
    std::string line;
    std::string path;
  };
  const Case cases[] = {
      {"both tokens, value kept as set", "  %pcbdrive%%pcbdir%\\pcboard.sys ", "C:\\pcb\\pcboard.sys"},
      {"an unset token is removed", "/bbs/%WCNODEID%/door.sys", "/bbs//door.sys"},
      {"a second occurrence stays", "/n%PCBNODE%/%pcbnode%/door.sys", "/n5/%pcbnode%/door.sys"},
      {"no tokens", "/bbs/Door.Sys", "/bbs/Door.Sys"},
  };
  TestDoor t;
  t.env.vars["PCBDRIVE"] = "C:";
  t.env.vars["PCBDIR"] = "\\pcb";
  t.env.vars["PCBNODE"] = "5";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ExpandDropFilePath(t.door, c.line), c.path);
  }
}

class StartDoorTest : public ::testing::Test {
 protected:
  TestDoor t;
  Door& d = t.door;
  const std::string dir = "/bbs/local/node1/";

  void SetUp() override {
    d.DoorName = "Orvane CC Module";
    d.DoorVersion = "4.0a";
  }
  void Config(const std::string& dropLine, const std::string& extra = "") {
    t.files.Put(dir + "tallimar.cfg",
                dropLine + "\r\n Harbour BBS \r\n Mara \r\nQuill\r\n" + extra + "setting 1\r\n");
  }
  void DoorSys(const std::string& portLine = "COM1:") {
    std::vector<std::string> lines = SplitTextLines(ExampleFile("DOOR.SYS"));
    ASSERT_GE(lines.size(), 52u);
    lines[0] = portLine;
    t.files.Put(dir + "DOOR.SYS", JoinCrLf(lines));
  }
  std::optional<int> Start(std::vector<std::string> args) {
    d.args = std::move(args);
    return t.Run([&] { StartDoor(d); });
  }
};

TEST_F(StartDoorTest, LocalSwitchSetsTheLocalValuesAndReadsNothing) {
  t.clock.SetTime(9, 5, 30);
  EXPECT_EQ(Start({dir + "tallimar.cfg", "LOCAL"}), std::nullopt);
  const CallerRecord& r = d.rec;
  EXPECT_EQ(r.UserName, "SysOp");
  EXPECT_EQ(r.FirstName, "SysOp");
  EXPECT_EQ(r.TimeLeftAtEntry, 999);
  EXPECT_EQ(r.TimesOn, 1);
  EXPECT_EQ(r.BbsDisplayName, "Local");
  EXPECT_EQ(r.ComPort, 1);
  EXPECT_EQ(r.LocalMode, 1);
  EXPECT_EQ(r.NodeNumber, 1);
  EXPECT_EQ(r.LocalDisplay, -1);
  EXPECT_EQ(r.LogonTimeText, "09:05");
  EXPECT_EQ(r.LogonMinute, 545);
  EXPECT_EQ(r.LastCallDate, "12-22-26");  // as a drop file gives it
  EXPECT_EQ(r.BaudRate, "LOCAL");
  EXPECT_EQ(r.DteRate, "LOCAL");
  EXPECT_EQ(r.AnsiOn, -1);
  EXPECT_EQ(r.ColorOn, -1);
  EXPECT_EQ(r.DropFileKind, DropKind::kNone);
  EXPECT_EQ(r.DoorStartMinute, 545);
  EXPECT_EQ(d.StartSecondOfMinute, 30);
  EXPECT_TRUE(d.LocalSwitch);
  EXPECT_FALSE(d.config.has_value());
  EXPECT_TRUE(t.files.log.empty());
  EXPECT_EQ(t.comm.opens, 0);
  EXPECT_NE(t.screen.RowText(24).find("(LOCAL) SysOp"), std::string::npos);
}

TEST_F(StartDoorTest, DoorSysUnderALocalDirectoryWithFossilRunsRemote) {
  Config("/bbs/local/node1/door.sys ");
  DoorSys();
  EXPECT_EQ(Start({dir + "tallimar.cfg", "/FD"}), std::nullopt);
  EXPECT_EQ(d.rec.DropFilePath, "/bbs/local/node1/door.sys");
  EXPECT_EQ(d.rec.DropFileKind, DropKind::kDoorSys);
  EXPECT_EQ(d.rec.LocalMode, 0);
  EXPECT_FALSE(d.LocalSwitch);
  EXPECT_EQ(d.UseFossil, 1);
  EXPECT_EQ(d.ComIrq, 0);
  EXPECT_EQ(d.FossilStatus, 0x1954);
  EXPECT_TRUE(t.comm.IsOpen());
  EXPECT_EQ(d.rec.BbsDisplayName, "Harbour BBS");
  EXPECT_EQ(d.rec.SysopName, "Mara Quill");
  EXPECT_EQ(ReadConfigLine(d), "setting 1") << "the door's settings follow line 4";
  EXPECT_THROW(ReadConfigLine(d), DosError);
  CloseConfig(d);
  try {
    ReadConfigLine(d);
    FAIL();
  } catch (const DosError& e) {
    EXPECT_EQ(e.number, 52);
  }
}

TEST_F(StartDoorTest, ADropFileThatSaysLocal) {
  struct Case {
    const char* name;
    std::vector<std::string> switches;
    int localMode;
    bool portOpen;
  };
  const Case cases[] = {
      {"direct mode: a local call, no port", {}, 1, false},
      {"FOSSIL: standard input and output still carry the call", {"/FD"}, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t.comm.ComClose();
    Config(dir + "DOOR.SYS");
    DoorSys("COM0:");
    std::vector<std::string> args{dir + "tallimar.cfg"};
    args.insert(args.end(), c.switches.begin(), c.switches.end());
    EXPECT_EQ(Start(args), std::nullopt);
    EXPECT_EQ(d.rec.BaudRate, "LOCAL");
    EXPECT_EQ(d.rec.LocalMode, c.localMode);
    EXPECT_EQ(t.comm.IsOpen(), c.portOpen);
  }
}

TEST_F(StartDoorTest, MissingFossilDriverEndsWithItsMessage) {
  Config(dir + "DOOR.SYS");
  DoorSys();
  t.comm.driver_present = false;
  int64_t start = t.clock.MonotonicMs();
  EXPECT_EQ(Start({dir + "tallimar.cfg", "/FD"}), 0);
  EXPECT_GE(t.clock.MonotonicMs() - start, 5000);
  EXPECT_NE(t.comm.sent.find("Fossil driver not initialized!"), std::string::npos);
  EXPECT_NE(t.comm.sent.find("Thank you for using"), std::string::npos);
}

TEST_F(StartDoorTest, DirectModeOpensThePortWithTheIrq) {
  Config(dir + "DOOR.SYS");
  DoorSys();
  EXPECT_EQ(Start({dir + "tallimar.cfg", "/5"}), std::nullopt);
  EXPECT_EQ(d.UseFossil, 0);
  EXPECT_EQ(d.ComIrq, 5);
  EXPECT_EQ(t.comm.opens, 1);
}

// A serial line's speed is the drop file's port rate (DOOR.SYS line 5), never
// the connect speed of line 2; FOSSIL mode (/FD) leaves the line as it is.
TEST_F(StartDoorTest, TheSpeedAskedOfThePortIsTheDropFilesPortRate) {
  Config(dir + "DOOR.SYS");
  std::vector<std::string> lines = SplitTextLines(ExampleFile("DOOR.SYS"));
  lines[1] = "2400";
  lines[4] = "19200";
  t.files.Put(dir + "DOOR.SYS", JoinCrLf(lines));
  EXPECT_EQ(Start({dir + "tallimar.cfg"}), std::nullopt);
  EXPECT_EQ(t.comm.opened_baud, 19200);
  EXPECT_EQ(Start({dir + "tallimar.cfg", "/FD"}), std::nullopt);
  EXPECT_EQ(t.comm.opened_baud, 0);
}

TEST(PortRateTest, AWholeRateOrNone) {
  const struct {
    const char* dte;
    int32_t rate;
  } cases[] = {
      {"38400", 38400}, {"115200", 115200}, {"300", 300}, {"", 0},  {"LOCAL", 0},
      {"19200 ", 0},    {"99999999", 0},    {"110", 0},   {"-1", 0},
  };
  for (const auto& c : cases) {
    CallerRecord r;
    r.DteRate = c.dte;
    EXPECT_EQ(PortRate(r), c.rate) << c.dte;
  }
  CallerRecord dorinfo;  // its one speed is the caller's, not the port's
  dorinfo.DropFileKind = DropKind::kDorinfoDef;
  dorinfo.DteRate = "2400";
  EXPECT_EQ(PortRate(dorinfo), 0);
}

TEST_F(StartDoorTest, StartUpFailuresThatEndAtOnce) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string firstLine;
    std::string notice;
    std::string report;  // on standard error: no absolute path
  };
  const std::string none = "gatewright: no configuration file named on the command line";
  const Case cases[] = {
      {"no configuration file named", {}, "", "No Configuration file has been specified!", none},
      {"a blank path", {"  "}, "", "No Configuration file has been specified!", none},
      {"an unknown drop file", {dir + "tallimar.cfg"}, "/bbs/notes.txt",
       "DORINFOx.DEF, SFDOORS.DAT, CHAIN.TXT, GTUSER.BBS, TRIBBS.SYS or DOOR32.SYS",
       "gatewright: configuration error in tallimar.cfg, named on the command line: the drop "
       "file notes.txt, line 1 of tallimar.cfg, is none of USERS.SYS, PCBOARD.SYS, DOOR.SYS, "
       "CALLINFO.BBS, USERINFO.DAT, DORINFOx.DEF, SFDOORS.DAT, CHAIN.TXT, GTUSER.BBS, "
       "TRIBBS.SYS and DOOR32.SYS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t.terminal.notices.clear();
    Config(c.firstLine);
    EXPECT_EQ(Start(c.args), 1);
    EXPECT_TRUE(t.ScreenShows(c.notice));
    EXPECT_TRUE(t.terminal.notices.empty()) << "the local text stays off standard error";
    ASSERT_EQ(t.terminal.reports.size(), 1u);
    EXPECT_EQ(t.terminal.reports[0], c.report);
    t.terminal.reports.clear();
    EXPECT_EQ(t.comm.opens, 0);
    EXPECT_FALSE(t.files.Has("GATEWR.ERR")) << "no write-back, no error log";
  }
}

TEST_F(StartDoorTest, ConfigurationFileErrorsGoToTheErrorPath) {
  d.args = {dir + "tallimar.cfg"};
  try {
    StartDoor(d);
    FAIL();
  } catch (const DosError& e) {
    EXPECT_EQ(e.number, 53);
  }
  t.files.Put(dir + "tallimar.cfg", "/bbs/door.sys\r\nHarbour\r\nMara\r\n");
  try {
    StartDoor(d);
    FAIL();
  } catch (const DosError& e) {
    EXPECT_EQ(e.number, 62) << "fewer than four lines";
    EXPECT_EQ(e.location, 4) << "the line that is missing";
    EXPECT_EQ(e.detail, "the configuration file " + dir + "tallimar.cfg ends before line 4");
  }
}

TEST_F(StartDoorTest, OldDosEndsThroughExitWithTheWriteBackBanner) {
  t.env.version = {2, 11};
  Config(dir + "DOOR.SYS");
  EXPECT_EQ(Start({dir + "tallimar.cfg"}), 0);
  // The banner of the failed write-back covers the DOS text by now.
  EXPECT_TRUE(t.ScreenShows("Error writing System File!!"));
  EXPECT_TRUE(t.terminal.notices.empty());
  EXPECT_EQ(t.screen.Beeps(), 3);
}

TEST_F(StartDoorTest, UserinfoReadsTheDoorSysBesideItFirst) {
  Config(dir + "USERINFO.DAT");
  // Without the DOOR.SYS the DOOR.SYS reader reports its own location.
  EXPECT_EQ(Start({dir + "tallimar.cfg"}), 1);
  EXPECT_NE(t.files.Data("GATEWR.ERR").find(" 30 "), std::string::npos);

  t.files.Put("GATEWR.ERR", "");
  DoorSys();
  EXPECT_EQ(Start({dir + "tallimar.cfg"}), 1);
  EXPECT_NE(t.files.Data("GATEWR.ERR").find(" 75 "), std::string::npos)
      << "DOOR.SYS read, then USERINFO.DAT looked for";
  EXPECT_EQ(d.rec.DropFilePath, "/bbs/local/node1/USERINFO.DAT");
  EXPECT_EQ(d.rec.UserName, "ALEX TESTER");
}

TEST_F(StartDoorTest, GtuserTakesPortAndNodeFromTheConfiguration) {
  struct Case {
    const char* name;
    std::string extra;
    int port, node;
    std::string portText;
  };
  const Case cases[] = {
      {"both lines", "3\r\n4\r\n", 3, 4, "3"},
      {"below 1 gives 1", "0\r\n-2\r\n", 1, 1, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t.files.Put(dir + "tallimar.cfg",
                dir + "GTUSER.BBS\r\nHarbour\r\nMara\r\nQuill\r\n" + c.extra);
    EXPECT_EQ(Start({dir + "tallimar.cfg"}), 1) << "the GTUSER.BBS file is missing";
    EXPECT_EQ(d.rec.ComPort, c.port);
    EXPECT_EQ(d.rec.NodeNumber, c.node);
    EXPECT_EQ(d.rec.ComPortText, c.portText);
  }
  t.files.Put(dir + "tallimar.cfg", dir + "GTUSER.BBS\r\nHarbour\r\nMara\r\nQuill\r\n5\r\n");
  Start({dir + "tallimar.cfg"});
  EXPECT_EQ(d.rec.ComPort, 5);
  EXPECT_EQ(d.rec.NodeNumber, 1) << "a missing line 6";
}

TEST_F(StartDoorTest, Door32ConnectionTable) {
  struct Case {
    const char* name;
    int commType;
    std::string handle;
    bool fossil;
    bool usable;  // the handle is an open socket or terminal, not the console
    int end;      // -1: started; 1: ended through the error path (68)
    std::string override;
    int localMode;
  };
  const Case cases[] = {
      {"FOSSIL whatever the handle", 2, "7", true, true, -1, "", 0},
      {"Synchronet stdio: 0 and -1 under /FD", 0, "-1", true, false, -1, "", 0},
      {"ENiGMA: 2 and -1 under /FD", 2, "-1", true, false, -1, "", 0},
      {"WWIV: 0 and a live socket", 0, "7", false, true, -1, "fd:7", 0},
      {"a live handle with comm type 2", 2, "7", false, true, -1, "fd:7", 0},
      {"no handle, comm type 0: local", 0, "-1", false, false, -1, "", 1},
      {"a closed handle, comm type 0: local", 0, "9", false, false, -1, "", 1},
      {"ENiGMA without /FD: no connection", 2, "-1", false, false, 68, "", 0},
      {"serial with a closed handle", 1, "9", false, false, 68, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t.comm.ComClose();
    t.comm.connection_override.clear();
    d.rec = CallerRecord{};
    Config(dir + "DOOR32.SYS");
    t.files.Put(dir + "door32.sys", Door32Sys(c.commType, c.handle));
    d.CallerHandleUsable = [&](int fd) { return c.usable && fd == 7; };
    std::vector<std::string> args{dir + "tallimar.cfg"};
    if (c.fossil) args.push_back("/FD");
    d.args = args;
    int end = -1;
    try {
      StartDoor(d);
    } catch (const DosError& e) {
      end = e.number;
    }
    EXPECT_EQ(end, c.end);
    if (end != -1) continue;
    EXPECT_EQ(d.rec.DropFileKind, DropKind::kDoor32Sys);
    EXPECT_EQ(t.comm.connection_override, c.override);
    EXPECT_EQ(d.rec.LocalMode, c.localMode);
    EXPECT_EQ(t.comm.IsOpen(), c.localMode == 0);
    EXPECT_EQ(d.rec.BaudRate, c.localMode == 1 ? "LOCAL" : "38400");
  }
}

}  // namespace
}  // namespace gatewright
