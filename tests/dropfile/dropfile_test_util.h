// Helpers of the drop-file tests: drop files built from lines, and a field by
// field comparison of caller records so a failed round trip names the field.
#pragma once

#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "dropfile/caller_record.h"
#include "dropfile/getsys_check.h"

namespace gatewright {

/// The fault a reader reported for its drop file; nullopt when it returned.
template <class F>
std::optional<DropFileFault> FaultOf(F&& read) {
  try {
    std::forward<F>(read)();
  } catch (const DropFileFault& fault) {
    return fault;
  }
  return std::nullopt;
}

/// The location a reader reported its drop file missing at; -1 for no such fault.
template <class F>
int MissingAt(F&& read) {
  const std::optional<DropFileFault> fault = FaultOf(std::forward<F>(read));
  return fault && fault->kind == DropFileFault::Kind::kMissing ? fault->location : -1;
}

/// Lines joined with `end` after each.
inline std::string Lines(const std::vector<std::string>& lines, const std::string& end = "\r\n") {
  std::string s;
  for (const auto& l : lines) s += l + end;
  return s;
}

/// The same lines with LF ends, except every third with CR LF.
inline std::string MixedLines(const std::vector<std::string>& lines) {
  std::string s;
  for (size_t i = 0; i < lines.size(); ++i) s += lines[i] + (i % 3 == 0 ? "\r\n" : "\n");
  return s;
}

#define TALLIMAR_RECORD_FIELDS(X)                                                                    \
  X(DropFilePath)                                                                                    \
  X(DropFileKind) X(UserName) X(FirstName) X(LastName) X(UserAlias) X(UserPassword) X(UserCity) X(   \
      HomePhone) X(BusinessPhone) X(BirthDate) X(SecurityLevel) X(UserRecordNumber) X(TimesOn)       \
      X(Uploads) X(Downloads) X(UploadKTotal) X(DownloadKTotal) X(DownloadKToday) X(                 \
          DownloadKLimit) X(FilesToday) X(LastCallDate) X(PageLength) X(ExpertMode)                  \
          X(DefaultProtocol) X(ExpirationDate) X(LastFileScanDate) X(UserComment) X(                 \
              ConferenceNumber) X(ConferencesJoined) X(TimeAllowedMinutes) X(BytesAllowed)           \
              X(BaudRate) X(DteRate) X(ComPort) X(LocalMode) X(LocalDisplay) X(ErrorCorrected) X(    \
                  ColorOn) X(AnsiOn) X(GraphicsText) X(NodeNumber) X(PrinterOn) X(PageBellOn)        \
                  X(CallerAlarmOn) X(SysopNextFlag) X(TimeLeftAtEntry) X(DoorStartMinute) X(         \
                      LogonMinute) X(LogonTimeText) X(LogonSeconds) X(TimeAdjustMinutes) X(TimeLeft) \
                      X(MinutesUsed) X(BbsName) X(BbsSysopFirstName) X(BbsSysopLastName) X(          \
                          BbsSysopName) X(SysopFirstName) X(SysopLastName) X(SysopName)              \
                          X(BbsDisplayName) X(UsersFilePath) X(NodeChatStatus) X(LanguageExt) X(     \
                              PcboardSysBuffer) X(UsersRecordBuffer) X(UsersSysBuffer)               \
                              X(BaudRateText) X(BaudLineText) X(ComPortText) X(DataBits) X(          \
                                  SecondsLeftText) X(EventTime) X(LastCallTime) X(MainDirPath)       \
                                  X(GenDirPath) X(AnsiSupportedText) X(RecordLockingText) X(         \
                                      DefaultColor) X(TimeCredits) X(MaxDailyFiles) X(DoorsOpened)   \
                                      X(MessagesLeft) X(LogonTimeLine) X(CallInfoLine10) X(          \
                                          CallInfoLine27) X(CallInfoLine36) X(CallInfoLine16)        \
                                          X(CallInfoLine18) X(CallInfoLine24) X(CallInfoLine28) X(   \
                                              CallInfoLine32) X(CallInfoLine33) X(CallInfoLine34)    \
                                              X(SfDoorsLine8) X(SfDoorsLine25) X(SfDoorsLine16) X(   \
                                                  SfDoorsLine9) X(SfDoorsLine10) X(SfDoorsLine17)    \
                                                  X(SfDoorsLine18) X(SfDoorsLine19) X(               \
                                                      SfDoorsLine20) X(SfDoorsLine22)                \
                                                      X(SfDoorsLine23) X(SfDoorsLine33) X(           \
                                                          TriBbsLine15) X(UserInfoLine9)             \
                                                          X(UserInfoLine12) X(UserInfoLine16) X(     \
                                                              UserInfoLine10) X(UserInfoLine11)      \
                                                              X(UserInfoLine13) X(UserInfoLine17)    \
                                                                  X(UserInfoLine18) X(               \
                                                                      UsersSysWord220)               \
                                                                      X(UsersSysByte236) X(          \
                                                                          UsersSysWord250)           \
                                                                          X(UsersSysLong154) X(      \
                                                                              UsersSysLong228)       \
                                                                              X(UsersSysLong232) X(  \
                                                                                  Door32CommType)    \
                                                                                  X(Door32Handle)

inline std::ostream& operator<<(std::ostream& os, DropKind kind) { return os << int(kind); }

/// The fields in which two records differ, one "Name: a | b" line each; empty when equal.
inline std::string RecordDiff(const CallerRecord& a, const CallerRecord& b) {
  std::ostringstream out;
#define TALLIMAR_DIFF_FIELD(f) \
  if (!(a.f == b.f)) out << #f ": " << a.f << " | " << b.f << "\n";
  TALLIMAR_RECORD_FIELDS(TALLIMAR_DIFF_FIELD)
#undef TALLIMAR_DIFF_FIELD
  if (!(a.ClampedLines == b.ClampedLines)) out << "ClampedLines differ\n";
  return out.str();
}

}  // namespace gatewright
