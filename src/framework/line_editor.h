// The line editor of a question: what the keys typed make of the answer,
// apart from the screen, the watches and the sysop's keys. It keeps the
// answer's text and a model of the echo's column, and tells for each key what
// the screen has to show; GetInput draws that and does the waiting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gatewright {

/// The rules of one answer.
struct LineRules {
  /// Characters the answer holds; 0 for a line of no set length (the chat's),
  /// which wraps at its last blank and is full at the last column.
  int maxLen = 0;
  /// A full answer ends by itself (a field of fixed length); otherwise the
  /// keys past the length ring the bell once and are dropped until Enter.
  bool endsWhenFull = false;
  /// Keys passed over, never taken (separators typed by habit).
  std::string_view skipped = {};
  /// A backspace on the empty line ends the answer as backed out.
  bool backOut = false;
  /// Keys that end a line holding something, as Enter does.
  std::string_view ending = {};
  /// Keys passed over while the line is empty.
  std::string_view skippedAtStart = {};
  /// The characters are echoed, so the column moves on with them.
  bool echo = true;
};

/// What one key did.
enum class LineEvent {
  kNothing,    // not a key of the line (a control byte, a byte not taken)
  kSkipped,    // a separator passed over: typed on purpose, but no character
  kTaken,      // a character added; echo it (then the wrap, if any)
  kBell,       // the line is full: the bell rings, this once
  kDropped,    // the line is full and the bell has rung: nothing at all
  kRubOut,     // the last character taken back (then the unwrap, if any)
  kEnter,      // Enter: the answer is complete
  kEndedFull,  // a character filled a field that ends by itself
  kBackedOut,  // a backspace on the empty line that may back out
};

class LineEditor {
 public:
  /// The echo's last column, and the screen lines a line may wrap over.
  static constexpr int16_t kLastCol = 80;
  static constexpr size_t kMaxWrappedLines = 20;

  /// `initial` stands before the cursor already; `startCol` is the column the
  /// line's first screen line starts at, `col` where the cursor is now.
  LineEditor(const LineRules& rules, std::string_view initial, int16_t startCol, int16_t col);

  /// One key: a single byte, backspace as 8, Enter as 13.
  LineEvent Key(char key);

  /// The whole answer, wrapped lines and all.
  std::string Text() const;
  /// The text on the cursor's screen line.
  const std::string& Line() const { return line_; }
  size_t Length() const { return line_.size() + wrappedLen_; }
  int16_t Column() const { return col_; }
  /// Screen lines the answer went down (wrap) less those it came back up.
  size_t WrappedLines() const { return wrapped_.size(); }

  /// Of the last kTaken: the line broke at its last blank; the cursor's line
  /// is now the word after it, whose cells above are blanked.
  bool JustWrapped() const { return justWrapped_; }
  /// Of the last kRubOut: the cursor went back up to the end of the screen
  /// line before (or, with nothing rubbed, only that).
  bool JustUnwrapped() const { return justUnwrapped_; }
  bool Rubbed() const { return rubbed_; }

 private:
  LineEvent Backspace();
  LineEvent Character(char c);
  bool Full() const;
  void Wrap();

  LineRules rules_;
  int16_t startCol_;
  int16_t col_;
  std::string line_;
  std::vector<std::string> wrapped_;
  size_t wrappedLen_ = 0;
  bool bellRung_ = false;
  bool justWrapped_ = false;
  bool justUnwrapped_ = false;
  bool rubbed_ = false;
};

}  // namespace gatewright
