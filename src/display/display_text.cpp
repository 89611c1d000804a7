// The door's one output routine. A text is turned into two forms: the
// coloured form (SGR sequences between the visible pieces) for callers with
// ANSI and colour, and the plain form (the visible text alone) for everybody
// else and for the column count. Both screens get the same bytes; the tracked
// position CurRow/CurCol models both cursors.
#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "display/DISPLAY.h"
#include "display/colour_codes.h"

namespace gatewright {

namespace {

// The escape that ends every colour before the next one starts.
constexpr char kReset[] = "\x1b[0m";

std::string ColourSequence(Door& d, int fg, int bg) {
  std::string fg_part, bg_part;
  AnsiColor(d, fg, bg, fg_part, bg_part);
  return fg_part + bg_part;
}

bool IsModifier(char c) { return c == '*' || c == '%'; }

bool IsDoubleModifier(std::string_view two) {
  return two == "%*" || two == "*%";
}

// Each pair is replaced by reset, the pair's colour, the inner text, reset
// and the base colour; the modifiers before the opening character go with
// it. Colours do not nest: after a pair the base colour comes back. Pairs
// are taken from the left, the search for the next opening character going
// on inside the pair just converted; as the inserted sequences hold no code
// character, the occurrences of each code character simply pair up in turn
// (first with second, third with fourth), and a last odd one stays as it is.
// The text is therefore converted in one pass, whatever its length.
// Where each code character's occurrences pair up: the closing position of
// each opening one, and how many pairs each code character makes.
struct CodePairs {
  static constexpr size_t kNone = std::string::npos;
  std::vector<size_t> closeOf;
  std::array<size_t, 256> count{};
};

CodePairs PairUp(const std::string& src) {
  CodePairs p;
  p.closeOf.assign(src.size(), CodePairs::kNone);
  std::array<size_t, 256> pending;
  pending.fill(CodePairs::kNone);
  for (size_t i = 0; i < src.size(); ++i) {
    if (!IsCodeChar(src[i])) continue;
    size_t& open = pending[static_cast<uint8_t>(src[i])];
    if (open == CodePairs::kNone) {
      open = i;
    } else {
      p.closeOf[open] = i;
      ++p.count[static_cast<uint8_t>(src[i])];
      open = CodePairs::kNone;
    }
  }
  return p;
}

// The coloured text with each pair converted; `base` is the sequence that
// follows a pair's end.
std::string ColourPairs(Door& d, const std::string& src, const CodePairs& pairs,
                        const std::string& base, int bg) {
  const size_t n = src.size();
  std::vector<bool> closing(n, false);
  std::string out;
  out.reserve(n + 32);
  for (size_t i = 0; i < n; ++i) {
    if (closing[i]) {
      out += base;
      continue;
    }
    if (pairs.closeOf[i] == CodePairs::kNone) {
      out += src[i];
      continue;
    }
    int colour = CodeColour(src[i]);
    bool pair_blinks = false;
    if (i >= 2 && IsDoubleModifier(std::string_view(src).substr(i - 2, 2))) {
      out.resize(out.size() - 2);
      colour -= 8;
      pair_blinks = true;
    } else if (i >= 1 && src[i - 1] == '*') {
      out.pop_back();
      colour -= 8;
    } else if (i >= 1 && src[i - 1] == '%') {
      out.pop_back();
      pair_blinks = true;
    }
    std::string seq = ColourSequence(d, colour, bg);
    if (pair_blinks) ApplyBlink(seq, colour);
    out += kReset + seq;
    closing[pairs.closeOf[i]] = true;
  }
  return out;
}

// The plain form loses the first two remaining occurrences of the code
// character for each pair: for each code character, as many as twice its pairs.
std::string DropPairedCodes(const std::string& plain, const CodePairs& pairs) {
  std::array<size_t, 256> drop{};
  for (size_t c = 0; c < 256; ++c) drop[c] = 2 * pairs.count[c];
  std::string kept;
  kept.reserve(plain.size());
  for (char c : plain) {
    size_t& left = drop[static_cast<uint8_t>(c)];
    if (IsCodeChar(c) && left > 0) {
      --left;
    } else {
      kept += c;
    }
  }
  return kept;
}

void ConvertPairs(Door& d, std::string& coloured, std::string& plain, int fg, int bg, int blink) {
  const CodePairs pairs = PairUp(coloured);
  std::string base = kReset + ColourSequence(d, fg, bg);
  if (blink != 0) {
    std::string seq = base.substr(sizeof kReset - 1);
    ApplyBlink(seq, fg);
    base = kReset + seq;
  }
  coloured = ColourPairs(d, coloured, pairs, base, bg);
  plain = DropPairedCodes(plain, pairs);
}

void ChangeCase(std::string& text, int caseMode) {
  for (char& c : text) {
    if (caseMode == 1 && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (caseMode == -1 && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
}

}  // namespace

void StripModifiers(std::string& text, int start) {
  // The length is taken once: deletions shorten the text under the scan, and
  // positions past its end simply match nothing.
  const size_t length = text.size();
  for (size_t p = static_cast<size_t>(std::max(start, 1)) - 1; p < length; ++p) {
    if (p + 2 < text.size() && IsDoubleModifier(std::string_view(text).substr(p, 2)) &&
        IsCodeChar(text[p + 2])) {
      text.erase(p, 3);
    }
    if (p + 1 < text.size() && IsModifier(text[p]) && IsCodeChar(text[p + 1])) {
      text.erase(p, 2);
    }
  }
}

namespace {

// The modifiers go from the plain form, from the first of them on; with one
// of the two absent the clean-up starts at the beginning.
void StripModifiersOf(std::string& plain) {
  const size_t star = plain.find('*'), percent = plain.find('%');
  if (star == std::string::npos && percent == std::string::npos) return;
  const size_t first =
      (star == std::string::npos || percent == std::string::npos) ? 0 : std::min(star, percent);
  StripModifiers(plain, static_cast<int>(first) + 1);
}

// With ANSI the text goes to its place in colour (when the caller has colour),
// ending in a reset; without, the plain text.
std::string WhatIsSent(Door& d, const std::string& coloured, const std::string& plain) {
  if (d.rec.AnsiOn != -1) return plain;
  std::string out =
      kEscStr + "[" + std::to_string(d.CurRow) + ";" + std::to_string(d.CurCol) + "f";
  out += d.rec.ColorOn == -1 ? coloured : plain;
  out += kReset;
  return out;
}

}  // namespace

void DisplayText(Door& d, std::string& text, int fg, int bg, int blink, int bell, int row, int col,
                 int newLine, int center, int caseMode, int codes) {
  if (row != 0) d.CurRow = static_cast<int16_t>(row);
  if (col != 0) d.CurCol = static_cast<int16_t>(col);
  if (caseMode == 1 || caseMode == -1) ChangeCase(text, caseMode);

  std::string coloured = ColourSequence(d, fg, bg) + text;
  if (blink != 0) ApplyBlink(coloured, fg);
  std::string plain = text;

  if (codes != 0) {
    StripModifiersOf(plain);
    if (codes != kCodesUnconverted) ConvertPairs(d, coloured, plain, fg, bg, blink);
  }

  d.CurRow = std::clamp<int16_t>(d.CurRow, 1, 23);
  d.CurCol = std::clamp<int16_t>(d.CurCol, 1, 80);
  if (center == 1 && plain.size() <= 80) {
    const int gap = 80 - static_cast<int>(plain.size());
    d.CurCol = static_cast<int16_t>(gap >= 2 ? gap / 2 : 1);
  }

  std::string out = WhatIsSent(d, coloured, plain);

  if (d.rec.LocalDisplay == -1) {
    d.screen.SetCursor(d.CurRow, d.CurCol);
    d.screen.Write(out);
  }
  if (d.rec.LocalMode == 0) {
    if (bell != 0) out += '\a';
    d.comm.ComSend(out);
  }

  d.CurCol = static_cast<int16_t>(std::min<size_t>(80, d.CurCol + plain.size()));
  if (newLine != 0) NewLines(d, 1);
  d.screen.SetColor(0x0F);
}

void DisplayText(Door& d, const std::string& text, int fg, int bg, int blink, int bell, int row,
                 int col, int newLine, int center, int caseMode, int codes) {
  std::string copy = text;
  DisplayText(d, copy, fg, bg, blink, bell, row, col, newLine, center, caseMode, codes);
}

}  // namespace gatewright
