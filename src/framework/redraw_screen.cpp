// RedrawScreen: rows 1 to 23 of a saved local screen sent to both screens,
// each stretch of one colour as one text, the characters as they are.
#include <string>

#include "display/DISPLAY.h"
#include "framework/sysop.h"

namespace gatewright {

namespace {

struct Colours {
  int fg, bg, blink;
  bool operator==(const Colours&) const = default;
};

Colours ColoursOf(const Cell& c) { return {c.attr & 0x0F, (c.attr >> 4) & 0x07, c.attr >> 7}; }

void Show(Door& d, const std::string& text, const Colours& c, int newLine) {
  DisplayText(d, text, c.fg, c.bg, c.blink, 0, 0, 0, newLine, 0, 0, 0);
}

}  // namespace

void RedrawScreen(Door& d, const ScreenImage& image) {
  ClearScreen(d);
  std::string run;
  Colours prev = ColoursOf(image[0]);
  for (int row = 1; row <= 23; ++row) {
    for (int col = 1; col <= 80; ++col) {
      const Cell& cell = image[size_t((row - 1) * 80 + (col - 1))];
      Colours here = ColoursOf(cell);
      if (here == prev) {
        run.push_back(char(cell.ch));
      } else {
        Show(d, run, prev, 0);
        Show(d, std::string(1, char(cell.ch)), here, 0);
        run.clear();
      }
      prev = here;
    }
    Show(d, run, prev, row < 23 ? 1 : 0);
    run.clear();
  }
  // A full row written through the console wraps at once, and at the bottom
  // of the window that scrolls: the local screen gets the saved cells as they were.
  if (d.rec.LocalDisplay == -1) {
    for (int row = 1; row <= 23; ++row) {
      for (int col = 1; col <= 80; ++col) {
        const Cell& cell = image[size_t((row - 1) * 80 + (col - 1))];
        d.screen.PutCell(row, col, cell.ch, cell.attr);
      }
    }
  }
}

}  // namespace gatewright
