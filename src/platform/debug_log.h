// An optional debug log for the sysop and the developers, off unless
// GATEWRIGHT_DEBUG_LOG names a file. Each message becomes one line with a time
// stamp and the process id (several nodes may share the file), its control
// and 8-bit bytes escaped so the log stays plain text.
//
// Never give it what the caller types, its echo, card fields or passwords:
// the log is only 0600, it is not a safe place for them, and a sysop may hand
// it on. Give it file names, error details and the door's own states.
#pragma once

#include <string>
#include <string_view>

#include "platform/environment.h"

namespace gatewright {

/// One process's debug log: its file's descriptor, or off. Whoever makes it
/// (the run, the delivery supervisor) opens it and closes it; what it is
/// handed to takes it const and only appends lines.
class DebugLog {
 public:
  /// An off log: writing to it does nothing.
  DebugLog() noexcept = default;
  /// Closes the file.
  ~DebugLog();
  DebugLog(const DebugLog&) = delete;
  DebugLog& operator=(const DebugLog&) = delete;

  /// The log of what is made without one (a test's services): always off,
  /// since nothing can open a const log.
  static const DebugLog& Off() noexcept;

  /// Switches the log on when GATEWRIGHT_DEBUG_LOG is set; a file that
  /// cannot be opened, or is no regular file, leaves it off.
  void Open(const Environment& env);
  /// Takes the already open descriptor `fd` as the log (a process run afresh
  /// is handed its parent's); one that is not open leaves the log off.
  void Adopt(int fd);
  /// Switches the log off and closes its file.
  void Close();
  /// True while the log is on.
  bool On() const { return fd_ >= 0; }
  /// The log's descriptor, -1 while it is off (a process that closes the rest keeps it).
  int Fd() const { return fd_; }
  /// Appends one line; does nothing while the log is off and never fails.
  void Write(std::string_view message) const;

 private:
  int fd_ = -1;
};

/// `text` with bytes below 0x20, 0x7F, bytes from 0x80 and `\` written as \xHH.
std::string EscapeForLog(std::string_view text);

}  // namespace gatewright
