// The one output routine with its colour-code language, and its companions:
// line ends, whole-screen clearing, the sysop status line and the fatal-error
// path. Everything shown goes to both screens: the caller's through the serial
// kit, the local one through the console model.
#pragma once

#include <string>

#include "door.h"
#include "text/dos_error.h"

namespace gatewright {

/// `codes` of DisplayText that cleans the modifiers from the plain form but
/// shows the code pairs as they are (0 shows the text unchanged, 1 interprets).
inline constexpr int kCodesUnconverted = 2;

/// Shows `text` at the tracked position on both screens (see the colour codes
/// in display/colour_codes.h). With caseMode 1 or -1 `text` is overwritten
/// with its upper- or lower-cased form.
void DisplayText(Door& d, std::string& text, int fg, int bg, int blink, int bell, int row, int col,
                 int newLine, int center, int caseMode, int codes);
void DisplayText(Door& d, const std::string& text, int fg, int bg, int blink, int bell, int row,
                 int col, int newLine, int center, int caseMode, int codes);

/// The 10-byte SGR sequence for a colour pair, split in its two pieces.
void AnsiColor(Door& d, int fg, int bg, std::string& fgPart, std::string& bgPart);
/// Removes modifiers and the opening code character after them from a plain form.
void StripModifiers(std::string& text, int start);
/// `count` line ends on both screens.
void NewLines(Door& d, int count);

/// Clears both screens to background `bg` (normalised in place).
void ClearScreen(Door& d, int& bg);
inline void ClearScreen(Door& d) {
  int bg = 0;
  ClearScreen(d, bg);
}

/// The time refresh: MinutesUsed from the log-on minute, TimeLeft from the
/// minutes in the door (minute boundaries crossed on the monotonic clock).
void RefreshTimes(Door& d);
/// Recomputes TimeLeft and MinutesUsed; draws rows 24 and 25 when LocalDisplay is -1.
void StatusLine(Door& d);
/// A minutes field of the status line, at most four characters wide.
std::string MinutesFieldText(int minutes);
/// Switches rows 24 and 25 between the status line and the sysop key legend.
void StatusHelp(Door& d);

/// What the caller reads when a fatal error ends the door.
inline const std::string kCannotGoOnLine = "The door cannot go on; the sysop has been told.";

/// The fatal-error path: tells the caller, shows the error locally, sends the
/// sysop's report, appends the "GATEWR.ERR" line, holds the caller's last
/// screen and ends the program with exit code 1. The error's detail says
/// what failed and on which file or device; it goes into the report
/// (standard error in its short form, the console, the debug log, syslog).
[[noreturn]] void DoorError(Door& d, const DosError& e);
[[noreturn]] void DoorError(Door& d, int number, int line, std::string_view detail = {});
/// The sysop's one line about a fatal error: its number, its message and what failed.
std::string FatalReportLine(int number, int line, std::string_view detail);
/// The line of "GATEWR.ERR" for an error, CR LF included. `what` (the fatal
/// report's account of what failed) follows the line number, or stands in
/// its place where no line is to blame.
std::string ErrorLogLine(const DosError& e, const std::string& date, const std::string& time,
                         std::string_view what = {});
/// Tells the caller in one line that the door cannot go on, when a line can
/// still carry it (under "/FD" also before start-up opened it) and no last
/// screen has told the caller already; that line is then the last screen.
void TellCallerCannotGoOn(Door& d);
/// The first steps of every fatal end: a lost carrier only recorded from here
/// on, and the caller told. The failure's own local text follows.
void BeginFatalEnd(Door& d);
/// The last steps of a fatal end that writes no "GATEWR.ERR" line (the
/// start-up failures with texts of their own): the sysop's report, the
/// pause, the caller's last screen held, exit code 1.
[[noreturn]] void FinishFatalEnd(Door& d, const std::string& report, int pauseSeconds);
/// The message of an error number ("Undefined error" for unknown ones).
std::string ErrorMessage(int number);

}  // namespace gatewright
