// GetInput with its arguments named and its result told apart: an answer,
// a time-out or a backspace out of the field, never a magic text.
#pragma once

#include <string>

#include "display/text_style.h"
#include "door.h"
#include "framework/input.h"

namespace gatewright {

/// One question: GetInput's arguments by name.
struct Question {
  /// Shown at `row`/`col` (0: the tracked position) before the answer;
  /// colour codes in it are shown in their colours.
  std::string prompt;
  /// The longest answer; 0 lets the line run to column 80 and wrap.
  int maxLen = 40;
  /// Seconds the question waits for its answer; 0 waits as long as the
  /// keyboard time-out and the time limit let it.
  int timeoutSecs = 0;
  int promptFg = colour::kLightCyan;
  int promptBg = colour::kBlack;
  int echoFg = colour::kWhite;
  int echoBg = colour::kBlack;
  int row = 0;
  int col = 0;
  /// The answer ends by itself once it is maxLen long, without Enter.
  bool autoReturn = false;
  /// The keys typed are shown; without it nothing is echoed.
  bool echo = true;
  /// The line editor's extras (keys passed over, a starting text, backspace out).
  InputEdit edit = {};
};

/// How a question ended, and the answer's text.
struct Answer {
  enum class End { kAnswered, kTimedOut, kBackedOut };
  End end = End::kAnswered;
  /// What the caller typed (also for an answer of "-1"); "" unless answered.
  std::string text;
  bool Answered() const { return end == End::kAnswered; }
};

/// Asks `q` and waits for the answer; the sysop's keys and every watch act
/// meanwhile and may end the door. d.InputText holds GetInput's result too.
Answer Ask(Door& d, const Question& q);

}  // namespace gatewright
