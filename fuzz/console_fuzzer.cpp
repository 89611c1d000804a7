// The local console's escape-sequence interpreter fed any bytes, in pieces
// cut where the input says (a sequence may be split across writes). The
// cursor stays on the screen and inside the 80 x 25 cells.
#include <cstdint>
#include <string_view>

#include "console/console_screen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace gatewright;
  if (size < 1) return 0;
  ConsoleScreen screen;
  // The first byte picks the text window: the door's 1..23, or the whole screen.
  if (data[0] & 1) screen.SetWindow(1, 23);
  std::string_view in(reinterpret_cast<const char*>(data + 1), size - 1);
  // 0xFE cuts the input into separate writes; it is also written, as a glyph.
  while (!in.empty()) {
    size_t cut = in.find('\xfe');
    size_t n = cut == std::string_view::npos ? in.size() : cut + 1;
    screen.Write(in.substr(0, n));
    in.remove_prefix(n);
    if (screen.CursorRow() < 1 || screen.CursorRow() > ConsoleScreen::kRows ||
        screen.CursorCol() < 1 || screen.CursorCol() > ConsoleScreen::kCols) {
      __builtin_trap();
    }
  }
  for (int r = 1; r <= ConsoleScreen::kRows; ++r) (void)screen.RowText(r);
  return 0;
}
