#include "console/ansi_interpreter.h"

#include "console/console_screen.h"

namespace gatewright {

namespace {

using State = AnsiInterpreter::State;
using Action = AnsiInterpreter::Action;

struct Transition {
  State state;
  uint8_t lo, hi;
  Action action;
  State next;
};

// The state machine as data; the first row that matches wins. Rows that apply
// in every sequence state come first for each state.
constexpr Transition kTable[] = {
    // Ground: ESC starts a sequence, the four control bytes act, the rest is glyphs.
    {State::kGround, 0x1B, 0x1B, Action::kEnterEsc, State::kEscape},
    {State::kGround, 0x07, 0x08, Action::kControl, State::kGround},
    {State::kGround, 0x0A, 0x0A, Action::kControl, State::kGround},
    {State::kGround, 0x0D, 0x0D, Action::kControl, State::kGround},
    {State::kGround, 0x00, 0xFF, Action::kPrint, State::kGround},

    {State::kEscape, 0x1B, 0x1B, Action::kEnterEsc, State::kEscape},
    {State::kEscape, 0x5B, 0x5B, Action::kEnterCsi, State::kCsi},
    {State::kEscape, 0x20, 0x7E, Action::kDropEsc, State::kGround},
    {State::kEscape, 0x00, 0xFF, Action::kAbandon, State::kGround},

    {State::kCsi, 0x1B, 0x1B, Action::kEnterEsc, State::kEscape},
    {State::kCsi, 0x07, 0x08, Action::kControl, State::kCsi},
    {State::kCsi, 0x0A, 0x0A, Action::kControl, State::kCsi},
    {State::kCsi, 0x0D, 0x0D, Action::kControl, State::kCsi},
    {State::kCsi, 0x30, 0x39, Action::kDigit, State::kCsi},
    {State::kCsi, 0x3B, 0x3B, Action::kSeparator, State::kCsi},
    {State::kCsi, 0x20, 0x2F, Action::kMarker, State::kCsi},
    {State::kCsi, 0x3A, 0x3A, Action::kMarker, State::kCsi},
    {State::kCsi, 0x3C, 0x3F, Action::kMarker, State::kCsi},
    {State::kCsi, 0x40, 0x7E, Action::kDispatch, State::kGround},
    {State::kCsi, 0x00, 0xFF, Action::kAbandon, State::kGround},

    // An over-long sequence: swallowed up to its final byte.
    {State::kCsiIgnore, 0x1B, 0x1B, Action::kEnterEsc, State::kEscape},
    {State::kCsiIgnore, 0x07, 0x08, Action::kControl, State::kCsiIgnore},
    {State::kCsiIgnore, 0x0A, 0x0A, Action::kControl, State::kCsiIgnore},
    {State::kCsiIgnore, 0x0D, 0x0D, Action::kControl, State::kCsiIgnore},
    {State::kCsiIgnore, 0x20, 0x3F, Action::kSwallow, State::kCsiIgnore},
    {State::kCsiIgnore, 0x40, 0x7E, Action::kSwallow, State::kGround},
    {State::kCsiIgnore, 0x00, 0xFF, Action::kAbandon, State::kGround},
};

const Transition& Find(State state, uint8_t byte) {
  for (const Transition& t : kTable) {
    if (t.state == state && byte >= t.lo && byte <= t.hi) return t;
  }
  return kTable[4];  // unreachable: every state ends with a catch-all row
}

// ANSI colour order (black, red, green, yellow, blue, magenta, cyan, white)
// to the PC palette order (black, blue, green, cyan, red, magenta, brown, grey).
constexpr uint8_t kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

void AnsiInterpreter::Feed(std::string_view bytes) {
  for (char c : bytes) Feed(static_cast<uint8_t>(c));
}

void AnsiInterpreter::Feed(uint8_t byte) {
  if (state_ != State::kGround && ++length_ > kMaxSequence && state_ == State::kCsi) {
    // Too long to be one of ours: drop what came so far and the rest of it.
    ++ignored_;
    state_ = State::kCsiIgnore;
  }
  const Transition& t = Find(state_, byte);
  state_ = t.next;
  Act(t.action, byte);
}

void AnsiInterpreter::Act(Action action, uint8_t byte) {
  switch (action) {
    case Action::kPrint:
      screen_.PutGlyph(byte);
      break;
    case Action::kControl:
      Control(byte);
      break;
    case Action::kEnterEsc:
      ClearSequence();
      break;
    case Action::kEnterCsi:
      break;
    case Action::kDropEsc:
      ++ignored_;
      break;
    case Action::kAbandon:
      // The byte ends the broken sequence and then counts as it would alone.
      ++ignored_;
      Feed(byte);
      break;
    case Action::kDigit: {
      if (count_ == 0) count_ = 1;
      if (count_ > kMaxParams) {
        overflow_ = true;
        break;
      }
      int& p = params_[count_ - 1];
      present_[count_ - 1] = true;
      p = p * 10 + (byte - '0');
      if (p > kMaxParamValue) p = kMaxParamValue;
      break;
    }
    case Action::kSeparator:
      if (count_ == 0) count_ = 1;
      ++count_;
      if (count_ > kMaxParams) overflow_ = true;
      break;
    case Action::kMarker:
      foreign_ = true;
      break;
    case Action::kDispatch:
      if (foreign_ || overflow_) {
        ++ignored_;
      } else {
        Dispatch(byte);
      }
      break;
    case Action::kSwallow:
      break;
  }
}

void AnsiInterpreter::Control(uint8_t byte) {
  switch (byte) {
    case 0x07:
      screen_.Beep();
      break;
    case 0x08:
      screen_.Backspace();
      break;
    case 0x0A:
      screen_.LineFeed();
      break;
    case 0x0D:
      screen_.CarriageReturn();
      break;
    default:
      break;
  }
}

void AnsiInterpreter::ClearSequence() {
  params_.fill(0);
  present_.fill(false);
  count_ = 0;
  length_ = 0;
  foreign_ = false;
  overflow_ = false;
}

int AnsiInterpreter::Param(int i, int fallback) const {
  int v = RawParam(i);
  return v == 0 ? fallback : v;
}

int AnsiInterpreter::RawParam(int i) const {
  if (i >= count_ || i >= kMaxParams || !present_[i]) return 0;
  return params_[i];
}

void AnsiInterpreter::Dispatch(uint8_t final_byte) {
  const int row = screen_.CursorRow(), col = screen_.CursorCol();
  switch (final_byte) {
    case 'H':
    case 'f':
      screen_.SetCursor(Param(0), Param(1));
      break;
    case 'A':
      screen_.SetCursor(row - Param(0), col);
      break;
    case 'B':
      screen_.SetCursor(row + Param(0), col);
      break;
    case 'C':
      screen_.SetCursor(row, col + Param(0));
      break;
    case 'D':
      screen_.SetCursor(row, col - Param(0));
      break;
    case 'J':
      if (RawParam(0) == 2) {
        screen_.ClearAll();
      } else {
        ++ignored_;
      }
      break;
    case 'K':
      if (RawParam(0) == 0) {
        screen_.EraseToEndOfLine();
      } else {
        ++ignored_;
      }
      break;
    case 'm':
      SelectGraphicRendition();
      break;
    case 's':
      saved_row_ = row;
      saved_col_ = col;
      break;
    case 'u':
      screen_.SetCursor(saved_row_, saved_col_);
      break;
    default:
      ++ignored_;
      break;
  }
}

void AnsiInterpreter::SelectGraphicRendition() {
  uint8_t attr = screen_.Color();
  const int n = count_ == 0 ? 1 : count_;  // ESC[m is ESC[0m
  for (int i = 0; i < n; ++i) {
    const int p = RawParam(i);
    if (p == 0) {
      attr = 0x07;
    } else if (p == 1) {
      attr |= 0x08;
    } else if (p == 5) {
      attr |= 0x80;
    } else if (p >= 30 && p <= 37) {
      attr = uint8_t((attr & ~0x07) | kAnsiToPc[p - 30]);
    } else if (p >= 40 && p <= 47) {
      attr = uint8_t((attr & ~0x70) | (kAnsiToPc[p - 40] << 4));
    }
    // Other renditions (underline, reverse, ...) are not part of the subset.
  }
  screen_.SetColor(attr);
}

}  // namespace gatewright
