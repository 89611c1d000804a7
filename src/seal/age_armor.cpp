/*
 * Recognises age's text armor and decodes it. IsArmored and Dearmor both walk the file with a
 * Lines cursor and find the begin line through FirstLine, so they agree on what counts as armored.
 * Dearmor then decodes line by line up to the end line and checks what is left over; it gives the
 * whole binary or nothing.
 */
#include "seal/age_armor.h"

#include "seal/base64.h"

namespace tallimar::seal {

namespace {

// Blank space allowed around the armor, as age allows it.
constexpr size_t kMaxOutsideSpace = 1024;
constexpr size_t kColumns = 64;
// 48 bytes from 64 characters. A 64-column line that ends in padding decodes to 46 or 47, so
// Dearmor treats it as short and therefore last.
constexpr size_t kBytesPerLine = kColumns / 4 * 3;

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool AllSpace(std::string_view s) {
  for (char c : s) {
    if (!IsSpace(c)) return false;
  }
  return true;
}

class Lines {
 public:
  explicit Lines(std::string_view text) : text_(text) {}

  // The next line without its LF or CR LF; nullopt at the end of the text.
  std::optional<std::string_view> Next() {
    if (pos_ >= text_.size()) return std::nullopt;
    size_t nl = text_.find('\n', pos_);
    size_t end = nl == std::string_view::npos ? text_.size() : nl;
    std::string_view line = text_.substr(pos_, end - pos_);
    pos_ = nl == std::string_view::npos ? text_.size() : nl + 1;
    if (line.ends_with('\r')) line.remove_suffix(1);
    return line;
  }
  size_t Pos() const { return pos_; }
  std::string_view Rest() const { return text_.substr(pos_); }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

// The first line that is not blank, within the space allowed before it.
std::optional<std::string_view> FirstLine(Lines& lines) {
  while (std::optional<std::string_view> line = lines.Next()) {
    if (!AllSpace(*line)) return line;
    // Measured after the blank line is consumed, newline included: 1024 bare newlines before the
    // armor pass, 1025 do not.
    if (lines.Pos() > kMaxOutsideSpace) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

bool IsArmored(std::string_view file) {
  Lines lines(file);
  std::optional<std::string_view> first = FirstLine(lines);
  // The match is exact, so an indented begin line makes the file count as not armored.
  return first && *first == kArmorBegin;
}

std::optional<std::string> Dearmor(std::string_view file, std::string& why) {
  auto fail = [&](const char* text) -> std::optional<std::string> {
    why = text;
    return std::nullopt;
  };
  Lines lines(file);
  std::optional<std::string_view> first = FirstLine(lines);
  if (!first || *first != kArmorBegin) return fail("the armor's first line is missing");
  std::string out;
  for (;;) {
    std::optional<std::string_view> line = lines.Next();
    if (!line) return fail("the armor has no end line");
    if (*line == kArmorEnd) break;
    if (line->empty()) return fail("an empty line inside the armor");
    if (line->size() > kColumns) return fail("an armor line is longer than 64 columns");
    std::optional<std::string> bytes = Base64DecodePadded(*line);
    if (!bytes) return fail("an armor line is not canonical padded base64");
    out += *bytes;
    // 100 bytes arrive as 48, 48 and 4, and the end line is taken here; 96 bytes have no short
    // line, and the test at the loop's head takes it. Either way the cursor ends just past the end
    // line, where Rest() has to start.
    if (bytes->size() < kBytesPerLine) {
      // Only the last line is short, and the end line follows it.
      line = lines.Next();
      if (!line || *line != kArmorEnd) return fail("a short armor line is not the last one");
      break;
    }
  }
  std::string_view rest = lines.Rest();
  if (!AllSpace(rest)) return fail("something follows the armor's end line");
  if (rest.size() >= kMaxOutsideSpace) return fail("too much blank space after the armor");
  return out;
}

}  // namespace tallimar::seal
