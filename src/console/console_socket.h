// The console socket of a remote run: where no terminal is the console, the
// door listens on a Unix socket for one console at a time, which
// `tallimar --attach` connects to. The socket lives in a directory of the
// door's user, mode 0700 ($XDG_RUNTIME_DIR/tallimar, else
// /tmp/tallimar-<uid>), named after the node (node<N>.sock, N from 1 to
// 65535), and is removed when the door ends. A connecting process of another
// user is refused on its peer credentials, whatever the directory allows.
// Nothing here blocks: the listening socket and a connection that has not
// said what it wants yet are both watched in the door's one poll.
//
// A door that starts on a node whose socket another door of the account
// still holds (one its BBS lost track of) has the node's caller: it takes the
// socket's name and tells the older door, which says that it lost it.
#pragma once

#include <poll.h>

#include <functional>
#include <string>
#include <vector>

#include "console/console_frames.h"
#include "console/posix_console.h"
#include "console/signal_wake.h"
#include "platform/debug_log.h"
#include "platform/environment.h"

namespace gatewright {

/// The node numbers a console socket can be named after.
inline constexpr int kFirstSocketNode = 1;
inline constexpr int kLastSocketNode = 65535;
/// How long an attach program waits for a door to take its connection and
/// to answer.
inline constexpr int kConsoleAnswerMs = 1000;

/// The directory of the console sockets for the user running this process.
std::string ConsoleSocketDirectory(const Environment& env);
/// Every directory a door of this user may listen in: the one above, and
/// /tmp/tallimar-<uid>, where a door started without XDG_RUNTIME_DIR (a BBS
/// run as a service) listens.
std::vector<std::string> ConsoleSocketDirectories(const Environment& env);
/// A connection to the console socket at `path`, waiting at most `wait_ms`
/// for a door that does not take it (stopped, or busy); -1 when none.
int ConnectConsoleSocket(const std::string& path, int wait_ms);
/// node<N>.sock in `dir`.
std::string ConsoleSocketPath(const std::string& dir, int node);
/// Makes `dir` (0700) when missing and checks it: a directory, not a symbolic
/// link, owned by this user, closed to everyone else. "" when it is fit, else
/// why not.
std::string PrepareSocketDirectory(const std::string& dir);
/// The peer of connected socket `fd` runs as this process's user.
bool PeerIsSameUser(int fd);

class ConsoleSocket {
 public:
  /// `console` receives the consoles that attach; `status` gives the line a
  /// `--attach --list` query gets (the caller's name and time left); `log`
  /// hears what becomes of the socket (it must outlive this).
  ConsoleSocket(PosixConsole& console, std::function<std::string()> status,
                const DebugLog& log = DebugLog::Off());
  ~ConsoleSocket();
  ConsoleSocket(const ConsoleSocket&) = delete;
  ConsoleSocket& operator=(const ConsoleSocket&) = delete;

  /// Listens as node `node` in `dir`. "" when listening, else a notice for
  /// the sysop (directory not fit, the node's socket held by a running door,
  /// no socket to be had).
  std::string Listen(const std::string& dir, int node);
  bool Listening() const { return listen_fd_ >= 0; }
  const std::string& Path() const { return path_; }

  /// Adds the descriptors to watch to `fds` (at most 2); returns how many.
  int PollFds(pollfd* fds) const;
  /// Acts on what poll reported for the descriptors PollFds added: takes a new
  /// connection, answers a query, or hands an attaching console over.
  void Serve(const pollfd* fds, int n);

 private:
  void Accept();
  void ReadPending();
  void DropPending();
  /// The socket's name is no longer ours: a newer door on the node took it.
  bool NameTaken() const;
  void LetGo();

  PosixConsole& console_;
  std::function<std::string()> status_;
  const DebugLog& log_;
  int listen_fd_ = -1;
  int pending_fd_ = -1;  // connected, first frame not in yet
  console_frames::Reader pending_;
  std::string path_;
  int node_ = 0;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
};

/// What the door's waits watch for its console beside the keys: the console
/// socket of a remote run that has no console terminal, and SIGWINCH, after
/// which a terminal console's window is read again.
class ConsoleWatch {
 public:
  /// `status` and `log` as for ConsoleSocket.
  ConsoleWatch(PosixConsole& console, const Environment& env, std::function<std::string()> status,
               const DebugLog& log = DebugLog::Off());

  /// Offers the console on node `node`'s socket, the first time it is called
  /// with a node (0 is none yet): unless GATEWRIGHT_CONSOLE names a terminal
  /// or says "none", or a terminal is the console already. Where it listens,
  /// or why it does not, goes to the debug log, and to standard error only
  /// when that is a terminal.
  void Offer(int node);
  /// The descriptors to watch (at most kMaxFds), for the waiter.
  static constexpr int kMaxFds = 3;
  int Fill(pollfd* fds) const;
  /// Acts on what poll saw on them.
  void Serve(const pollfd* fds, int n);

 private:
  PosixConsole& console_;
  const Environment& env_;
  const DebugLog& log_;
  ConsoleSocket socket_;
  SignalWake winch_{SIGWINCH};
  bool offered_ = false;
};

}  // namespace gatewright
