// The interpreter of the ANSI console-driver subset that the local screen
// understands. It only turns bytes into operations on the ConsoleScreen model
// and never writes to a terminal. Inventory of what acts:
//   ESC [ r ; c H / f   cursor position (missing or 0 means 1, clamped)
//   ESC [ n A/B/C/D     cursor up/down/right/left by n (missing or 0 means 1)
//   ESC [ 2 J           clear all 25 rows in the current colour, cursor home
//   ESC [ K             erase to the end of the line in the current colour
//   ESC [ ... m         SGR 0 (light grey on black), 1 (bright), 5 (blink),
//                       30-37 foreground, 40-47 background
//   ESC [ s / u         save / restore the cursor position
//   CR, LF, BS, BEL     act as on the PC console
// Every other byte, 0x80-0xFF and the other control bytes included, is a
// glyph. Unknown or over-long sequences are dropped whole. The interpreter
// keeps its state between calls, so a sequence may arrive split at any byte.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace gatewright {

class ConsoleScreen;

class AnsiInterpreter {
 public:
  explicit AnsiInterpreter(ConsoleScreen& screen) : screen_(screen) {}

  /// Feeds bytes; a sequence left open waits for the next call.
  void Feed(std::string_view bytes);
  void Feed(uint8_t byte);

  /// Sequences dropped as unknown or over-long since construction.
  int Ignored() const { return ignored_; }

  static constexpr int kMaxParams = 16;
  static constexpr int kMaxSequence = 64;  // bytes after ESC before a sequence counts as over-long
  static constexpr int kMaxParamValue = 9999;

  enum class State : uint8_t { kGround, kEscape, kCsi, kCsiIgnore };
  enum class Action : uint8_t {
    kPrint,     // the byte is a glyph
    kControl,   // CR, LF, BS, BEL
    kEnterEsc,  // ESC: start a new sequence (also inside one)
    kEnterCsi,  // '[' after ESC
    kDropEsc,   // a two-byte escape we do not know: swallowed
    kAbandon,   // a byte that cannot be in a sequence: drop it, act in ground
    kDigit,
    kSeparator,
    kMarker,  // private marker or intermediate: the sequence is not ours
    kDispatch,
    kSwallow,  // the end of a sequence that is being ignored
  };

 private:
  void Act(Action action, uint8_t byte);
  void Control(uint8_t byte);
  void Dispatch(uint8_t final_byte);
  void ClearSequence();
  /// Parameter i with "missing or 0 means `fallback`".
  int Param(int i, int fallback = 1) const;
  /// Parameter i as sent, missing as 0 (for J, K and m, where 0 has a meaning).
  int RawParam(int i) const;
  void SelectGraphicRendition();

  ConsoleScreen& screen_;
  State state_ = State::kGround;
  std::array<int, kMaxParams> params_{};
  std::array<bool, kMaxParams> present_{};
  int count_ = 0;         // parameters started so far
  int length_ = 0;        // bytes of the sequence after ESC
  bool foreign_ = false;  // private marker or intermediate seen
  bool overflow_ = false;
  int saved_row_ = 1, saved_col_ = 1;
  int ignored_ = 0;
};

}  // namespace gatewright
