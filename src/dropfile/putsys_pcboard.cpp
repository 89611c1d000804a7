// The PCBoard writers. Each record is written in place over the bytes it
// was read from: the users record under a record lock (other nodes share the
// file), PCBOARD.SYS and USERS.SYS with every byte after their record left
// as it is (today's BBS software writes 144- or 148-byte PCBOARD.SYS files).
#include "dropfile/PUTSYS.h"
#include "dropfile/line_reader.h"
#include "dropfile/pcboard_layout.h"
#include "text/dos_error.h"

namespace gatewright {
namespace {

using namespace pcboard;

/// The users record: checked to lie inside the users file before anything is written.
void WriteUsersRecord(Door& d) {
  const CallerRecord& r = d.rec;
  const int n = r.UserRecordNumber;
  const uint64_t offset = uint64_t(n < 1 ? 0 : n - 1) * kUsersRecord;
  if (n < 1 || d.files.Size(r.UsersFilePath) < offset + kUsersRecord) {
    throw DosError{63, 0, "users record " + std::to_string(n) + " is not in the users file"};
  }
  std::string u = r.UsersRecordBuffer;
  if (u.size() != kUsersRecord) u = d.files.ReadAt(r.UsersFilePath, offset, kUsersRecord);
  PutText(u, kCity, r.UserCity);
  PutText(u, kBusinessPhone, r.BusinessPhone);
  PutText(u, kHomePhone, r.HomePhone);
  // MM-DD-YY back to YYMMDD.
  PutText(u, kLastCall,
          Right(r.LastCallDate, 2) + Mid(r.LastCallDate, 1, 2) + Mid(r.LastCallDate, 4, 2));
  PutText(u, kExpert, r.ExpertMode);
  PutText(u, kProtocol, r.DefaultProtocol);
  PutText(u, kLastFileScan, r.LastFileScanDate);
  PutByte(u, kSecurity, r.SecurityLevel);
  PutInt16(u, kTimesOn, r.TimesOn);
  PutByte(u, kPageLength, r.PageLength);
  PutInt16(u, kUploads, r.Uploads);
  PutInt16(u, kDownloads, r.Downloads);
  PutText(u, kComment, r.UserComment);
  PutText(u, kExpiration, r.ExpirationDate);
  d.files.WriteAt(r.UsersFilePath, offset, u, RangeLock::kHeld);
}

/// The PCBOARD.SYS record; leaves BytesAllowed holding the kilobytes written.
void UpdatePcboardSys(Door& d, const std::string& path, bool language) {
  CallerRecord& r = d.rec;
  std::string s = r.PcboardSysBuffer.substr(0, kSysRecord);
  if (s.size() != kSysRecord) s = d.files.ReadAt(path, 0, kSysRecord);
  PutText(s, kDisplayOn, FlagText(r.LocalDisplay));
  PutText(s, kPrinterOn, FlagText(r.PrinterOn));
  PutText(s, kPageBellOn, FlagText(r.PageBellOn));
  PutText(s, kCallerAlarmOn, FlagText(r.CallerAlarmOn));
  PutText(s, kSysopNext, r.SysopNextFlag);
  PutText(s, kGraphics, r.GraphicsText);
  PutText(s, kNodeChat, r.NodeChatStatus);
  PutInt16(s, kMinutesUsed, r.MinutesUsed);
  const int32_t k_allowed = r.BytesAllowed / 1024;
  PutInt16(s, kKAllowed, k_allowed);
  if (language) PutText(s, kLanguage, TrimBlanks(r.LanguageExt));
  PutInt16(s, kMinutesLeft, r.TimeLeft);
  d.files.WriteAt(path, 0, s, RangeLock::kNone);
  r.BytesAllowed = k_allowed;
}

/// A 32-bit field read as its low 16 bits: the bytes stay as read while
/// the value is unchanged, so a count beyond 16 bits is not cut down.
void PutWordOfLong(std::string& s, Field f, int16_t value) {
  if (static_cast<int16_t>(Int32(s, f)) != value) PutInt32(s, f, value);
}

void WriteUsersSysHeader(Door& d) {
  namespace us = users_sys;
  const CallerRecord& r = d.rec;
  std::string s = r.UsersSysBuffer.substr(0, kUsersSysRecord);
  if (s.size() != kUsersSysRecord) s = d.files.ReadAt(r.DropFilePath, 0, kUsersSysRecord);
  PutByte(s, us::kWrittenFlag, 1);
  PutText(s, us::kLastTime, d.clock.TimeText().substr(0, 5));
  PutText(s, us::kProtocol, r.DefaultProtocol);
  PutInt16(s, us::kSecurity, r.SecurityLevel);
  PutByte(s, us::kPageLength, r.PageLength);
  PutInt16(s, us::kUploads, r.Uploads);
  PutInt16(s, us::kDownloads, r.Downloads);
  PutInt32(s, us::kLong154, r.UsersSysLong154);
  PutInt16(s, us::kWord220, int32_t{r.TimeAdjustMinutes} + r.UsersSysWord220);
  PutInt16(s, us::kExpirationDay, DayNumber(r.ExpirationDate));
  PutInt16(s, us::kInfoLine10, r.UserInfoLine10);
  PutInt32(s, us::kLong228, r.UsersSysLong228);
  PutInt32(s, us::kLong232, r.UsersSysLong232);
  PutByte(s, us::kByte236, r.UsersSysByte236);
  PutWordOfLong(s, us::kWord250, r.UsersSysWord250);
  PutWordOfLong(s, us::kMessagesLeft, r.MessagesLeft);
  d.files.WriteAt(r.DropFilePath, 0, s, RangeLock::kNone);
}

}  // namespace

void WritePcboardSys(Door& d) {
  AtLocation(kLocation, [&] {
    WriteUsersRecord(d);
    UpdatePcboardSys(d, d.rec.DropFilePath, true);
  });
}

void WriteUsersSys(Door& d) {
  AtLocation(kLocation, [&] {
    WriteUsersRecord(d);
    const std::string& p = d.rec.DropFilePath;
    UpdatePcboardSys(d, p.substr(0, p.size() - std::min<size_t>(9, p.size())) + "PCBOARD.SYS",
                     false);
    WriteUsersSysHeader(d);
  });
}

}  // namespace gatewright
