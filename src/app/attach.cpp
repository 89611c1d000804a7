#include "app/attach.h"

#include <dirent.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string_view>
#include <vector>

#include "console/attach_filter.h"
#include "console/console_frames.h"
#include "console/console_renderer.h"
#include "console/console_socket.h"
#include "console/signal_wake.h"
#include "platform/fd_write.h"
#include "platform/posix_environment.h"
#include "platform/terminal_guard.h"
#include "text/visible_text.h"

namespace tallimar {
using namespace gatewright;

namespace {

namespace frames = console_frames;

void Say(const std::string& text) {
  WriteAll(2, text + "\n");
}

bool WriteAllTo(int fd, std::string_view bytes) {
  return WriteAll(fd, bytes) == 0;
}

int64_t NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Node numbers of the sockets in `dir`, in order.
std::vector<int> SocketNodes(const std::string& dir) {
  std::vector<int> nodes;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return nodes;
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name.size() < 10 || name.rfind("node", 0) != 0 ||
        name.compare(name.size() - 5, 5, ".sock") != 0) {
      continue;
    }
    const std::string digits = name.substr(4, name.size() - 9);
    if (digits.empty() || digits.size() > 5 || digits[0] == '0' ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      continue;
    }
    const int node = std::stoi(digits);
    if (node >= kFirstSocketNode && node <= kLastSocketNode) nodes.push_back(node);
  }
  closedir(d);
  std::sort(nodes.begin(), nodes.end());
  return nodes;
}

// What a door's console socket gave back.
enum class Answer {
  kNobody,    // no door listens there (a socket left behind)
  kSilent,    // a door holds it but takes no connection or gives no answer
  kAnswered,  // its status line came
};

struct NodeAnswer {
  int node = 0;
  std::string dir;
  Answer answer = Answer::kNobody;
  std::string status;  // the door's status line (the caller's name and time left)
};

// Asks the door on `path` for its status line, giving it kConsoleAnswerMs to
// take the connection and answer.
Answer QueryNode(const std::string& path, std::string& status) {
  const int64_t deadline = NowMs() + kConsoleAnswerMs;
  const int fd = ConnectConsoleSocket(path, kConsoleAnswerMs);
  if (fd < 0) return errno == EAGAIN || errno == EWOULDBLOCK ? Answer::kSilent : Answer::kNobody;
  if (!WriteAllTo(fd, frames::Encode(frames::kList))) {
    close(fd);
    return Answer::kNobody;
  }
  std::string got;
  bool ended = false;
  char buf[256];
  while (got.size() <= 4096) {
    const int64_t left = deadline - NowMs();
    pollfd p{fd, POLLIN, 0};
    const int r = left > 0 ? poll(&p, 1, int(left)) : 0;
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ended = n == 0;
      break;
    }
    got.append(buf, size_t(n));
  }
  close(fd);
  // The door answers one line and closes; a door that is stopped says nothing.
  if (got.empty() && !ended) return Answer::kSilent;
  while (!got.empty() && (got.back() == '\n' || got.back() == '\r')) got.pop_back();
  status = got;
  return Answer::kAnswered;
}

// Every node with a socket in one of `dirs` that a door holds, by node.
std::vector<NodeAnswer> RunningNodes(const std::vector<std::string>& dirs) {
  std::vector<NodeAnswer> found;
  for (const std::string& dir : dirs) {
    for (int node : SocketNodes(dir)) {
      NodeAnswer a;
      a.node = node;
      a.dir = dir;
      a.answer = QueryNode(ConsoleSocketPath(dir, node), a.status);
      if (a.answer != Answer::kNobody) found.push_back(a);
    }
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const NodeAnswer& a, const NodeAnswer& b) { return a.node < b.node; });
  return found;
}

std::string NotAnswering(int node, const std::string& path) {
  return "node " + std::to_string(node) + " does not answer on " + path +
         " (its door may be stopped or busy)";
}

std::string NodeLines(const std::vector<NodeAnswer>& nodes) {
  std::string out;
  for (size_t i = 0; i < nodes.size(); ++i) {
    const NodeAnswer& a = nodes[i];
    const bool twice = (i > 0 && nodes[i - 1].node == a.node) ||
                       (i + 1 < nodes.size() && nodes[i + 1].node == a.node);
    out += "node " + std::to_string(a.node) + "  ";
    // The status holds the caller's name from the drop file: shown, never obeyed.
    out += a.answer == Answer::kAnswered ? VisibleText(a.status, LocaleCharset(PosixEnvironment()))
                                         : std::string("(does not answer: stopped or busy)");
    if (twice) out += "  (in " + a.dir + ")";
    out += "\n";
  }
  return out;
}

std::string DirectoriesText(const std::vector<std::string>& dirs) {
  std::string text;
  for (size_t i = 0; i < dirs.size(); ++i) {
    text += (i == 0 ? "" : i + 1 == dirs.size() ? " or " : ", ") + dirs[i];
  }
  return text;
}

bool ParseNode(const std::string& word, int& node) {
  if (word.empty() || word.size() > 5 ||
      !std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  node = std::stoi(word);
  return true;
}

void WindowSize(int fd, int& rows, int& cols) {
  winsize ws{};
  rows = cols = 0;
  if (ioctl(fd, TIOCGWINSZ, &ws) == 0) {
    rows = ws.ws_row;
    cols = ws.ws_col;
  }
}

// Tells the door this terminal's size and colour and waits for its first
// screen: false (said) when it takes neither.
bool Introduce(int sock, int node, bool no_color) {
  int rows = 0, cols = 0;
  WindowSize(1, rows, cols);
  // The door draws this terminal; NO_COLOR here is this sysop's wish (no-color.org).
  if (!WriteAllTo(sock, frames::Encode(frames::kAttach, frames::SizePayload(rows, cols)) +
                            (no_color ? frames::Encode(frames::kNoColor) : std::string()))) {
    Say("tallimar: node " + std::to_string(node) + " did not take the console");
    return false;
  }
  // A door that took the connection draws its screen at once; one that is
  // stopped would leave this terminal raw and blank.
  pollfd first{sock, POLLIN, 0};
  int ready;
  do {
    ready = poll(&first, 1, kConsoleAnswerMs);
  } while (ready < 0 && errno == EINTR);
  if (ready <= 0) {
    close(sock);
    Say("tallimar: node " + std::to_string(node) +
        " does not answer (its door may be stopped or busy)");
    return false;
  }
  return true;
}

// The door's bytes to the terminal, through the filter: false when the relay
// ends, with `why`.
bool PassDoorOutput(int sock, int node, AttachFilter& filter, std::string& why) {
  char buf[4096];
  const ssize_t n = read(sock, buf, sizeof buf);
  if (n > 0) {
    if (WriteAllTo(1, filter.Pass(std::string_view(buf, size_t(n))))) return true;
    why = "the terminal went away";
    return false;
  }
  if (n < 0 && errno == EINTR) return true;
  // The door lets its console go only as it ends.
  why = "The call on node " + std::to_string(node) + " has ended.";
  return false;
}

// The sysop's keys to the door, up to the detach key: false when the relay
// ends, with `why`.
bool PassKeys(int sock, int node, std::string& why) {
  char buf[4096];
  const ssize_t n = read(0, buf, sizeof buf);
  if (n < 0 && errno == EINTR) return true;
  if (n <= 0) {
    why = "the terminal went away";
    return false;
  }
  std::string_view keys(buf, size_t(n));
  const size_t stop = keys.find(kDetachKey);
  if (!keys.substr(0, stop).empty()) WriteAllTo(sock, frames::EncodeKeys(keys.substr(0, stop)));
  if (stop == std::string_view::npos) return true;
  why = "Detached from node " + std::to_string(node) + ".";
  return false;
}

// Bytes both ways until the detach key, the door's end, or a signal that
// ends this program: why the relay ended.
std::string RelayUntilEnd(int sock, int node, SignalWake& wake) {
  std::string why;
  AttachFilter filter;  // the socket may be anyone's: it may only draw
  for (;;) {
    pollfd p[3] = {{0, POLLIN, 0}, {sock, POLLIN, 0}, {wake.Fd(), POLLIN, 0}};
    const int r = poll(p, wake.Fd() >= 0 ? 3 : 2, -1);
    if (r < 0 && errno != EINTR) return "poll failed";
    if (wake.Take(SIGWINCH)) {
      int rows = 0, cols = 0;
      WindowSize(1, rows, cols);
      WriteAllTo(sock, frames::Encode(frames::kWindow, frames::SizePayload(rows, cols)));
    }
    if (wake.Take(SIGTERM) || wake.Take(SIGHUP) || wake.Take(SIGINT) || wake.Take(SIGQUIT)) {
      return "Detached from node " + std::to_string(node) + ".";
    }
    if (r <= 0) continue;
    if (p[1].revents) {
      // The screen first; keys are read on the next round.
      if (!PassDoorOutput(sock, node, filter, why)) return why;
      continue;
    }
    if (p[0].revents && !PassKeys(sock, node, why)) return why;
  }
}

// The attached session: terminal in raw mode, bytes both ways until the
// detach key, the door's end, or a signal that ends this program.
int Relay(int sock, int node, bool no_color) {
  const int in = 0, out = 1;
  termios saved{};
  if (tcgetattr(in, &saved) != 0) {
    Say("tallimar: standard input is not a terminal");
    return 1;
  }
  SignalWake wake({SIGWINCH, SIGTERM, SIGHUP, SIGINT, SIGQUIT});
  if (!Introduce(sock, node, no_color)) return 1;
  terminal_guard::Register(in, saved, ConsoleRenderer::Farewell());
  termios raw = saved;
  cfmakeraw(&raw);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(in, TCSANOW, &raw);

  const std::string why = RelayUntilEnd(sock, node, wake);
  close(sock);
  WriteAllTo(out, ConsoleRenderer::Farewell());
  tcsetattr(in, TCSANOW, &saved);
  terminal_guard::Unregister(in);
  Say("tallimar: " + why);
  return 0;
}

// The socket directories to attach through: `places` (all looked in, for
// the messages) and those of them that exist and are safe to use.
std::vector<std::string> UsableDirectories(const Environment& env,
                                           std::vector<std::string>& places) {
  // A door listens where its own XDG_RUNTIME_DIR says, else in /tmp: a BBS
  // run as a service has none while the sysop's login shell has one, so
  // both places are looked in. A shell without one (su, runuser) still
  // looks where a door started from a login session of the account listens.
  places = ConsoleSocketDirectories(env);
  if (env.Get("XDG_RUNTIME_DIR").value_or("").empty()) {
    places.push_back("/run/user/" + std::to_string(geteuid()) + "/tallimar");
  }
  std::vector<std::string> dirs;
  for (const std::string& dir : places) {
    if (access(dir.c_str(), F_OK) != 0) continue;
    if (std::string why = PrepareSocketDirectory(dir); !why.empty()) {
      Say("tallimar: " + why + "; not attaching through it");
      continue;
    }
    dirs.push_back(dir);
  }
  return dirs;
}

// With no node named, the one running node: false (said) when there is none
// or several.
bool OnlyRunningNode(const std::vector<std::string>& dirs, const std::string& where, int& node,
                     std::string& chosen_dir) {
  std::vector<NodeAnswer> running = RunningNodes(dirs);
  std::vector<NodeAnswer> silent;
  std::erase_if(running, [&](const NodeAnswer& a) {
    if (a.answer != Answer::kSilent) return false;
    silent.push_back(a);
    return true;
  });
  for (const NodeAnswer& a : silent)
    Say("tallimar: " + NotAnswering(a.node, ConsoleSocketPath(a.dir, a.node)));
  if (running.empty()) {
    Say("tallimar: no door offers its console in " + where);
    return false;
  }
  if (running.size() > 1) {
    WriteAllTo(1, NodeLines(running));
    Say("tallimar: several nodes are running; name one: tallimar --attach NODE");
    return false;
  }
  node = running.front().node;
  chosen_dir = running.front().dir;
  return true;
}

// The connected console socket of `node` (in `chosen_dir` when one was
// chosen), or -1 having said why.
int ConnectNode(const std::vector<std::string>& dirs, const std::string& chosen_dir, int node,
                const std::string& where) {
  int sock = -1;
  std::string silent_path;
  for (const std::string& dir : dirs) {
    if (!chosen_dir.empty() && dir != chosen_dir) continue;
    const std::string path = ConsoleSocketPath(dir, node);
    if (access(path.c_str(), F_OK) != 0) continue;
    sock = ConnectConsoleSocket(path, kConsoleAnswerMs);
    if (sock >= 0) return sock;
    if (errno == EAGAIN || errno == EWOULDBLOCK) silent_path = path;
  }
  Say("tallimar: " + (silent_path.empty()
                          ? "node " + std::to_string(node) + " has no console socket in " + where
                          : NotAnswering(node, silent_path)));
  return -1;
}

}  // namespace

int AttachMain(const std::vector<std::string>& args, const Environment& env) {
  bool list = false;
  int node = -1;
  for (const std::string& word : args) {
    if (word == "--list") {
      list = true;
    } else if (node < 0 && ParseNode(word, node)) {
      continue;
    } else {
      Say("tallimar: --attach takes a node number or --list, not \"" + word + "\"");
      return 2;
    }
  }
  std::vector<std::string> places;
  const std::vector<std::string> dirs = UsableDirectories(env, places);
  const std::string where = DirectoriesText(places);
  if (list) {
    std::vector<NodeAnswer> nodes = RunningNodes(dirs);
    // An empty list would look like a list that failed.
    if (nodes.empty()) Say("tallimar: no door offers a console; looked in " + where);
    WriteAllTo(1, NodeLines(nodes));
    return 0;
  }
  std::string chosen_dir;
  if (node < 0 && !OnlyRunningNode(dirs, where, node, chosen_dir)) return 1;
  const int sock = ConnectNode(dirs, chosen_dir, node, where);
  if (sock < 0) return 1;
  if (!isatty(0) || !isatty(1)) {
    close(sock);
    Say("tallimar: --attach needs a terminal on standard input and output");
    return 1;
  }
  return Relay(sock, node, !env.Get("NO_COLOR").value_or("").empty());
}

}  // namespace tallimar
