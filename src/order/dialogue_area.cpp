#include "order/dialogue_area.h"

#include "display/CLREOL.h"
#include "display/CLRMOL.h"
#include "display/DISPLAY.h"
#include "framework/input.h"
#include "text/cp437.h"

namespace tallimar {
using namespace gatewright;

void ClearDialogueArea(Door& d) {
  for (int row = 18; row <= 20; ++row) CLRMOL(d, row, 5, 55, 0);
}

void ShowQuestionLine(Door& d, const std::string& text, int row) {
  DisplayText(d, text, 3, 0, 0, 0, row, 5, 1, 0, 0, 1);
}

namespace {

// The row under the dialogue area where a refused entry says why.
constexpr int kRefusalRow = 21;

}  // namespace

void ShowRefusal(Door& d, const std::string& why) {
  CLREOL(d, kRefusalRow, 1, 0);
  DisplayText(d, why, 12, 0, 0, 0, kRefusalRow, 5, 1, 0, 0, 0);
}

void ClearRefusal(OrderDoor& od) {
  ClearRefusal(od.door, od.os.FormScreen);
}

void ClearRefusal(Door& d, const std::vector<std::string>& screen) {
  CLREOL(d, kRefusalRow, 1, 0);
  // Drawn where it stood, as the screen drew it; a caller whose screen
  // takes no positioning would get it as a new line instead.
  if (screen.size() >= size_t(kRefusalRow) && (d.rec.AnsiOn == -1 || d.rec.LocalMode != 0)) {
    DisplayText(d, screen[kRefusalRow - 1], 13, 0, 0, 0, kRefusalRow, 1, 0, 1, 0, 1);
  }
}

void AskAnswer(Door& d, int maxLen, const std::string& prompt, int row, int col,
               const InputEdit& edit) {
  GetInput(d, maxLen, 380, 15, 0, 1, prompt, 7, 0, row, col, 1, edit);
}

void AskFreeText(Door& d, int maxLen, int row, int col) {
  GetInput(d, maxLen, 380, 15, 0, 0, "", 7, 0, row, col, 1);
}

std::string UpperText(std::string text) {
  for (char& c : text) c = static_cast<char>(Cp437Upper(static_cast<uint8_t>(c)));
  return text;
}

void ShowScreen(Door& d, const std::vector<std::string>& lines) {
  ClearScreen(d);
  for (const std::string& line : lines) DisplayText(d, line, 13, 0, 0, 0, 0, 0, 1, 1, 0, 1);
}

}  // namespace tallimar
