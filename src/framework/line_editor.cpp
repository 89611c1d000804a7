// The line editor: the answer's text, its wrapped screen lines and the echo's
// column, changed one key at a time with no screen or line in sight.
#include "framework/line_editor.h"

#include <algorithm>

namespace gatewright {

LineEditor::LineEditor(const LineRules& rules, std::string_view initial, int16_t startCol,
                       int16_t col)
    : rules_(rules), startCol_(startCol), col_(col), line_(initial) {}

std::string LineEditor::Text() const {
  std::string joined;
  for (const std::string& w : wrapped_) joined += w;
  return joined + line_;
}

LineEvent LineEditor::Key(char key) {
  justWrapped_ = false;
  justUnwrapped_ = false;
  rubbed_ = false;
  if (key == '\b') return Backspace();
  if (key == '\r') return LineEvent::kEnter;
  if (static_cast<unsigned char>(key) < 32) return LineEvent::kNothing;
  return Character(key);
}

// A line of no set length (the chat's) is full once its echo has reached the
// last column with no blank left to wrap at, or after its last wrapped line.
bool LineEditor::Full() const {
  if (rules_.maxLen == 0) {
    return col_ >= kLastCol &&
           (wrapped_.size() >= kMaxWrappedLines || line_.find(' ') == std::string::npos);
  }
  return Length() >= static_cast<size_t>(rules_.maxLen);
}

LineEvent LineEditor::Character(char c) {
  if (Length() > 0 && rules_.ending.find(c) != std::string_view::npos) return LineEvent::kEnter;
  if (rules_.skipped.find(c) != std::string_view::npos) return LineEvent::kSkipped;
  if (Length() == 0 && rules_.skippedAtStart.find(c) != std::string_view::npos) {
    return LineEvent::kSkipped;
  }
  // The keys past a full line cost one bell in all until the line changes:
  // a paste gets nothing more back however long it is.
  if (Full()) {
    if (bellRung_) return LineEvent::kDropped;
    bellRung_ = true;
    return LineEvent::kBell;
  }
  line_.push_back(c);
  if (rules_.echo) col_ = std::min<int16_t>(kLastCol, static_cast<int16_t>(col_ + 1));
  Wrap();
  if (rules_.endsWhenFull && rules_.maxLen > 0 && Length() >= static_cast<size_t>(rules_.maxLen)) {
    return LineEvent::kEndedFull;
  }
  return LineEvent::kTaken;
}

// At the last column the line breaks at its last blank: the word after it
// goes down to the next screen line.
void LineEditor::Wrap() {
  if (col_ < kLastCol || wrapped_.size() >= kMaxWrappedLines) return;
  const size_t blank = line_.rfind(' ');
  if (blank == std::string::npos) return;
  const size_t kept = blank + 1;  // up to and including the blank
  wrapped_.push_back(line_.substr(0, kept));
  wrappedLen_ += kept;
  line_.erase(0, kept);
  col_ = static_cast<int16_t>(1 + line_.size());
  justWrapped_ = true;
}

LineEvent LineEditor::Backspace() {
  bellRung_ = false;
  if (line_.empty() && wrapped_.empty()) {
    return rules_.backOut ? LineEvent::kBackedOut : LineEvent::kNothing;
  }
  if (!line_.empty()) {
    line_.pop_back();
    col_ = col_ > 1 ? static_cast<int16_t>(col_ - 1) : kLastCol;
    rubbed_ = true;
  }
  if (line_.empty() && !wrapped_.empty()) {
    // Back into the previous screen line, just after the blank it broke at.
    line_ = wrapped_.back();
    const auto len = static_cast<int16_t>(line_.size());
    col_ = static_cast<int16_t>(wrapped_.size() == 1 ? len + startCol_ : len + 1);
    wrapped_.pop_back();
    wrappedLen_ -= line_.size();
    justUnwrapped_ = true;
  }
  return LineEvent::kRubOut;
}

}  // namespace gatewright
