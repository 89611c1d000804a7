#include "order/clear_numbers.h"

#include <algorithm>

#include "seal/card_mask.h"

namespace tallimar {

namespace {

constexpr size_t kWholeNumberDigits = 12;
constexpr std::string_view kSeparator = "\",\"";
constexpr std::string_view kCardLine = "  Card Used, Number & Exp: ";

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Where the ledger line's third field lies: [begin, end); npos when the line
// has no third field. A field never holds a double quote (the door writes one
// as a single quote), so the separators are the only "," pairs in quotes.
std::pair<size_t, size_t> CardField(std::string_view line) {
  if (!line.starts_with("\"")) return {std::string_view::npos, 0};
  size_t first = line.find(kSeparator);
  if (first == std::string_view::npos) return {first, 0};
  size_t begin = line.find(kSeparator, first + kSeparator.size());
  if (begin == std::string_view::npos) return {begin, 0};
  begin += kSeparator.size();
  size_t end = line.find('"', begin);
  if (end == std::string_view::npos) return {end, 0};
  return {begin, end};
}

bool WholeNumber(std::string_view text) {
  size_t digits = 0;
  for (char c : text) {
    if (c == '*') return false;
    digits += IsDigit(c) ? 1 : 0;
  }
  return digits >= kWholeNumberDigits;
}

// The run of digits and dashes on the card line that holds a whole number:
// [begin, end) within `text`, or npos.
std::pair<size_t, size_t> NoticeNumber(std::string_view text) {
  size_t line = text.find(kCardLine);
  if (line == std::string_view::npos) return {line, 0};
  size_t at = line + kCardLine.size();
  const size_t stop = std::min(text.find('\r', at), text.find('\n', at));
  while (at < stop && at < text.size()) {
    if (!IsDigit(text[at])) {
      ++at;
      continue;
    }
    size_t end = at;
    while (end < stop && end < text.size() && (IsDigit(text[end]) || text[end] == '-')) ++end;
    const bool masked = end < text.size() && text[end] == '*';
    if (!masked && WholeNumber(text.substr(at, end - at))) return {at, end};
    at = end + 1;
  }
  return {std::string_view::npos, 0};
}

}  // namespace

bool LedgerLineIsClear(std::string_view line) {
  auto [begin, end] = CardField(line);
  return begin != std::string_view::npos && WholeNumber(line.substr(begin, end - begin));
}

std::string MaskLedgerLine(std::string_view line) {
  auto [begin, end] = CardField(line);
  std::string out(line);
  // Only a whole number is masked: masking a masked one again would hide
  // the issuer's digits that a short number's mask never kept.
  if (begin == std::string_view::npos || !WholeNumber(line.substr(begin, end - begin))) return out;
  return out.replace(begin, end - begin, seal::MaskCardNumber(line.substr(begin, end - begin)));
}

bool HoldsClearLedgerLine(std::string_view text) {
  bool clear = false;
  LedgerLineSplitter lines;
  lines.Feed(text, true,
             [&](const LedgerLineView& l) { clear = clear || LedgerLineIsClear(l.text); });
  return clear;
}

bool NoticeIsClear(std::string_view text) {
  return NoticeNumber(text).first != std::string_view::npos;
}

std::string MaskNotice(std::string_view text) {
  auto [begin, end] = NoticeNumber(text);
  std::string out(text);
  if (begin == std::string_view::npos) return out;
  return out.replace(begin, end - begin, seal::MaskCardNumber(text.substr(begin, end - begin)));
}

void LedgerLineSplitter::Emit(std::string_view end, const Sink& sink) {
  sink(LedgerLineView{carry_.str(), end});
  seal::Wipe(carry_.str());
  carry_.str().clear();
}

// Text of the current line, cut into stretches of kLongestLedgerLine.
void LedgerLineSplitter::Take(std::string_view text, const Sink& sink) {
  if (carry_.str().capacity() < kLongestLedgerLine) carry_.str().reserve(kLongestLedgerLine);
  while (!text.empty()) {
    const size_t n = std::min(text.size(), kLongestLedgerLine - carry_.str().size());
    carry_.str().append(text.substr(0, n));
    text.remove_prefix(n);
    if (carry_.str().size() == kLongestLedgerLine) Emit("", sink);
  }
}

// One line's worth of `piece` from `at`; where the next one begins.
size_t LedgerLineSplitter::Line(std::string_view piece, size_t at, const Sink& sink) {
  const size_t stop = piece.find_first_of("\r\n", at);
  const std::string_view text =
      piece.substr(at, (stop == std::string_view::npos ? piece.size() : stop) - at);
  if (stop == std::string_view::npos) {
    Take(text, sink);
    return piece.size();
  }
  const bool cr = piece[stop] == '\r';
  if (cr && stop + 1 == piece.size()) {
    // An LF at the start of the next piece may belong to this CR.
    Take(text, sink);
    pending_cr_ = true;
    return piece.size();
  }
  const size_t end = cr && piece[stop + 1] == '\n' ? 2 : 1;
  if (carry_.str().empty() && text.size() < kLongestLedgerLine) {
    // The whole line lies in this piece: handed on without a copy.
    sink(LedgerLineView{text, piece.substr(stop, end)});
  } else {
    Take(text, sink);
    Emit(piece.substr(stop, end), sink);
  }
  return stop + end;
}

void LedgerLineSplitter::Feed(std::string_view piece, bool last, const Sink& sink) {
  size_t at = 0;
  if (pending_cr_ && (!piece.empty() || last)) {
    pending_cr_ = false;
    const bool lf = !piece.empty() && piece[0] == '\n';
    Emit(lf ? "\r\n" : "\r", sink);
    at = lf ? 1 : 0;
  }
  while (at < piece.size()) at = Line(piece, at, sink);
  if (!last) return;
  if (pending_cr_) {
    pending_cr_ = false;
    Emit("\r", sink);
  } else if (!carry_.str().empty()) {
    Emit("", sink);
  }
}

}  // namespace tallimar
