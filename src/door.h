// The door's shared state: one object created by main (or a test) and passed by
// reference, holding the platform services, the caller record, the display and
// input state and the framework's start-up values. A door built on the
// framework keeps its own state beside it (the order dialogue in OrderDoor).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "comm/serial_kit.h"
#include "console/console_screen.h"
#include "console/keyboard.h"
#include "dropfile/caller_record.h"
#include "platform/clock.h"
#include "platform/debug_log.h"
#include "platform/environment.h"
#include "platform/file_service.h"
#include "platform/shell_runner.h"
#include "platform/waiter.h"

namespace gatewright {

inline const std::string kEscStr = "\x1b";
inline const std::string kCrLf = "\r\n";
inline const std::string kBsStr = "\b";
inline const std::string kEraseStr = " ";

/// The platform services a door runs on; main wires the real ones, tests fakes.
struct Platform {
  // The platform services: fixed for the run, set by whoever built the door.
  Clock& clock;
  FileService& files;
  Environment& env;
  ConsoleScreen& screen;
  LocalTerminal& terminal;
  Keyboard& keyboard;
  SerialKit& comm;
  Waiter& waiter;
  ShellRunner& shell;
  /// The debug log, opened (or left off) by whoever built the door.
  const DebugLog& log;
};

/// The configuration file, which start-up leaves open for the door's settings.
struct ConfigInput {
  std::vector<std::string> lines;
  size_t next = 0;
};

struct Door {
  explicit Door(const Platform& p)
      : clock(p.clock), files(p.files), env(p.env), screen(p.screen), terminal(p.terminal),
        keyboard(p.keyboard), comm(p.comm), waiter(p.waiter), shell(p.shell), log(p.log) {}

  // The platform services, as Platform gave them: fixed for the run.
  Clock& clock;
  FileService& files;
  Environment& env;
  ConsoleScreen& screen;
  LocalTerminal& terminal;
  Keyboard& keyboard;
  SerialKit& comm;
  Waiter& waiter;
  ShellRunner& shell;
  /// The debug log (GATEWRIGHT_DEBUG_LOG's file, or off): whoever built the
  /// door opens it before the run and closes it after; the door's routines
  /// only append lines to it, never what the caller types.
  const DebugLog& log;

  // Where the door was started: set by main (or a test) before StartDoor.
  /// Words of the command line after the program name, as given.
  std::vector<std::string> args;
  /// The door's own directory (where it was started), absolute; "" when not known.
  std::string DoorDirectory;

  // The caller record: filled by the drop-file readers, kept up by the
  // sysop keys and the time refresh, written back by the drop-file writer.
  CallerRecord rec;

  // Display state: where the next output goes (row 1..23, column 1..80).
  // Written by the display routines; the sysop's chat and shell keep it and
  // give it back.
  int16_t CurRow = 1;
  int16_t CurCol = 1;

  // Input state: the last answer and what the last question left for the
  // next one (what one question asks only of itself goes in its InputEdit).
  // Written by input and its pauses; the sysop's chat and shell keep the
  // line and give it back.
  std::string InputText;
  int64_t LastKeyMono = 0;  // monotonic ms of the last key taken: idle time is measured on it
  bool AskedAfterTimeOut = false;  // the last GetInput ended by its own time-out
  /// The last answer ended by itself when full: an Enter that is the next
  /// key typed, however late, belongs to it and answers nothing.
  bool EnterOwedToAnswer = false;
  /// The last GetInput ended on a backspace at its empty line (InputEdit::backOut).
  bool InputBackedOut = false;
  /// The last GetInput's answer was followed by more of it (InputEdit::refuseRunOn).
  bool InputRanOver = false;
  int16_t ChatActive = 0;  // 1 while the sysop's chat runs (the chat writes it)

  // Door identity: set by the door before StartDoor, shown on the status line.
  std::string DoorName;
  std::string DoorVersion;

  // The run: what start-up found (the configuration, the port's mode, the
  // clocks' starting points) and how the run stands. Start-up writes these;
  // after it only the watches (the keyboard time-out's floor), the status
  // help and the ending write the ones of theirs.
  std::string ConfigPath;
  bool LocalSwitch = false;  // the "LOCAL" word on the command line
  int16_t UseFossil = 0;
  int16_t ComIrq = 0;
  int16_t FossilStatus = 0;
  int16_t HelpShown = 0;
  int16_t KeyboardTimeoutSecs = 300;
  int64_t StartMono = 0;        // monotonic ms at start-up
  int StartSecondOfMinute = 0;  // seconds past the minute at start-up
  std::optional<ConfigInput> config;
  bool ending = false;  // ExitDoor or DoorError has begun
  /// Monotonic ms at which the caller's last screen (the order's outcome, a
  /// farewell, the fatal-error line) was shown, or -1: the door holds it
  /// before it exits, since boards draw over it the moment the door is gone.
  int64_t LastScreenMono = -1;
  /// A key ended a pause after the caller's last screen: the pauses after it
  /// and the hold of the last screen end at once.
  bool LastScreenDismissed = false;

  // The connection's wiring and its passes: the hooks are main's, the rest
  // is written by start-up, the caller's key filter and the port refresh.
  /// Tells whether an inherited descriptor (DOOR32.SYS line 2) is an open
  /// socket or terminal other than the console; main sets it, unset means no.
  std::function<bool(int)> CallerHandleUsable;
  /// The connection start-up named for a direct-mode port ("fd:N"), or "".
  std::string ConnectionOverride;
  /// Runs just before a direct-mode port is opened, so main can keep the
  /// console off the caller's device before either takes raw mode.
  std::function<void(int port)> BeforePortOpen;
  /// Where the caller's escape sequence filter stands between passes (the
  /// rest of a sequence, a late cursor report included, is swallowed).
  int16_t CallerEscState = 0;
  /// Monotonic ms of the last port refresh (one per idle second at most).
  int64_t LastRefreshMono = -1;
  /// The status line's half-minute mark of the waits while a send is held up.
  bool BlockedRefreshMark = false;
};

}  // namespace gatewright
