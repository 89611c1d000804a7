// The fixed-record files of PCBoard: PCBOARD.SYS (one 128-byte record about
// the call), the users file (400 bytes a user) and USERS.SYS (a 258-byte
// record of the current user). Offsets count from 0 within the record;
// numbers are little-endian; texts are padded on the right with blanks
// (USERS.SYS: with NULs). The readers keep each record whole so the writers
// can change their fields and put every other byte back as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace gatewright::pcboard {

constexpr size_t kSysRecord = 128;
constexpr size_t kUsersRecord = 400;
constexpr size_t kUsersSysRecord = 258;
constexpr int kLocation = 50;

struct Field {
  size_t offset;
  size_t width;
};

// PCBOARD.SYS.
constexpr Field kDisplayOn{0, 2}, kPrinterOn{2, 2}, kPageBellOn{4, 2}, kCallerAlarmOn{6, 2};
constexpr Field kSysopNext{8, 1}, kErrorCorrected{9, 2}, kGraphics{11, 1}, kNodeChat{12, 1};
constexpr Field kDteSpeed{13, 5}, kConnectSpeed{18, 5}, kUserRecord{23, 2}, kFirstName{25, 15};
constexpr Field kPassword{40, 12}, kLogonMinute{52, 2}, kMinutesUsed{54, 2}, kLogonTime{56, 5};
constexpr Field kMinutesAllowed{61, 2}, kKAllowed{63, 2}, kConference{65, 1};
constexpr Field kLanguage{80, 4}, kFullName{84, 25}, kMinutesLeft{109, 2}, kNode{111, 1};
constexpr Field kPortDigit{125, 1};

// The users file.
constexpr Field kCity{25, 24}, kBusinessPhone{61, 13}, kHomePhone{74, 13}, kLastCall{87, 6};
constexpr Field kExpert{98, 1}, kProtocol{99, 1}, kLastFileScan{101, 6}, kSecurity{107, 1};
constexpr Field kTimesOn{108, 2}, kPageLength{110, 1}, kUploads{111, 2}, kDownloads{113, 2};
constexpr Field kComment{123, 30}, kExpiration{185, 6};

// USERS.SYS.
namespace users_sys {
constexpr Field kWrittenFlag{39, 1}, kName{40, 26}, kCity{66, 25}, kPassword{91, 13};
constexpr Field kBusinessPhone{104, 14}, kHomePhone{118, 14}, kLastTime{134, 6};
constexpr Field kExpert{140, 1}, kProtocol{141, 1}, kSecurity{145, 2}, kTimesOn{147, 2};
constexpr Field kPageLength{149, 1}, kUploads{150, 2}, kDownloads{152, 2}, kLong154{154, 4};
constexpr Field kComment{158, 31}, kWord220{220, 2}, kExpirationDay{222, 2};
constexpr Field kInfoLine10{226, 2}, kLong228{228, 4}, kLong232{232, 4}, kByte236{236, 1};
constexpr Field kWord250{250, 4}, kMessagesLeft{254, 4};
}  // namespace users_sys

/// The field's bytes as they stand.
std::string Bytes(std::string_view rec, Field f);
/// The field's bytes, trimmed of blanks.
std::string Text(std::string_view rec, Field f);
/// The field's bytes with every NUL made a blank, then trimmed.
std::string NulText(std::string_view rec, Field f);
int16_t Int16(std::string_view rec, Field f);
int32_t Int32(std::string_view rec, Field f);
uint8_t Byte(std::string_view rec, Field f);

/// `text` left-aligned in the field, padded with blanks and cut to its width.
void PutText(std::string& rec, Field f, std::string_view text);
/// The low 16 bits of `value`.
void PutInt16(std::string& rec, Field f, int64_t value);
void PutInt32(std::string& rec, Field f, int32_t value);
/// `value` clamped to 0..255: the sysop's arrow keys have no bound.
void PutByte(std::string& rec, Field f, int64_t value);

/// "-1" or " 0" as PCBoard writes its flags.
std::string FlagText(int flag);

/// PCBoard's day number of a YYMMDD date, computed in 32 bits: 15 April 1993 gives 34073.
int32_t DayNumber(std::string_view yymmdd);

}  // namespace gatewright::pcboard
