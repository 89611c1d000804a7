// The PCBoard readers: PCBOARD.SYS with the caller's users-file record, or
// USERS.SYS with the PCBOARD.SYS beside it. PCBOARD.DAT line 29 names the
// users file.
#include "door_end.h"
#include "dropfile/GETSYS.h"
#include "dropfile/getsys_check.h"
#include "dropfile/line_reader.h"
#include "dropfile/pcboard_layout.h"
#include "text/dos_error.h"
#include "text/numeric.h"
#include "text/text_lines.h"

namespace gatewright {
namespace {

using namespace pcboard;

/// The PCBOARD.SYS beside a USERS.SYS.
std::string PcboardSysBeside(const std::string& users_sys_path) {
  return users_sys_path.substr(0,
                               users_sys_path.size() - std::min<size_t>(9, users_sys_path.size())) +
         "PCBOARD.SYS";
}

/// The fields of PCBOARD.SYS; `whole` for the PCBOARD.SYS entry, which also
/// takes the password, minutes used, language and full name.
void TakePcboardSys(CallerRecord& r, const std::string& sys, bool whole) {
  r.PcboardSysBuffer = sys;
  r.BaudRate = UpperAscii(Text(sys, kConnectSpeed));  // "Local" becomes "LOCAL"
  r.DteRate = Text(sys, kDteSpeed);
  // No connect speed: the BBS wrote no call. The program ends without a word.
  if (r.BaudRate.empty()) throw DoorEnd{1};
  r.LocalDisplay = Bytes(sys, kDisplayOn) == "-1" ? -1 : 0;
  r.PrinterOn = Bytes(sys, kPrinterOn) == "-1" ? -1 : 0;
  r.PageBellOn = Bytes(sys, kPageBellOn) == "-1" ? -1 : 0;
  r.CallerAlarmOn = Bytes(sys, kCallerAlarmOn) == "-1" ? -1 : 0;
  r.SysopNextFlag = Text(sys, kSysopNext);
  r.ErrorCorrected = Bytes(sys, kErrorCorrected) == "-1" ? 1 : 0;
  bool graphics = Bytes(sys, kGraphics) == "Y";
  r.GraphicsText = graphics ? "Y" : "N";
  r.ColorOn = graphics ? -1 : 0;
  r.NodeChatStatus = Bytes(sys, kNodeChat);
  r.UserRecordNumber = Int16(sys, kUserRecord);
  r.FirstName = Text(sys, kFirstName);
  if (whole) r.UserPassword = Text(sys, kPassword);
  r.LogonMinute = Int16(sys, kLogonMinute);
  if (whole) r.MinutesUsed = Int16(sys, kMinutesUsed);
  r.LogonTimeText = Bytes(sys, kLogonTime);
  r.TimeAllowedMinutes = Int16(sys, kMinutesAllowed);
  r.BytesAllowed = int32_t{Int16(sys, kKAllowed)} * 1024;
  r.ConferenceNumber = Bytes(sys, kConference);
  if (whole) {
    r.LanguageExt = Bytes(sys, kLanguage);
    r.UserName = Text(sys, kFullName);
  }
  r.TimeLeftAtEntry = Int16(sys, kMinutesLeft);
  r.NodeNumber = Byte(sys, kNode);
  r.ComPort = ClampedValue16(Bytes(sys, kPortDigit));
}

/// The users file named by line 29 of PCBOARD.DAT.
std::string UsersFileOf(Door& d, const CallerRecord& r) {
  const std::string dat = PcboardDatPath(d, r);
  std::vector<std::string> lines = SplitTextLines(d.files.ReadAll(dat));
  if (lines.size() < 29) throw DosError{62, 0, "PCBOARD.DAT has no line 29: " + dat};
  return lines[28];
}

/// The caller's record of the users file; `whole` takes every field, else
/// only the dates.
void TakeUsersRecord(Door& d, CallerRecord& r, bool whole) {
  const int n = r.UserRecordNumber;
  if (n < 1) throw DosError{63, 0, "users record number " + std::to_string(n)};
  const uint64_t offset = uint64_t(n - 1) * kUsersRecord;
  std::string u = d.files.ReadAt(r.UsersFilePath, offset, kUsersRecord);
  if (u.size() < kUsersRecord)
    throw DosError{62, 0, "users file ends before record " + std::to_string(n)};
  r.UsersRecordBuffer = u;
  std::string last = Text(u, kLastCall);  // YYMMDD to MM-DD-YY
  r.LastCallDate = Mid(last, 3, 2) + "-" + Mid(last, 5, 2) + "-" + Mid(last, 1, 2);
  r.LastFileScanDate = Bytes(u, kLastFileScan);
  r.ExpirationDate = Bytes(u, kExpiration);
  if (!whole) return;
  r.UserCity = Text(u, kCity);
  r.BusinessPhone = Text(u, kBusinessPhone);
  r.HomePhone = Text(u, kHomePhone);
  r.ExpertMode = Bytes(u, kExpert);
  r.DefaultProtocol = Bytes(u, kProtocol);
  r.SecurityLevel = Byte(u, kSecurity);
  r.TimesOn = Int16(u, kTimesOn);
  r.PageLength = Byte(u, kPageLength);
  r.Uploads = Int16(u, kUploads);
  r.Downloads = Int16(u, kDownloads);
  r.UserComment = Bytes(u, kComment);
}

void TakeUsersSys(CallerRecord& r, const std::string& s) {
  namespace us = users_sys;
  r.UsersSysBuffer = s;
  r.UserName = NulText(s, us::kName);
  r.UserCity = NulText(s, us::kCity);
  r.UserPassword = NulText(s, us::kPassword);
  r.BusinessPhone = NulText(s, us::kBusinessPhone);
  r.HomePhone = NulText(s, us::kHomePhone);
  r.ExpertMode = Byte(s, us::kExpert) == 1 ? "Y" : "N";
  r.DefaultProtocol = Bytes(s, us::kProtocol);
  r.SecurityLevel = Int16(s, us::kSecurity);
  r.TimesOn = Int16(s, us::kTimesOn);
  r.PageLength = Byte(s, us::kPageLength);
  r.Uploads = Int16(s, us::kUploads);
  r.Downloads = Int16(s, us::kDownloads);
  r.UsersSysLong154 = Int32(s, us::kLong154);
  r.UserComment = NulText(s, us::kComment);
  r.UsersSysWord220 = Int16(s, us::kWord220);
  r.UserInfoLine10 = Int16(s, us::kInfoLine10);
  r.UsersSysLong228 = Int32(s, us::kLong228);
  r.UsersSysLong232 = Int32(s, us::kLong232);
  r.UsersSysByte236 = Byte(s, us::kByte236);
  r.UsersSysWord250 = static_cast<int16_t>(Int32(s, us::kWord250));
  r.MessagesLeft = static_cast<int16_t>(Int32(s, us::kMessagesLeft));
}

}  // namespace

std::string PcboardDatPath(const Door& d, const CallerRecord& r) {
  std::string dat = d.env.Get("PCBDAT").value_or("");
  if (!dat.empty()) return dat;
  if (r.DropFileKind == DropKind::kPcboardSys) {
    std::string sys = TrimBlanks(r.DropFilePath);
    return sys.substr(0, sys.size() - std::min<size_t>(3, sys.size())) + "DAT";
  }
  return r.DropFilePath.substr(0,
                               r.DropFilePath.size() - std::min<size_t>(9, r.DropFilePath.size())) +
         "PCBOARD.DAT";
}

void ReadPcboardDat(Door& d) {
  AtLocation(kLocation, [&] { d.rec.UsersFilePath = UsersFileOf(d, d.rec); });
}

void ReadPcboardSys(Door& d) {
  d.rec.DropFileKind = DropKind::kPcboardSys;
  CheckDropFileExists(d, d.rec.DropFilePath, kLocation);
  AtLocation(kLocation, [&] {
    CallerRecord r = d.rec;
    std::string sys = d.files.ReadAt(r.DropFilePath, 0, kSysRecord);
    if (sys.size() < kSysRecord) EndPcboardSysError(d, r.DropFilePath);
    TakePcboardSys(r, sys, true);
    r.UsersFilePath = UsersFileOf(d, r);
    TakeUsersRecord(d, r, true);
    d.rec = std::move(r);
  });
}

void ReadUsersSys(Door& d) {
  d.rec.DropFileKind = DropKind::kUsersSys;
  AtLocation(kLocation, [&] {
    CallerRecord r = d.rec;
    const std::string sys_path = PcboardSysBeside(r.DropFilePath);
    if (!d.files.Exists(sys_path) || d.files.Size(sys_path) < kSysRecord) {
      EndPcboardSysError(d, sys_path);
    }
    TakePcboardSys(r, d.files.ReadAt(sys_path, 0, kSysRecord), false);
    r.UsersFilePath = UsersFileOf(d, r);
    TakeUsersRecord(d, r, false);
    CheckDropFileExists(d, r.DropFilePath, kLocation);
    std::string s = d.files.ReadAt(r.DropFilePath, 0, kUsersSysRecord);
    if (s.size() < kUsersSysRecord) throw DosError{62, 0, "USERS.SYS is shorter than its record"};
    TakeUsersSys(r, s);
    d.rec = std::move(r);
  });
}

}  // namespace gatewright
