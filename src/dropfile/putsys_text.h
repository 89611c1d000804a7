// Building the lines of a text drop file for the write-back and replacing
// the file whole under the name it was found by.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "door.h"

namespace gatewright {

/// The lines of a text drop file being written, numbered from 1 in the order added.
class DropFileText {
 public:
  explicit DropFileText(const CallerRecord& rec) : rec_(rec) {}

  void Text(std::string_view text) { lines_.emplace_back(text); }
  /// The value in decimal, or the line's text as read when it was clamped
  /// on reading and the value is still the clamped one.
  void Number(int64_t value);
  /// As Number, with one leading blank when the value is not negative.
  void BlankLedNumber(int64_t value);
  /// "Y" when `flag` holds `yes`, else "N".
  void YesNo(int flag, int yes) { Text(flag == yes ? "Y" : "N"); }

  int Count() const { return static_cast<int>(lines_.size()); }
  /// Replaces the drop file whole, keeping its mode.
  void WriteTo(Door& d, std::string_view path) const;

 private:
  /// The kept text of the next line when its value is unchanged, else nullptr.
  const std::string* Kept(int64_t value) const;

  const CallerRecord& rec_;
  std::vector<std::string> lines_;
};

}  // namespace gatewright
