// Door start-up: the command line, the framework lines of the configuration
// file, the drop file, local mode, the status line and the caller's port.
#include "framework/startup.h"

#include <string>

#include "display/DISPLAY.h"
#include "display/local_utils.h"
#include "framework/command_line.h"
#include "framework/door32_connection.h"
#include "framework/drop_file_choice.h"
#include "framework/exit.h"
#include "framework/input.h"
#include "framework/local_notice.h"
#include "framework/watches.h"
#include "platform/program_name.h"
#include "text/dos_error.h"
#include "text/text_lines.h"
#include "text/text_util.h"

namespace gatewright {

namespace {

constexpr int16_t kFossilPresent = 0x1954;

void CheckDosVersion(Door& d) {
  int16_t major = 0, minor = 0;
  DosVersion(d, major, minor);
  if (major >= 3) return;
  d.screen.Beep();
  d.screen.ClearWindow();
  d.screen.LineEnd();
  LocalNotice(d, "This program requires the use of DOS 3.x and above!!");
  d.screen.Beep();
  WaitSeconds(d, 3);
  ExitDoor(d, "N");
}

void StartClocks(Door& d) {
  const ClockTime now = d.clock.Now();
  d.rec.TimeAdjustMinutes = 0;
  d.rec.DoorStartMinute = int16_t(now.MinuteOfDay());
  d.StartMono = d.clock.MonotonicMs();
  d.LastKeyMono = d.StartMono;
  d.StartSecondOfMinute = now.second;
}

void SetLocalValues(Door& d) {
  CallerRecord& r = d.rec;
  const ClockTime now = d.clock.Now();
  const std::string date = now.DateText();  // MM-DD-YYYY
  r.UserName = "SysOp";
  r.FirstName = "SysOp";
  r.TimeLeftAtEntry = 999;
  r.TimesOn = 1;
  r.BbsDisplayName = "Local";
  r.ComPort = 1;
  r.LocalMode = 1;
  r.NodeNumber = 1;
  r.LocalDisplay = -1;
  r.LogonTimeText = now.TimeText().substr(0, 5);
  r.LogonMinute = int16_t(now.MinuteOfDay());
  // MM-DD-YY, the form the drop files give it in.
  r.LastCallDate = date.size() >= 10 ? date.substr(0, 6) + date.substr(8, 2) : "";
  r.BaudRate = "LOCAL";
  r.DteRate = "LOCAL";
  r.AnsiOn = -1;
  r.ColorOn = -1;
}

[[noreturn]] void NoConfigurationNamed(Door& d) {
  BeginFatalEnd(d);
  d.screen.ClearWindow();
  d.screen.Beep();
  BigText(d, "ERROR!", "#", 8, 20, PackAttr(31, 4));
  d.screen.SetCursor(20, 20);
  LocalNotice(d, "No Configuration file has been specified!");
  FinishFatalEnd(d, ProgramName() + ": no configuration file named on the command line", 3);
}

[[noreturn]] void UnknownDropFile(Door& d) {
  BeginFatalEnd(d);
  d.screen.Beep();
  d.screen.LineEnd();
  LocalNotice(d, "Configuration error!  You must specify the path to one of the following:");
  LocalNotice(d, "USERS.SYS, PCBOARD.SYS, DOOR.SYS, CALLINFO.BBS, USERINFO.DAT,");
  // DOOR32.SYS is read too, so the list names it.
  LocalNotice(d, "DORINFOx.DEF, SFDOORS.DAT, CHAIN.TXT, GTUSER.BBS, TRIBBS.SYS or DOOR32.SYS");
  FinishFatalEnd(d,
                 ProgramName() + ": configuration error in " + d.ConfigPath + ": the drop file " +
                     d.rec.DropFilePath + " is none of " + std::string(kKnownDropFileNames),
                 3);
}

void ReadFrameworkLines(Door& d) {
  CallerRecord& r = d.rec;
  d.config = ConfigInput{SplitTextLines(d.files.ReadAll(d.ConfigPath)), 0};
  std::string first = ReadConfigLine(d);
  r.BbsDisplayName = TrimBlanks(ReadConfigLine(d));
  r.SysopFirstName = TrimBlanks(ReadConfigLine(d));
  r.SysopLastName = TrimBlanks(ReadConfigLine(d));
  r.DropFilePath = ExpandDropFilePath(d, first);
  r.SysopName = r.SysopFirstName + " " + r.SysopLastName;
}

void OpenCallerPort(Door& d) {
  CallerRecord& r = d.rec;
  if (d.UseFossil == 1) {
    d.comm.ComOpen(r.ComPort, d.FossilStatus, 0, 0, 0, 3, 1);
    if (d.FossilStatus != kFossilPresent) {
      ClearScreen(d);
      DisplayText(d, std::string("Fossil driver not initialized!"), 12, 0, 1, 0, 10, 1, 1, 1, 0, 0);
      WaitSeconds(d, 5);
      ExitDoor(d, "Y");
    }
  } else {
    if (d.BeforePortOpen) d.BeforePortOpen(r.ComPort);
    d.comm.ComOpen(r.ComPort, d.ComIrq, 0, 0, PortRate(r), 3, 0);
  }
  d.comm.SetSendBlockedHook([&d] { WaitForCallerLine(d); });
  ArmCarrierWatch(d);
}

}  // namespace

int32_t PortRate(const CallerRecord& r) {
  // The rate between the computer and the modem, never the connect speed: a
  // modem locked at 38400 that connected at 2400 still talks at 38400.
  // DORINFOx.DEF has one speed, the caller's; the port may be locked higher.
  if (r.DropFileKind == DropKind::kDorinfoDef) return 0;
  const std::string& text = r.DteRate;
  if (text.empty() || text.size() > 7 || text.find_first_not_of("0123456789") != std::string::npos) {
    return 0;
  }
  const int32_t rate = std::stoi(text);
  return rate >= 300 ? rate : 0;
}

std::string ExpandDropFilePath(Door& d, std::string line) {
  // The path keeps the spelling of the configuration: on Linux "door.sys" and
  // "DOOR.SYS" can be two files, and the one named is the BBS's fresh one.
  // The lookup falls back to the DOS way (any case) only when it is missing.
  std::string path = TrimBlanks(line);
  for (const char* name : kDropPathTokens) {
    std::string token = std::string("%") + name + "%";
    size_t p = UpperAscii(path).find(token);
    if (p == std::string::npos) continue;
    path = path.substr(0, p) + d.env.Get(name).value_or("") + path.substr(p + token.size());
  }
  return path;
}

void StartDoor(Door& d) {
  CheckDosVersion(d);
  StartClocks(d);
  d.CurRow = 1;
  d.CurCol = 1;

  CommandLine cl = ParseCommandLine(d.args);
  d.ComIrq = CommandLineIrq(cl, d.env);
  d.UseFossil = cl.fossil ? 1 : 0;
  d.LocalSwitch = cl.local;
  d.ConfigPath = cl.configPath;

  bool namedConnection = false;
  if (cl.local) {
    SetLocalValues(d);
  } else {
    if (d.ConfigPath.empty()) NoConfigurationNamed(d);
    ReadFrameworkLines(d);
    const DropKind kind = DropFileKindFor(d.rec.DropFilePath);
    if (kind == DropKind::kNone) UnknownDropFile(d);
    RunDropFileReader(d, kind);
    if (kind == DropKind::kDoor32Sys) namedConnection = ApplyDoor32Connection(d);
  }

  CallerRecord& r = d.rec;
  if (r.FirstName.empty()) {
    size_t blank = r.UserName.find(' ');
    if (blank != std::string::npos) r.FirstName = r.UserName.substr(0, blank);
  }
  // Standard input and output carry the call under "/FD" even when the BBS
  // calls its logon local; only the LOCAL switch makes such a run local.
  if (cl.local) {
    r.LocalMode = 1;
  } else if (d.UseFossil == 1 || namedConnection) {
    r.LocalMode = 0;
  } else {
    r.LocalMode = r.BaudRate == "LOCAL" ? 1 : 0;
  }

  StatusLine(d);
  d.CurRow = int16_t(d.screen.CursorRow());
  d.CurCol = int16_t(d.screen.CursorCol());
  if (r.LocalMode != 1) OpenCallerPort(d);
}

std::string ReadConfigLine(Door& d) {
  if (!d.config) throw DosError{52, 0, "no configuration file open"};
  if (d.config->next >= d.config->lines.size()) {
    // The line that is missing is the one that failed.
    const size_t missing = d.config->next + 1;
    throw DosError{62, int(missing),
                   "the configuration file " + d.ConfigPath + " ends before line " +
                       std::to_string(missing)};
  }
  return d.config->lines[d.config->next++];
}

void CloseConfig(Door& d) { d.config.reset(); }

}  // namespace gatewright
