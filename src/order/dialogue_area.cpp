#include "order/dialogue_area.h"

#include "display/CLRMOL.h"
#include "display/DISPLAY.h"
#include "framework/input.h"

namespace tallimar {

void ClearDialogueArea(Door& d) {
  for (int row = 18; row <= 20; ++row) CLRMOL(d, row, 5, 55, 0);
}

void ShowQuestionLine(Door& d, const std::string& text, int row) {
  DisplayText(d, text, 3, 0, 0, 0, row, 5, 1, 0, 0, 1);
}

void AskAnswer(Door& d, int maxLen, const std::string& prompt, int row, int col,
               std::string_view skipped) {
  GetInput(d, maxLen, 380, 15, 0, 1, prompt, 7, 0, row, col, 1, skipped);
}

std::string UpperText(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

void ShowScreen(Door& d, const std::vector<std::string>& lines) {
  ClearScreen(d);
  for (const std::string& line : lines) DisplayText(d, line, 13, 0, 0, 0, 0, 0, 1, 1, 0, 1);
}

}  // namespace tallimar
