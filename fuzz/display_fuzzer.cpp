// DisplayText's colour-code conversion fed any text: the first bytes choose
// the colours, the flags and the caller's terminal, the rest is the text. The
// tracked position must stay on the screen whatever the text holds.
#include <cstdint>
#include <string>

#include "door_end.h"
#include "fuzz_door.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tallimar;
  using namespace gatewright;
  using namespace tallimar::fuzz;
  if (size < 6) return 0;
  auto t = NewDoor();
  t->MakeRemote();
  Door& d = t->door;
  const uint8_t flags = data[0];
  d.rec.AnsiOn = (flags & 1) ? -1 : 0;
  d.rec.ColorOn = (flags & 2) ? -1 : 0;
  d.rec.LocalDisplay = (flags & 4) ? -1 : 0;
  const int fg = data[1] % 32, bg = data[2] % 8;
  const int row = data[3] % 26, col = data[4] % 81;
  const uint8_t more = data[5];
  const int blink = more & 1, bell = (more >> 1) & 1, newLine = (more >> 2) & 1;
  const int center = (more >> 3) & 1, caseMode = int((more >> 4) % 3) - 1;
  // Codes converted, passed as they are, or the one call that shows them unconverted.
  const int codes = (flags & 8) ? kCodesUnconverted : (more >> 6) & 1;
  std::string text(reinterpret_cast<const char*>(data + 6), size - 6);
  Outcome out = RunLikeMain(*t, [&] {
    DisplayText(d, text, fg, bg, blink, bell, row, col, newLine, center, caseMode, codes);
    if (d.CurRow < 1 || d.CurRow > 25 || d.CurCol < 1 || d.CurCol > 80) {
      Finding("tracked position off the screen");
    }
    // A second text where the first left off, as screens are drawn.
    DisplayText(d, text, fg, bg, 0, 0, 0, 0, 1, 0, 0, 1);
    throw DoorEnd{0};
  });
  (void)out;
  return 0;
}
