// What every step of the dialogue shares: the dialogue area under the order
// form (rows 18 to 20), its question lines and answers, the line under it
// that says why an entry was refused, and the three screens.
#pragma once

#include <string>
#include <vector>

#include "door.h"
#include "framework/input.h"
#include "order/order_door.h"

namespace tallimar {
using namespace gatewright;

/// Blanks rows 18, 19 and 20 from column 5 for 55 cells.
void ClearDialogueArea(Door& d);
/// A question line of the dialogue area, in cyan from column 5 of `row`.
void ShowQuestionLine(Door& d, const std::string& text, int row);
/// The line under the dialogue area (row 21) that says, in light red, why
/// an entry was refused; the row is blanked for it.
void ShowRefusal(Door& d, const std::string& why);
/// Takes the refusal's line away: the form screen's own text of that row
/// comes back.
void ClearRefusal(OrderDoor& od);
/// The same under another of the three screens (`screen`, as shown).
void ClearRefusal(Door& d, const std::vector<std::string>& screen);
/// Reads an answer of the questions after the first three (380 seconds,
/// bright white echo, ends by itself at `maxLen`); the result is in InputText.
void AskAnswer(Door& d, int maxLen, const std::string& prompt, int row, int col,
               const InputEdit& edit = {});
/// Reads a free-text answer (a name, an address line) as AskAnswer does, but
/// ended only by Enter: the keys past `maxLen` ring the bell once and are
/// dropped, so an answer typed too long never spills into the next question.
void AskFreeText(Door& d, int maxLen, int row, int col);
/// Upper case of the letters, the code page's accented ones included where
/// it has their capital; every other byte unchanged.
std::string UpperText(std::string text);
/// Clears the screen and shows a screen text's 22 lines centred in light magenta.
void ShowScreen(Door& d, const std::vector<std::string>& lines);

}  // namespace tallimar
