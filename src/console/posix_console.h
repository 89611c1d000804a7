// The sysop's console on a real terminal: it mirrors the ConsoleScreen model
// through the ConsoleRenderer and reads and decodes the terminal's keys. The
// terminal is opened by the console itself (its own open file description,
// non-blocking, close-on-exec, never the controlling terminal) and kept in raw
// mode while the door runs; terminal_guard restores it on every way out the
// destructor does not see. A console with no terminal is a valid object: it
// draws nothing, reads no keys and sends notices to standard error.
#pragma once

#include <poll.h>
#include <termios.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "console/console_frames.h"
#include "console/console_renderer.h"
#include "console/console_screen.h"
#include "console/key_decoder.h"
#include "console/keyboard.h"

namespace gatewright {

/// True when two descriptors lead to the same device or file (same st_rdev
/// for devices, else same st_dev and st_ino).
bool SameDevice(int fd_a, int fd_b);

class PosixConsole : public LocalTerminal, public Keyboard {
 public:
  PosixConsole(ConsoleScreen& screen, Clock& clock);
  ~PosixConsole() override;
  PosixConsole(const PosixConsole&) = delete;
  PosixConsole& operator=(const PosixConsole&) = delete;

  /// Takes the terminal device at `path` as the console, in raw mode. False,
  /// and nothing attached, when it cannot be opened or is not a terminal.
  bool Open(const std::string& path);
  /// Takes the terminal that the open descriptor `fd` refers to (reopened by
  /// its name, so the descriptor's own flags stay as they are).
  bool Adopt(int fd);
  /// Takes a connected console socket (see console_socket.h) as the console:
  /// the same rendering and key decoding, with the keys and window sizes
  /// arriving in frames. `early` holds bytes already read past its first
  /// frame. A socket console already attached is told and let go first (the
  /// newer attach takes over, a shell running on it included). False, and
  /// `fd` closed, when a terminal device is the console.
  bool AttachSocket(int fd, int rows, int cols, std::string_view early = {});
  /// True while the console is an attached socket, not a terminal device.
  bool IsSocket() const { return fd_ >= 0 && socket_; }
  /// The window the console is shown in. A change redraws the whole screen;
  /// a window of 24 rows shows one status row, a smaller one a one-line
  /// notice instead. 0 x 0 is a size not known, drawn as 80 x 25.
  void SetWindowSize(int rows, int cols);
  /// The smallest window: the caller's rows 1..23 and one status row.
  static constexpr int kMinRows = ConsoleScreen::kRows - 1;
  /// Draws without colour codes (NO_COLOR).
  void SetMonochrome(bool on);
  /// Reads the keys as a UTF-8 terminal sends them (see KeyDecoder::SetUtf8).
  void SetKeysUtf8(bool on) { decoder_.SetUtf8(on); }
  /// Reads the terminal device's window size afresh (after SIGWINCH).
  void CheckWindowSize();
  /// While the shell runs on a socket console: the descriptors that carry it
  /// (the pseudo-terminal's master, the socket) for the shell runner's poll,
  /// at most 2, and the relay of what poll saw on them.
  int RelayFds(pollfd* fds) const;
  void ServeRelay(const pollfd* fds, int n);

  bool Attached() const override { return fd_ >= 0; }
  /// Draws what changed; all bytes in one write.
  void Render() override;
  void Notice(std::string_view line) override;
  /// A notice that only a terminal on standard error hears: boards keep a
  /// door's standard error in their log, and some relay it to the caller.
  void TerminalNotice(std::string_view line);
  /// On standard error; when that is the console's own terminal, once the
  /// terminal has its settings back, so the line lands below the last screen.
  void Report(std::string_view line) override;
  /// For the sysop shell: colours reset, screen cleared, cursor shown, the
  /// terminal's own settings back. Keys and drawing pause until Resume. A
  /// socket console gets a pseudo-terminal instead, whose slave DevicePath()
  /// names for the shell, relayed to the socket (ServeRelay) while the shell runs.
  void Suspend() override;
  /// Raw mode again, typed-ahead shell input dropped, the next Render redraws
  /// all; a socket console's pseudo-terminal is closed.
  void Resume() override;
  void LeaveToShell() override;
  /// Job control: before the door stops, colours reset, cursor shown at the
  /// bottom and the terminal's own settings back; once it continues, raw
  /// mode again and the next Render redraws the whole screen. Nothing
  /// happens while the shell has the terminal.
  void StopForJobControl();
  void ContinueAfterStop();

  /// Reads what the terminal has without waiting and gives the next key. A
  /// hang-up seen here detaches the console.
  std::string ReadKey() override;
  int64_t PendingDeadlineMs() const override;

  /// Descriptor to watch in poll, -1 when nothing is attached. On POLLHUP or
  /// POLLERR call ReadKey(), which notices the hang-up and detaches.
  int Fd() const { return fd_; }
  /// Device path of the terminal, for the shell runner, which opens it afresh
  /// in the shell's own session (so it becomes the controlling terminal) and
  /// must not hand on Fd(), whose description is non-blocking.
  const std::string& DevicePath() const { return path_; }

  /// Standard error is the caller's connection: notices are then dropped.
  void SetStderrIsCaller(bool yes) { stderr_is_caller_ = yes; }
  /// Where notices go when nothing is attached (standard error; tests change it).
  void SetNoticeFd(int fd) { notice_fd_ = fd; }
  /// Detaches without a word when the console is the same device as `fd` (the
  /// caller's connection, once it is known). Call it before the connection
  /// takes raw mode and before the first Render. True when it detached. When
  /// standard error is that device too, notices stop going there.
  bool RefuseIfSame(int fd);
  /// Orderly end: farewell bytes, the terminal's settings back, closed.
  void Detach();
  /// True once the terminal hung up under us.
  bool HungUp() const { return hung_up_; }

 private:
  void TakeRawMode();
  void SetNonBlocking(bool on);
  /// Writes all bytes; a hang-up detaches, a stuck terminal forces a later redraw.
  void WriteAll(std::string_view bytes);
  /// Lets go of the terminal; `farewell` when it may still be written to.
  void Release(bool farewell);
  /// Writes one line to the notice descriptor, dropping it if that fails.
  void WriteNotice(std::string_view line);
  /// Socket consoles: writes what it can without waiting; a console that took
  /// nothing for longer than the stall bound is let go.
  void WriteSocket(std::string_view bytes);
  void ReadSocket();
  /// Takes what the socket holds into the frame reader: false when the
  /// attach program went and the console with it.
  bool ReceiveFrames();
  void TakeFrame(const console_frames::Frame& f);
  bool WindowTooSmall() const;
  /// A renderer that knows nothing drawn, for the window and colour in force.
  void NewRenderer();
  /// Monotonic time at which a stalled socket console is detached, or -1.
  int64_t StallDeadlineMs() const;

  ConsoleScreen& screen_;
  Clock& clock_;
  ConsoleRenderer renderer_;
  KeyDecoder decoder_;
  int fd_ = -1;
  std::string path_;
  termios saved_{};
  bool suspended_ = false;
  bool stalled_ = false;
  bool hung_up_ = false;
  bool stderr_is_caller_ = false;
  int notice_fd_ = 2;
  std::vector<std::string> held_reports_;
  bool socket_ = false;
  console_frames::Reader frames_;
  std::string unsent_;          // socket: rendered bytes the console did not take yet
  int64_t stalled_since_ = -1;  // socket: when it last took nothing, -1 while it reads
  int rows_ = 0, cols_ = 0;
  bool small_shown_ = false;
  bool monochrome_ = false;   // NO_COLOR of the door
  bool socket_mono_ = false;  // NO_COLOR of the attached program's terminal
  int pty_slave_ = -1;
  int pty_master_ = -1;     // socket console: the shell's pseudo-terminal, while it runs
  std::string relay_keys_;  // typed for the shell, not yet written to it
  void ClosePty();
  /// ServeRelay's two sides: the shell's output to the socket, and the
  /// socket's frames (keys for the shell, window sizes) back. False when the
  /// relay ended (the shell ending, the console detached).
  bool RelayShellOutput();
  bool RelayFromSocket();
  void WriteToShell(std::string_view keys);
};

}  // namespace gatewright
