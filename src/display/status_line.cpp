// Rows 24 and 25 of the local screen: the sysop's status line about the
// caller, or the legend of the sysop keys. They are drawn as direct cell
// writes, never sent to the caller; the text window is widened to them while
// drawing and narrowed back to the door's rows 1..23 afterwards.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "display/DISPLAY.h"
#include "dropfile/caller_record.h"
#include "text/number_format.h"
#include "text/numeric.h"

namespace gatewright {

namespace {

constexpr uint8_t kBar = 0x70;        // black on light grey
constexpr uint8_t kNode = 0x4E;       // yellow on red
constexpr uint8_t kBlinkFlag = 0xF0;  // blinking black on light grey

// Writes `text` from `col` and gives the column after it.
int Put(Door& d, int row, int col, const std::string& text, uint8_t attr = kBar) {
  d.screen.PutText(row, col, text, attr);
  return col + static_cast<int>(text.size());
}

std::string NodeText(int node) {
  if (node >= 0 && node < 10) return std::to_string(node) + " ";
  return std::to_string(node);
}

}  // namespace

std::string MinutesFieldText(int minutes) {
  // Four columns (70..73) lie between "HOME=Help" and the next field; five
  // digits would run into the label, so from 10000 minutes the field shows
  // whole hours ("253h"), and a negative count (a clock set back) stops at -999.
  if (minutes > 9999) return DigitField(minutes / 60, 3) + "h";
  if (minutes < -999) return "-999";
  return DigitField(minutes, minutes > 999 || minutes < -99 ? 4 : 3);
}

namespace {

// Minutes end in column 73: three digits from 71, four from 70.
void PutMinutes(Door& d, int row, int minutes) {
  const std::string text = MinutesFieldText(minutes);
  Put(d, row, 74 - static_cast<int>(text.size()), text);
}

std::string TimesOnText(int n) {
  if (n > 9999) return DigitField(n, 6, true);
  if (n >= 1000) return DigitField(n, 5, true);
  if (n >= 100) return DigitField(n, 3);
  if (n >= 10) return DigitField(n, 2);
  return ListNumber(n);
}

int ClockMinute(Door& d) { return d.clock.Now().MinuteOfDay(); }

int FloorDiv2(int n) { return n >= 0 ? n / 2 : -((1 - n) / 2); }

// Opens rows 24 and 25 for drawing: blank bars with the node number at the left.
int BeginBars(Door& d) {
  d.screen.SetWindow(1, 25);
  d.screen.SetCursor(24, 1);
  d.screen.ShowCursor(false);
  const std::string blanks(80, ' ');
  Put(d, 24, 1, blanks);
  Put(d, 25, 1, blanks);
  return Put(d, 24, 1, NodeText(d.rec.NodeNumber), kNode);
}

void EndBars(Door& d) {
  d.screen.SetWindow(1, 23);
  d.screen.SetColor(0x0F);
  d.screen.SetCursor(d.CurRow, d.CurCol);
  d.screen.ShowCursor(true);
}

void DrawStatus(Door& d) {
  const CallerRecord& r = d.rec;
  int col = BeginBars(d);
  std::string who = "(" + r.BaudRate;
  if (r.LocalMode == 0 && r.ErrorCorrected != 0) who += "E";
  col = Put(d, 24, col, who + ") " + r.UserName);
  // A blank between name and version: run together they read as one word.
  const std::string door = d.DoorName + " " + d.DoorVersion;
  int centred = FloorDiv2(79 - static_cast<int>(door.size()));
  if (col > centred) centred = col + 2;
  Put(d, 24, centred, door);
  PutMinutes(d, 24, r.MinutesUsed);
  if (PcboardStatusRows(r.DropFileKind)) {
    Put(d, 24, 74, r.SysopNextFlag.substr(0, 1), kBlinkFlag);
  }
  Put(d, 24, 75, r.LogonTimeText);

  Put(d, 25, 1, r.AnsiOn == -1 ? "G" : "A");
  Put(d, 25, 3, "(" + r.LastCallDate + ")  ");
  Put(d, 25, 15, "Sec(0)=" + std::to_string(r.SecurityLevel));
  Put(d, 25, 27,
      "Times On=" + TimesOnText(r.TimesOn) + "  Up:Dn=" + std::to_string(r.Uploads) + ":" +
          std::to_string(r.Downloads));
  Put(d, 25, 60, "HOME=Help");
  PutMinutes(d, 25, r.TimeLeft);
  Put(d, 25, 75, d.clock.TimeText().substr(0, 5));
  EndBars(d);
}

void DrawLegend(Door& d) {
  const CallerRecord& r = d.rec;
  int col = BeginBars(d);
  const bool pcboard = PcboardStatusRows(r.DropFileKind);
  // The PC arrow glyphs: up, down, right, left.
  const std::string legend =
      pcboard ? "ALT-N = NEXT   ALT-X = DOS    \x18 = Time+   \x19 = Time-   \x1a = Level+   "
                "\x1b = Level-"
              : " \x18 = Add Time     \x19 = Subtract Time     \x1a = Add Level     "
                "\x1b = Subtract Level ";
  Put(d, 24, col, legend);
  Put(d, 25, 1,
      "  F3=Print[ ]  F4=Page[ ]  F5=Shell  F7=Alarm[ ]  F8=Dump  F9=Display  F10=Chat");
  auto yes_no = [](int16_t flag) { return std::string(flag == -1 ? "Y" : "N"); };
  Put(d, 25, 12, yes_no(r.PrinterOn));
  Put(d, 25, 24, yes_no(r.PageBellOn));
  Put(d, 25, 47, yes_no(r.CallerAlarmOn));
  EndBars(d);
}

}  // namespace

void RefreshTimes(Door& d) {
  CallerRecord& r = d.rec;
  // Minutes in the door are the minute boundaries crossed since start-up on
  // the monotonic clock, so a wall clock set back (daylight saving) does not
  // throw the caller out and midnight needs no special case.
  const int64_t in_door =
      (int64_t{d.StartSecondOfMinute} * 1000 + (d.clock.MonotonicMs() - d.StartMono)) / 60000;
  int used = ClockMinute(d) - r.LogonMinute;
  if (used < 0) used += 1440;
  r.MinutesUsed = static_cast<int16_t>(used);
  const int64_t left = int64_t{r.TimeLeftAtEntry} - r.TimeAdjustMinutes - in_door;
  r.TimeLeft = static_cast<int16_t>(left < 1 ? 0 : std::min<int64_t>(left, INT16_MAX));
}

void StatusLine(Door& d) {
  RefreshTimes(d);
  if (d.rec.LocalDisplay != -1) return;
  d.HelpShown = 0;
  d.screen.SetKeyHelpShown(false);
  DrawStatus(d);
}

void StatusHelp(Door& d) {
  if (d.HelpShown == 0) {
    d.HelpShown = 1;
    if (d.rec.LocalDisplay == -1) {
      d.screen.SetKeyHelpShown(true);
      DrawLegend(d);
    }
  } else if (d.HelpShown == 1) {
    d.HelpShown = 0;
    if (d.rec.LocalDisplay == -1) StatusLine(d);
  }
}

}  // namespace gatewright
