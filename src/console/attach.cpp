#include "console/attach.h"

#include <dirent.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <string_view>

#include "console/console_frames.h"
#include "console/console_renderer.h"
#include "console/console_socket.h"
#include "console/signal_wake.h"
#include "console/terminal_guard.h"
#include "platform/fd_write.h"
#include "platform/visible_text.h"

namespace tallimar {

namespace {

namespace frames = console_frames;

// How long --list waits for one door's answer.
constexpr int kQueryWaitMs = 1000;

void Say(const std::string& text) { WriteAll(2, text + "\n"); }

bool WriteAllTo(int fd, std::string_view bytes) { return WriteAll(fd, bytes) == 0; }

int Connect(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return -1;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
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
    if (digits.empty() || digits.size() > 5 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      continue;
    }
    nodes.push_back(std::stoi(digits));
  }
  closedir(d);
  std::sort(nodes.begin(), nodes.end());
  return nodes;
}

// The door's status line for --list, or "" when nothing answers on the node.
bool QueryNode(const std::string& dir, int node, std::string& status) {
  const int fd = Connect(ConsoleSocketPath(dir, node));
  if (fd < 0) return false;
  const std::string hello = frames::Encode(frames::kList);
  if (!WriteAllTo(fd, hello)) {
    close(fd);
    return false;
  }
  std::string got;
  char buf[256];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, kQueryWaitMs) <= 0) break;
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got.append(buf, size_t(n));
    if (got.size() > 4096) break;
  }
  close(fd);
  while (!got.empty() && (got.back() == '\n' || got.back() == '\r')) got.pop_back();
  status = got;
  return true;
}

std::map<int, std::string> RunningNodes(const std::string& dir) {
  std::map<int, std::string> running;
  for (int node : SocketNodes(dir)) {
    std::string status;
    if (QueryNode(dir, node, status)) running[node] = status;
  }
  return running;
}

void PrintNodes(const std::map<int, std::string>& running) {
  std::string out;
  for (const auto& [node, status] : running) {
    // The status holds the caller's name from the drop file: shown, never obeyed.
    out += "node " + std::to_string(node) + "  " + VisibleText(status) + "\n";
  }
  WriteAllTo(1, out);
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

// The attached session: terminal in raw mode, bytes both ways until the
// detach key, the door's end, or a signal that ends this program.
int Relay(int sock, int node) {
  const int in = 0, out = 1;
  termios saved{};
  if (tcgetattr(in, &saved) != 0) {
    Say("tallimar: standard input is not a terminal");
    return 1;
  }
  SignalWake wake({SIGWINCH, SIGTERM, SIGHUP, SIGINT, SIGQUIT});
  int rows = 0, cols = 0;
  WindowSize(out, rows, cols);
  if (!WriteAllTo(sock, frames::Encode(frames::kAttach, frames::SizePayload(rows, cols)))) {
    Say("tallimar: node " + std::to_string(node) + " did not take the console");
    return 1;
  }
  terminal_guard::Register(in, saved, ConsoleRenderer::Farewell());
  termios raw = saved;
  cfmakeraw(&raw);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(in, TCSANOW, &raw);

  std::string why;
  char buf[4096];
  for (;;) {
    pollfd p[3] = {{in, POLLIN, 0}, {sock, POLLIN, 0}, {wake.Fd(), POLLIN, 0}};
    const int r = poll(p, wake.Fd() >= 0 ? 3 : 2, -1);
    if (r < 0 && errno != EINTR) {
      why = "poll failed";
      break;
    }
    if (wake.Take(SIGWINCH)) {
      WindowSize(out, rows, cols);
      WriteAllTo(sock, frames::Encode(frames::kWindow, frames::SizePayload(rows, cols)));
    }
    if (wake.Take(SIGTERM) || wake.Take(SIGHUP) || wake.Take(SIGINT) || wake.Take(SIGQUIT)) {
      why = "Detached from node " + std::to_string(node) + ".";
      break;
    }
    if (r <= 0) continue;
    if (p[1].revents) {
      const ssize_t n = read(sock, buf, sizeof buf);
      if (n > 0) {
        if (!WriteAllTo(out, std::string_view(buf, size_t(n)))) {
          why = "the terminal went away";
          break;
        }
        continue;  // the screen first; keys are read on the next round
      }
      if (n < 0 && errno == EINTR) continue;
      why = "The console of node " + std::to_string(node) + " was let go.";
      break;
    }
    if (p[0].revents) {
      const ssize_t n = read(in, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        why = "the terminal went away";
        break;
      }
      std::string_view keys(buf, size_t(n));
      const size_t stop = keys.find(kDetachKey);
      if (!keys.substr(0, stop).empty()) WriteAllTo(sock, frames::EncodeKeys(keys.substr(0, stop)));
      if (stop != std::string_view::npos) {
        why = "Detached from node " + std::to_string(node) + ".";
        break;
      }
    }
  }
  close(sock);
  WriteAllTo(out, ConsoleRenderer::Farewell());
  tcsetattr(in, TCSANOW, &saved);
  terminal_guard::Unregister(in);
  Say("tallimar: " + why);
  return 0;
}

}  // namespace

std::string UsageText() {
  return "usage: tallimar CONFIG [LOCAL] [/FD] [/IRQ]   run the door\n"
         "       tallimar --attach [NODE]               attach this terminal to a running\n"
         "                                              door's console (Ctrl-] detaches)\n"
         "       tallimar --attach --list               list the running nodes\n"
         "       tallimar --check CONFIG [--node N]     check a setup before the first caller\n";
}

int AttachMain(const std::vector<std::string>& args, const Environment& env) {
  const std::string dir = ConsoleSocketDirectory(env);
  bool list = false;
  int node = -1;
  for (const std::string& word : args) {
    if (word == "--list") {
      list = true;
    } else if (node < 0 && ParseNode(word, node)) {
      continue;
    } else {
      Say("tallimar: --attach takes a node number or --list, not \"" + word + "\"");
      return 1;
    }
  }
  if (!PrepareSocketDirectory(dir).empty() && access(dir.c_str(), F_OK) == 0) {
    Say("tallimar: " + PrepareSocketDirectory(dir) + "; not attaching through it");
    return 1;
  }
  if (list) {
    PrintNodes(RunningNodes(dir));
    return 0;
  }
  if (node < 0) {
    const std::map<int, std::string> running = RunningNodes(dir);
    if (running.empty()) {
      Say("tallimar: no door offers its console in " + dir);
      return 1;
    }
    if (running.size() > 1) {
      PrintNodes(running);
      Say("tallimar: several nodes are running; name one: tallimar --attach NODE");
      return 1;
    }
    node = running.begin()->first;
  }
  const int sock = Connect(ConsoleSocketPath(dir, node));
  if (sock < 0) {
    Say("tallimar: node " + std::to_string(node) + " has no console socket in " + dir);
    return 1;
  }
  if (!isatty(0) || !isatty(1)) {
    close(sock);
    Say("tallimar: --attach needs a terminal on standard input and output");
    return 1;
  }
  return Relay(sock, node);
}

}  // namespace tallimar
