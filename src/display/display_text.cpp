// The door's one output routine. A text is turned into two forms: the
// coloured form (SGR sequences between the visible pieces) for callers with
// ANSI and colour, and the plain form (the visible text alone) for everybody
// else and for the column count. Both screens get the same bytes; the tracked
// position CurRow/CurCol models both cursors.
#include <algorithm>
#include <string_view>

#include "display/DISPLAY.h"
#include "display/colour_codes.h"

namespace tallimar {

namespace {

const std::string kReset = kEscStr + "[0m";

std::string ColourSequence(Door& d, int fg, int bg) {
  std::string fg_part, bg_part;
  AnsiColor(d, fg, bg, fg_part, bg_part);
  return fg_part + bg_part;
}

bool IsModifier(char c) { return c == '*' || c == '%'; }

bool IsDoubleModifier(std::string_view two) {
  return two == "%*" || two == "*%";
}

void EraseFirst(std::string& s, char c) {
  if (auto at = s.find(c); at != std::string::npos) s.erase(at, 1);
}

// Each pass replaces one pair by reset, the pair's colour, the inner text,
// reset and the base colour; the modifiers before the opening character go
// with it. Colours do not nest: after a pair the base colour comes back.
void ConvertPairs(Door& d, std::string& coloured, std::string& plain, int fg, int bg, int blink) {
  size_t scan = 0;  // index from which the next opening character is looked for
  for (;;) {
    size_t open = coloured.find_first_of(kCodeChars, scan);
    if (open == std::string::npos) return;
    const char code = coloured[open];
    size_t close = coloured.find(code, open + 1);
    if (close == std::string::npos) {
      scan = open + 1;  // a lone code character stays as it is
      continue;
    }
    int colour = CodeColour(code);
    EraseFirst(plain, code);
    EraseFirst(plain, code);

    bool pair_blinks = false;
    size_t head_len = open;
    if (open >= 2 && IsDoubleModifier(std::string_view(coloured).substr(open - 2, 2))) {
      head_len = open - 2;
      colour -= 8;
      pair_blinks = true;
    } else if (open >= 1 && coloured[open - 1] == '*') {
      head_len = open - 1;
      colour -= 8;
    } else if (open >= 1 && coloured[open - 1] == '%') {
      head_len = open - 1;
      pair_blinks = true;
    }

    std::string tail = ColourSequence(d, fg, bg) + coloured.substr(close + 1);
    if (blink != 0) ApplyBlink(tail, fg);
    std::string inner = ColourSequence(d, colour, bg) + coloured.substr(open + 1, close - open - 1);
    if (pair_blinks) ApplyBlink(inner, colour);

    coloured = coloured.substr(0, head_len) + kReset + inner + kReset + tail;
    scan = open + 1;
  }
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

void DisplayText(Door& d, std::string& text, int fg, int bg, int blink, int bell, int row, int col,
                 int newLine, int center, int caseMode, int codes) {
  if (row != 0) d.CurRow = static_cast<int16_t>(row);
  if (col != 0) d.CurCol = static_cast<int16_t>(col);
  if (caseMode == 1 || caseMode == -1) ChangeCase(text, caseMode);

  std::string coloured = ColourSequence(d, fg, bg) + text;
  if (blink != 0) ApplyBlink(coloured, fg);
  std::string plain = text;

  if (codes != 0) {
    const size_t star = plain.find('*'), percent = plain.find('%');
    if (star != std::string::npos || percent != std::string::npos) {
      // With one of the two absent the clean-up starts at the beginning.
      const size_t first = (star == std::string::npos || percent == std::string::npos)
                               ? 0
                               : std::min(star, percent);
      StripModifiers(plain, static_cast<int>(first) + 1);
    }
    if (d.SkipCodes == 0) ConvertPairs(d, coloured, plain, fg, bg, blink);
  }

  d.CurRow = std::clamp<int16_t>(d.CurRow, 1, 23);
  d.CurCol = std::clamp<int16_t>(d.CurCol, 1, 80);
  if (center == 1 && plain.size() <= 80) {
    const int gap = 80 - static_cast<int>(plain.size());
    d.CurCol = static_cast<int16_t>(gap >= 2 ? gap / 2 : 1);
  }

  std::string out;
  if (d.rec.AnsiOn == -1) {
    out = kEscStr + "[" + std::to_string(d.CurRow) + ";" + std::to_string(d.CurCol) + "f";
    out += d.rec.ColorOn == -1 ? coloured : plain;
    out += kReset;
  } else {
    out = plain;
  }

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
  d.SkipCodes = 0;
}

void DisplayText(Door& d, const std::string& text, int fg, int bg, int blink, int bell, int row,
                 int col, int newLine, int center, int caseMode, int codes) {
  std::string copy = text;
  DisplayText(d, copy, fg, bg, blink, bell, row, col, newLine, center, caseMode, codes);
}

}  // namespace tallimar
