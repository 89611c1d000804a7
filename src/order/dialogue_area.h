// What every step of the dialogue shares: the dialogue area under the order
// form (rows 18 to 20), its question lines and answers, and the three screens.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "door.h"

namespace tallimar {

/// Blanks rows 18, 19 and 20 from column 5 for 55 cells.
void ClearDialogueArea(Door& d);
/// A question line of the dialogue area, in cyan from column 5 of `row`.
void ShowQuestionLine(Door& d, const std::string& text, int row);
/// Reads an answer of the questions after the first three (380 seconds,
/// bright white echo, ends by itself at `maxLen`); the result is in InputText.
/// Keys in `skipped` are passed over.
void AskAnswer(Door& d, int maxLen, const std::string& prompt, int row, int col,
               std::string_view skipped = {});
/// Upper case of the letters a to z; every other byte unchanged.
std::string UpperText(std::string text);
/// Clears the screen and shows a screen text's 22 lines centred in light magenta.
void ShowScreen(Door& d, const std::vector<std::string>& lines);

}  // namespace tallimar
