#include "dropfile/pcboard_layout.h"

#include <algorithm>

#include "dropfile/line_reader.h"
#include "text/numeric.h"

namespace gatewright::pcboard {

std::string Bytes(std::string_view rec, Field f) {
  if (f.offset >= rec.size()) return "";
  return std::string(rec.substr(f.offset, f.width));
}

std::string Text(std::string_view rec, Field f) {
  return TrimBlanks(Bytes(rec, f));
}

std::string NulText(std::string_view rec, Field f) {
  std::string s = Bytes(rec, f);
  std::replace(s.begin(), s.end(), '\0', ' ');
  return TrimBlanks(s);
}

namespace {

uint32_t Unsigned(std::string_view rec, Field f) {
  std::string b = Bytes(rec, f);
  uint32_t v = 0;
  for (size_t i = b.size(); i-- > 0;) v = (v << 8) | static_cast<uint8_t>(b[i]);
  return v;
}

void PutUnsigned(std::string& rec, Field f, uint32_t v) {
  for (size_t i = 0; i < f.width && f.offset + i < rec.size(); ++i) {
    rec[f.offset + i] = static_cast<char>(v & 0xFF);
    v >>= 8;
  }
}

}  // namespace

int16_t Int16(std::string_view rec, Field f) {
  return static_cast<int16_t>(Unsigned(rec, f));
}
int32_t Int32(std::string_view rec, Field f) {
  return static_cast<int32_t>(Unsigned(rec, f));
}
uint8_t Byte(std::string_view rec, Field f) {
  return static_cast<uint8_t>(Unsigned(rec, f));
}

void PutText(std::string& rec, Field f, std::string_view text) {
  std::string padded(text.substr(0, f.width));
  padded.resize(f.width, ' ');
  if (f.offset + f.width <= rec.size()) rec.replace(f.offset, f.width, padded);
}

void PutInt16(std::string& rec, Field f, int64_t value) {
  PutUnsigned(rec, f, static_cast<uint32_t>(value) & 0xFFFF);
}

void PutInt32(std::string& rec, Field f, int32_t value) {
  PutUnsigned(rec, f, static_cast<uint32_t>(value));
}

void PutByte(std::string& rec, Field f, int64_t value) {
  PutUnsigned(rec, f, static_cast<uint32_t>(std::clamp<int64_t>(value, 0, 255)));
}

std::string FlagText(int flag) {
  std::string s = (flag < 0 ? "" : " ") + std::to_string(flag);
  s.resize(2, ' ');
  return s;
}

int32_t DayNumber(std::string_view yymmdd) {
  static const int32_t kMonthStart[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  int32_t year = int32_t{ClampedValue16(Mid(yymmdd, 1, 2))} + 1900;
  int32_t month = ClampedValue16(Mid(yymmdd, 3, 2));
  int32_t day = ClampedValue16(Mid(yymmdd, 5, 2));
  int32_t n = (year - 1900) * 36525 / 100 + day;
  if (month >= 1 && month <= 12) n += kMonthStart[month - 1];
  return n;
}

}  // namespace gatewright::pcboard
