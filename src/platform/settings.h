// The environment variables that set the framework's behaviour, one table:
// each with how its value is read, what holds while it is unset, and its help
// line. The readers take their names from here and --check walks the table
// (a door keeps a table of its own beside it, with the same row).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace gatewright {

/// How a setting's value is read.
enum class SettingForm {
  kTerminal,      // a terminal's path; "none" or empty: no such terminal
  kSwitch,        // "1" switches it on, anything else leaves it off
  kLinkAddress,   // a device path, fd:N or tcp:HOST:PORT
  kDirectory,     // a directory's path
  kCharset,       // auto, cp437 or utf-8, in any case, blanks trimmed
  kNodeNumber,    // a node number from 1 to 65535
  kFile,          // a file's path
  kMilliseconds,  // a number of milliseconds
};

/// What follows a name that is the stem of a family of settings.
enum class SettingSuffix {
  kNone,         // the name is the whole variable
  kPortNumber,   // a port's number: GATEWRIGHT_COM1
  kDriveLetter,  // a drive's letter: GATEWRIGHT_DRIVE_C
};

/// One setting: the variable's name (a family's stem), how it is read, what
/// holds while it is unset, and one line on what it does.
struct Setting {
  std::string_view name;
  SettingForm form;
  std::string_view fallback;
  std::string_view help;
  SettingSuffix suffix = SettingSuffix::kNone;

  /// The variable of this setting for a port or drive (`suffix` "1" or "C").
  std::string Variable(std::string_view of = {}) const { return std::string(name) += of; }
};

inline constexpr Setting kConsoleSetting{
    "GATEWRIGHT_CONSOLE", SettingForm::kTerminal, "the terminal the door was started on",
    "the sysop's screen and keys are on this terminal"};
inline constexpr Setting kTelnetSetting{
    "GATEWRIGHT_TELNET", SettingForm::kSwitch, "off",
    "the door speaks telnet itself: only for a raw telnet socket handed straight to it, never "
    "under a BBS that relays the call"};
inline constexpr Setting kPortSetting{
    "GATEWRIGHT_COM", SettingForm::kLinkAddress, "/dev/ttyS<port - 1>",
    "without /FD is this connection", SettingSuffix::kPortNumber};
inline constexpr Setting kDriveSetting{
    "GATEWRIGHT_DRIVE_", SettingForm::kDirectory, "the path as written, drive letter dropped",
    "in paths stands for this directory", SettingSuffix::kDriveLetter};
inline constexpr Setting kCharsetSetting{
    "GATEWRIGHT_CHARSET", SettingForm::kCharset, "auto",
    "auto: each caller's terminal is asked whether it shows UTF-8; cp437 or utf-8: every caller "
    "gets that"};
inline constexpr Setting kNodeSetting{
    "GATEWRIGHT_NODE", SettingForm::kNodeNumber, "WWIV_INSTANCE, else the drop file's node",
    "the node the board runs the door on"};
inline constexpr Setting kDebugLogSetting{
    "GATEWRIGHT_DEBUG_LOG", SettingForm::kFile, "",
    "the file for the debug log (mode 0600; never what the caller types); leave it unset in "
    "normal use"};

/// Every setting of the framework.
inline constexpr Setting kFrameworkSettings[] = {kConsoleSetting, kTelnetSetting,
                                                 kPortSetting,    kDriveSetting,
                                                 kCharsetSetting, kNodeSetting,
                                                 kDebugLogSetting};

/// A variable found in a table: its setting and what follows a family's stem.
struct SettingMatch {
  const Setting* setting;
  std::string suffix;
};

/// The setting of `table` that the variable `variable` is, or nullopt.
std::optional<SettingMatch> FindSetting(std::span<const Setting> table,
                                        std::string_view variable);

}  // namespace gatewright
