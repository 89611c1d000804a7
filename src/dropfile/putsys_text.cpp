#include "dropfile/putsys_text.h"

#include "text/text_lines.h"

namespace gatewright {

const std::string* DropFileText::Kept(int64_t value) const {
  int line = Count() + 1;
  for (const ClampedLine& c : rec_.ClampedLines) {
    if (c.kind == rec_.DropFileKind && c.line == line && c.value == value) return &c.text;
  }
  return nullptr;
}

void DropFileText::Number(int64_t value) {
  if (const std::string* kept = Kept(value)) {
    Text(*kept);
  } else {
    Text(std::to_string(value));
  }
}

void DropFileText::BlankLedNumber(int64_t value) {
  if (const std::string* kept = Kept(value)) {
    Text(*kept);
  } else {
    Text((value < 0 ? "" : " ") + std::to_string(value));
  }
}

void DropFileText::WriteTo(Door& d, std::string_view path) const {
  d.files.ReplaceWhole(path, JoinCrLf(lines_), 0644, ModeRule::kKeepOld);
}

}  // namespace gatewright
