// Small PCBoard fixtures: a PCBOARD.SYS record, a users file of two records
// (the caller is record 2), PCBOARD.DAT naming it and a USERS.SYS header.
// Bytes the door never reads are filled with marks, so a test can see that
// they come back as they were.
#pragma once

#include <cstdint>
#include <string>

#include "fakes/test_door.h"

namespace gatewright::fixture {

inline void Put(std::string& rec, size_t offset, const std::string& text, size_t width,
                char pad = ' ') {
  std::string s = text.substr(0, width);
  s.resize(width, pad);
  rec.replace(offset, width, s);
}

inline void PutLe(std::string& rec, size_t offset, int64_t value, size_t width) {
  for (size_t i = 0; i < width; ++i) rec[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

inline int64_t GetLe(const std::string& rec, size_t offset, size_t width, bool sign = true) {
  uint64_t v = 0;
  for (size_t i = width; i-- > 0;) v = (v << 8) | static_cast<uint8_t>(rec[offset + i]);
  if (sign && width < 8 && (v >> (8 * width - 1)) & 1) v |= ~uint64_t{0} << (8 * width);
  return static_cast<int64_t>(v);
}

inline std::string PcboardSys() {
  std::string s(128, '#');
  Put(s, 0, "-1", 2);
  Put(s, 2, " 0", 2);
  Put(s, 4, "-1", 2);
  Put(s, 6, " 0", 2);
  Put(s, 8, "X", 1);
  Put(s, 9, "-1", 2);
  Put(s, 11, "Y", 1);
  Put(s, 12, "A", 1);
  Put(s, 13, "38400", 5);
  Put(s, 18, "19200", 5);
  PutLe(s, 23, 2, 2);
  Put(s, 25, "JOHN", 15);
  Put(s, 40, "SECRET", 12);
  PutLe(s, 52, 545, 2);
  PutLe(s, 54, 5, 2);
  Put(s, 56, "09:05", 5);
  PutLe(s, 61, 90, 2);
  PutLe(s, 63, 40, 2);
  Put(s, 65, "1", 1);
  Put(s, 80, "ENG ", 4);
  Put(s, 84, "JOHN Q PUBLIC", 25);
  PutLe(s, 109, 60, 2);
  PutLe(s, 111, 3, 1);
  Put(s, 112, "%%%%%%%%%%%%%", 13);
  Put(s, 125, "1", 1);
  Put(s, 126, "&&", 2);
  return s;
}

inline std::string UsersRecord() {
  std::string u(400, 'u');
  Put(u, 25, "SPRINGFIELD", 24);
  Put(u, 61, "217-555-0199", 13);
  Put(u, 74, "217-555-0100", 13);
  Put(u, 87, "930415", 6);
  Put(u, 98, "N", 1);
  Put(u, 99, "Z", 1);
  Put(u, 101, "930414", 6);
  PutLe(u, 107, 110, 1);
  PutLe(u, 108, 42, 2);
  PutLe(u, 110, 24, 1);
  PutLe(u, 111, 5, 2);
  PutLe(u, 113, -2, 2);
  Put(u, 123, "LIKES DOORS", 30);
  Put(u, 185, "991231", 6);
  return u;
}

inline std::string OtherUsersRecord() {
  return std::string(400, 'o');
}

inline std::string PcboardDat(const std::string& users_path, const std::string& end = "\r\n") {
  std::string dat;
  for (int i = 1; i <= 28; ++i) dat += "line " + std::to_string(i) + end;
  return dat + users_path + end + "line 30" + end;
}

inline std::string UsersSys() {
  std::string s(258, '\0');
  Put(s, 0, "header-bytes", 39, '*');
  Put(s, 40, "JOHN Q PUBLIC", 26, '\0');
  Put(s, 66, "SPRINGFIELD", 25, '\0');
  Put(s, 91, "SECRET", 13, '\0');
  Put(s, 104, "217-555-0199", 14);
  Put(s, 118, "217-555-0100", 14);
  Put(s, 132, "dd", 2);
  Put(s, 134, "08:00 ", 6);
  PutLe(s, 140, 1, 1);
  Put(s, 141, "Z", 1);
  Put(s, 142, "ppp", 3);
  PutLe(s, 145, 110, 2);
  PutLe(s, 147, 42, 2);
  PutLe(s, 149, 24, 1);
  PutLe(s, 150, 5, 2);
  PutLe(s, 152, 9, 2);
  PutLe(s, 154, 123456, 4);
  Put(s, 158, "LIKES DOORS", 31, '\0');
  Put(s, 189, "not read", 31, '=');
  PutLe(s, 220, 7, 2);
  PutLe(s, 222, 1, 2);
  Put(s, 224, "??", 2);
  PutLe(s, 226, 33, 2);
  PutLe(s, 228, 70000, 4);
  PutLe(s, 232, -5, 4);
  PutLe(s, 236, 200, 1);
  Put(s, 237, "thirteen.....", 13);
  PutLe(s, 250, 11, 4);
  PutLe(s, 254, 70000, 4);  // more than 16 bits
  return s;
}

/// PCB/PCBOARD.SYS (with `tail` after its record), PCB/PCBOARD.DAT, PCB/USERS,
/// PCB/USERS.SYS on a fresh test door.
inline void PutAll(TestDoor& t, const std::string& tail = "") {
  t.files.Put("PCB/PCBOARD.SYS", PcboardSys() + tail);
  t.files.Put("PCB/PCBOARD.DAT", PcboardDat("PCB/USERS"));
  t.files.Put("PCB/USERS", OtherUsersRecord() + UsersRecord());
  t.files.Put("PCB/USERS.SYS", UsersSys());
}

}  // namespace gatewright::fixture
