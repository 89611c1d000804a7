// DisplayText's colour-code conversion against its pass-by-pass statement:
// each pass finds the next opening character from where the last one stood,
// its closing partner, and rewrites the whole text around the pair. The door
// converts in one pass; for any text, colours and flags both must give the
// same bytes to the caller and the same column.
#include <cstdint>
#include <string>
#include <string_view>

#include "display/colour_codes.h"
#include "fuzz_door.h"

namespace tallimar::fuzz {
using namespace gatewright;
namespace {

const std::string kReset = "\x1b[0m";

std::string Sequence(Door& d, int fg, int bg) {
  std::string a, b;
  AnsiColor(d, fg, bg, a, b);
  return a + b;
}

void EraseFirst(std::string& s, char c) {
  if (auto at = s.find(c); at != std::string::npos) s.erase(at, 1);
}

bool Double(std::string_view two) { return two == "%*" || two == "*%"; }

void ReferencePairs(Door& d, std::string& coloured, std::string& plain, int fg, int bg, int blink) {
  size_t scan = 0;
  for (;;) {
    size_t open = coloured.find_first_of(kCodeChars, scan);
    if (open == std::string::npos) return;
    const char code = coloured[open];
    size_t close = coloured.find(code, open + 1);
    if (close == std::string::npos) {
      scan = open + 1;
      continue;
    }
    int colour = CodeColour(code);
    EraseFirst(plain, code);
    EraseFirst(plain, code);
    bool pair_blinks = false;
    size_t head_len = open;
    if (open >= 2 && Double(std::string_view(coloured).substr(open - 2, 2))) {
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
    std::string tail = Sequence(d, fg, bg) + coloured.substr(close + 1);
    if (blink != 0) ApplyBlink(tail, fg);
    std::string inner = Sequence(d, colour, bg) + coloured.substr(open + 1, close - open - 1);
    if (pair_blinks) ApplyBlink(inner, colour);
    coloured = coloured.substr(0, head_len) + kReset + inner + kReset + tail;
    scan = open + 1;
  }
}

}  // namespace
}  // namespace tallimar::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tallimar;
  using namespace gatewright;
  using namespace tallimar::fuzz;
  if (size < 3 || size > 4096) return 0;
  auto t = NewDoor();
  t->MakeRemote();
  Door& d = t->door;
  d.rec.ColorOn = (data[0] & 1) ? -1 : 0;
  const int fg = data[1] % 16, bg = data[2] % 8, blink = (data[0] >> 1) & 1;
  const std::string text(reinterpret_cast<const char*>(data + 3), size - 3);

  std::string coloured = Sequence(d, fg, bg) + text;
  if (blink != 0) ApplyBlink(coloured, fg);
  std::string plain = text;
  const size_t star = plain.find('*'), percent = plain.find('%');
  if (star != std::string::npos || percent != std::string::npos) {
    const size_t first = (star == std::string::npos || percent == std::string::npos)
                             ? 0 : std::min(star, percent);
    StripModifiers(plain, static_cast<int>(first) + 1);
  }
  ReferencePairs(d, coloured, plain, fg, bg, blink);
  const std::string expected =
      "\x1b[1;1f" + (d.rec.ColorOn == -1 ? coloured : plain) + kReset;

  DisplayText(d, text, fg, bg, blink, 0, 1, 1, 0, 0, 0, 1);
  if (t->comm.sent != expected) Finding("the conversion differs from its pass-by-pass form");
  if (d.CurCol != static_cast<int16_t>(std::min<size_t>(80, 1 + plain.size()))) {
    Finding("the column differs from the plain form's length");
  }
  return 0;
}
