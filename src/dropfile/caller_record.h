// The caller record: who the caller is, how they are connected, how much time
// they have, and every drop-file value the write-back must reproduce. Flags
// hold -1 for true and 0 for false, except LocalMode (1/0); ErrorCorrected holds
// what the reader of each format stores (-1 or 1).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dropfile/drop_file_kind.h"

namespace gatewright {

class Clock;

/// A numeric drop-file line whose value was clamped to its field's range:
/// which format and line, the line's text as read and the value stored.
struct ClampedLine {
  DropKind kind = DropKind::kNone;
  int line = 0;
  std::string text;
  int32_t value = 0;
  bool operator==(const ClampedLine&) const = default;
};

struct CallerRecord {
  // Drop-file identity.
  std::string DropFilePath;
  DropKind DropFileKind = DropKind::kNone;

  // Caller identity.
  std::string UserName, FirstName, LastName, UserAlias, UserPassword, UserCity;
  std::string HomePhone, BusinessPhone, BirthDate;
  int32_t SecurityLevel = 0;
  int16_t UserRecordNumber = 0;
  int16_t TimesOn = 0;
  int32_t Uploads = 0, Downloads = 0, UploadKTotal = 0, DownloadKTotal = 0;
  int32_t DownloadKToday = 0, DownloadKLimit = 0, FilesToday = 0;
  std::string LastCallDate;
  int16_t PageLength = 0;
  std::string ExpertMode, DefaultProtocol, ExpirationDate, LastFileScanDate, UserComment;
  std::string ConferenceNumber, ConferencesJoined;
  int16_t TimeAllowedMinutes = 0;
  int32_t BytesAllowed = 0;

  // Connection.
  std::string BaudRate, DteRate;
  int16_t ComPort = 0;
  int16_t LocalMode = 0;       // 1/0
  int16_t LocalDisplay = 0;    // -1/0
  int16_t ErrorCorrected = 0;  // per format
  int16_t ColorOn = 0, AnsiOn = 0;
  std::string GraphicsText;
  int16_t NodeNumber = 0;
  int32_t NodeNumberRead = 0;  // the node line's value before the clamp to NodeNumber's range
  int16_t PrinterOn = 0, PageBellOn = 0, CallerAlarmOn = 0;
  std::string SysopNextFlag;

  // Time.
  int16_t TimeLeftAtEntry = 0;
  int16_t DoorStartMinute = 0;
  int16_t LogonMinute = 0;
  std::string LogonTimeText;
  int32_t LogonSeconds = 0;
  int16_t TimeAdjustMinutes = 0;
  int16_t TimeLeft = 0;
  int16_t MinutesUsed = 0;

  // BBS and sysop.
  std::string BbsName, BbsSysopFirstName, BbsSysopLastName, BbsSysopName;
  std::string SysopFirstName, SysopLastName, SysopName;
  std::string BbsDisplayName;
  std::string UsersFilePath;

  // PCBoard write-back: fixed-layout buffers kept whole.
  std::string NodeChatStatus, LanguageExt;
  std::string PcboardSysBuffer;   // the 128-byte record; bytes after it stay on disk only
  std::string UsersRecordBuffer;  // the caller's 400-byte users-file record
  std::string UsersSysBuffer;     // the 258-byte USERS.SYS record

  // Pass-through fields, held only so the writer can reproduce the line.
  std::string BaudRateText, BaudLineText, ComPortText;
  int16_t DataBits = 0;
  std::string SecondsLeftText, EventTime, LastCallTime, MainDirPath, GenDirPath;
  std::string AnsiSupportedText, RecordLockingText;
  int16_t DefaultColor = 0, TimeCredits = 0, MaxDailyFiles = 0, DoorsOpened = 0, MessagesLeft = 0;
  std::string LogonTimeLine;
  std::string CallInfoLine10, CallInfoLine27, CallInfoLine36;
  int32_t CallInfoLine16 = 0;
  std::string CallInfoLine18, CallInfoLine24, CallInfoLine28, CallInfoLine32, CallInfoLine33,
      CallInfoLine34;
  int32_t SfDoorsLine8 = 0, SfDoorsLine25 = 0, SfDoorsLine16 = 0;
  std::string SfDoorsLine9, SfDoorsLine10, SfDoorsLine17, SfDoorsLine18, SfDoorsLine19,
      SfDoorsLine20, SfDoorsLine22, SfDoorsLine23, SfDoorsLine33;
  std::string TriBbsLine15;
  std::string UserInfoLine9, UserInfoLine12, UserInfoLine16;
  int16_t UserInfoLine10 = 0, UserInfoLine11 = 0, UserInfoLine13 = 0;
  int32_t UserInfoLine17 = 0, UserInfoLine18 = 0;
  int16_t UsersSysWord220 = 0, UsersSysByte236 = 0, UsersSysWord250 = 0;
  int32_t UsersSysLong154 = 0, UsersSysLong228 = 0, UsersSysLong232 = 0;

  // DOOR32.SYS: comm type (line 1) and the connection's handle (line 2).
  int16_t Door32CommType = 0;
  int32_t Door32Handle = -1;  // -1: the file names no handle

  /// Numeric drop-file lines whose value did not fit their field and was
  /// clamped: the writer puts the text back unless the door changed the value.
  std::vector<ClampedLine> ClampedLines;

  bool operator==(const CallerRecord&) const = default;
};

}  // namespace gatewright
