// The console socket and a console attached through it: the frames, the
// directory rules, listening and letting go of the socket file, attach,
// takeover, queries, window sizes, a console that stops reading, and the
// peer check. Real sockets in a scratch directory; the fake clock only.
#include "console/console_socket.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "console/console_frames.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_environment.h"
#include "platform/scratch_dir.h"

namespace gatewright {
namespace {

namespace frames = console_frames;

TEST(ConsoleFrames, SplitFeedsGiveWholeFrames) {
  const std::string bytes = frames::Encode(frames::kAttach, frames::SizePayload(30, 100)) +
                            frames::EncodeKeys(std::string(300, 'x')) +
                            frames::Encode(frames::kWindow, frames::SizePayload(20, 60));
  for (size_t step : {size_t(1), size_t(3), bytes.size()}) {
    frames::Reader r;
    std::vector<frames::Frame> got;
    for (size_t at = 0; at < bytes.size(); at += step) {
      r.Feed(std::string_view(bytes).substr(at, step));
      frames::Frame f;
      while (r.Next(f)) got.push_back(f);
    }
    ASSERT_EQ(got.size(), 4u) << "step " << step;
    int rows = 0, cols = 0;
    EXPECT_EQ(got[0].kind, frames::kAttach);
    ASSERT_TRUE(frames::ParseSize(got[0].payload, rows, cols));
    EXPECT_EQ(rows * 1000 + cols, 30100);
    EXPECT_EQ(got[1].payload, std::string(255, 'x'));  // keys split at 255
    EXPECT_EQ(got[2].payload, std::string(45, 'x'));
    ASSERT_TRUE(frames::ParseSize(got[3].payload, rows, cols));
    EXPECT_EQ(rows * 1000 + cols, 20060);
    EXPECT_TRUE(r.Rest().empty());
  }
}

TEST(ConsoleFrames, ForeignBytesAreGarbled) {
  frames::Reader r;
  r.Feed("GET / HTTP/1.0\r\n");
  frames::Frame f;
  EXPECT_FALSE(r.Next(f));
  EXPECT_TRUE(r.Garbled());
  int rows = 0, cols = 0;
  EXPECT_FALSE(frames::ParseSize("abc", rows, cols));
}

TEST(ConsoleSocketDirectory, RuntimeDirElseTmpOfTheUser) {
  FakeEnvironment env;
  const std::string tmp = "/tmp/tallimar-" + std::to_string(geteuid());
  struct Case {
    const char* runtime;
    std::string want;
  };
  for (const Case& c : {Case{nullptr, tmp}, Case{"", tmp}, Case{"relative/run", tmp},
                        Case{"/run/user/1000", "/run/user/1000/tallimar"}}) {
    env.vars.clear();
    if (c.runtime) env.vars["XDG_RUNTIME_DIR"] = c.runtime;
    EXPECT_EQ(ConsoleSocketDirectory(env), c.want) << (c.runtime ? c.runtime : "(unset)");
  }
  EXPECT_EQ(ConsoleSocketPath("/d", 12), "/d/node12.sock");
}

TEST(ConsoleSocketDirectory, OnlyAPrivateDirectoryOfTheUser) {
  ScratchDir dir;
  // Missing: made 0700, whatever the umask.
  const mode_t old = umask(0);
  EXPECT_EQ(PrepareSocketDirectory(dir / "new"), "");
  umask(old);
  EXPECT_EQ(dir.Mode("new"), 0700);
  EXPECT_EQ(PrepareSocketDirectory(dir / "new"), "");  // and fit when it exists

  mkdir((dir / "open").c_str(), 0700);
  chmod((dir / "open").c_str(), 0750);
  EXPECT_NE(PrepareSocketDirectory(dir / "open").find("0700"), std::string::npos);
  ASSERT_EQ(symlink((dir / "new").c_str(), (dir / "link").c_str()), 0);
  EXPECT_NE(PrepareSocketDirectory(dir / "link"), "");
  dir.Write("file", "x");
  EXPECT_NE(PrepareSocketDirectory(dir / "file"), "");
  EXPECT_NE(PrepareSocketDirectory(dir / "no/such/parent"), "");
}

TEST(ConsoleSocketDirectory, RefusesADirectoryOfAnotherUser) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a directory to another user";
  ScratchDir dir;
  mkdir((dir / "theirs").c_str(), 0700);
  ASSERT_EQ(chown((dir / "theirs").c_str(), 65534, 65534), 0);
  EXPECT_NE(PrepareSocketDirectory(dir / "theirs").find("owned"), std::string::npos);
}

int ConnectTo(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Everything the peer has sent so far, read without waiting: the door's side
// runs in this test's own thread, and a local socket holds what it sent (and
// its end) the moment the send (or the close) returns. `ended` is set when
// the peer has closed.
std::string Drain(int fd, bool* ended = nullptr) {
  std::string got;
  char buf[65536];
  for (;;) {
    const ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) {
      got.append(buf, size_t(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 && ended) *ended = true;
    return got;
  }
}

// Everything a peer in another process sends until it closes, waiting up to
// `limit_ms` for each of its sends and for the end.
std::string DrainUntilEnd(int fd, bool& ended, int limit_ms) {
  std::string got;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, limit_ms) <= 0) return got;
    got += Drain(fd, &ended);
    if (ended) return got;
  }
}

class ConsoleSocketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.path().empty());
    screen.PutText(24, 1, "STATUS ROW", 0x1F);
    ASSERT_EQ(sock.Listen(dir / "run", 3), "");
  }
  /// What poll reports on the socket's descriptors, served. Nothing is
  /// waited for: a local socket's connect and send have reached the door's
  /// side when they return, and each round serves what the last one opened.
  void Serve() {
    for (int round = 0; round < 4; ++round) {
      pollfd fds[2];
      const int n = sock.PollFds(fds);
      if (poll(fds, nfds_t(n), 0) <= 0) return;
      sock.Serve(fds, n);
    }
  }
  int Attach(int rows = 25, int cols = 80) {
    const int fd = ConnectTo(sock.Path());
    const std::string hello = frames::Encode(frames::kAttach, frames::SizePayload(rows, cols));
    EXPECT_EQ(send(fd, hello.data(), hello.size(), 0), ssize_t(hello.size()));
    Serve();
    return fd;
  }

  ScratchDir dir;
  FakeClock clock;
  ConsoleScreen screen;
  PosixConsole console{screen, clock};
  ConsoleSocket sock{console, [] { return std::string("ALEX TESTER, 42 minutes left"); }};
};

TEST_F(ConsoleSocketTest, SocketFileClosedAndRemovedAtTheEnd) {
  struct stat st {};
  ASSERT_EQ(lstat(sock.Path().c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 077, 0u);
  EXPECT_EQ(sock.Path(), dir / "run/node3.sock");
}

TEST_F(ConsoleSocketTest, ANewerDoorOnTheNodeTakesTheNameAndTheOlderLetsGo) {
  struct stat before {};
  ASSERT_EQ(lstat(sock.Path().c_str(), &before), 0);
  {
    // The older door is busy (it serves nothing meanwhile): the newer one
    // does not wait for it.
    ConsoleSocket newer(console, [] { return std::string("NEW CALLER"); });
    ASSERT_EQ(newer.Listen(dir / "run", 3), "");
    struct stat now {};
    ASSERT_EQ(lstat(sock.Path().c_str(), &now), 0);
    EXPECT_NE(now.st_ino, before.st_ino);
    // An attach program reaches the newer door.
    const int fd = ConnectTo(newer.Path());
    const std::string hello = frames::Encode(frames::kList);
    send(fd, hello.data(), hello.size(), 0);
    for (int round = 0; round < 4; ++round) {
      pollfd fds[2];
      const int n = newer.PollFds(fds);
      if (poll(fds, nfds_t(n), 0) <= 0) break;
      newer.Serve(fds, n);
    }
    EXPECT_EQ(Drain(fd), "NEW CALLER\n");
    close(fd);
    // The older door learns it on its next wait and stops listening.
    ASSERT_TRUE(sock.Listening());
    Serve();
    EXPECT_FALSE(sock.Listening());
  }
  // The newer door removed its own socket at its end.
  EXPECT_NE(lstat(sock.Path().c_str(), &before), 0);
}

TEST(ConsoleSocketFile, OnlyNodesFromOneTo65535GetASocket) {
  ScratchDir dir;
  FakeClock clock;
  ConsoleScreen screen;
  PosixConsole console(screen, clock);
  for (int node : {0, -3, 65536, 99999}) {
    SCOPED_TRACE(node);
    ConsoleSocket sock(console, nullptr);
    EXPECT_NE(sock.Listen(dir / "run", node).find("not a node number from 1 to 65535"),
              std::string::npos);
    EXPECT_FALSE(sock.Listening());
  }
  for (int node : {1, 32767, 40000, 65535}) {
    SCOPED_TRACE(node);
    ConsoleSocket sock(console, nullptr);
    EXPECT_EQ(sock.Listen(dir / "run", node), "");
    EXPECT_EQ(sock.Path(), dir / ("run/node" + std::to_string(node) + ".sock"));
  }
}

TEST(ConsoleWatchTest, OffersOnTheFirstKnownNodeAndKeepsStandardErrorClean) {
  // Standard error a pipe, as boards that log it or relay it to the caller
  // give it: neither the socket's place nor a refusal is written there.
  ScratchDir dir;
  FakeClock clock;
  ConsoleScreen screen;
  PosixConsole console(screen, clock);
  int err[2];
  ASSERT_EQ(pipe(err), 0);
  console.SetNoticeFd(err[1]);
  FakeEnvironment env;
  env.vars["XDG_RUNTIME_DIR"] = dir.path();
  pollfd fds[ConsoleWatch::kMaxFds];
  auto exists = [&](const std::string& name) { return access((dir / name).c_str(), F_OK) == 0; };
  {
    ConsoleWatch watch(console, env, nullptr);
    watch.Offer(0);  // no node known yet: a fatal start-up opening the line
    EXPECT_FALSE(exists("tallimar"));
    const int before = watch.Fill(fds);
    watch.Offer(3);
    EXPECT_EQ(watch.Fill(fds), before + 1);
    EXPECT_TRUE(exists("tallimar/node3.sock"));
    watch.Offer(4);  // offered once
    EXPECT_FALSE(exists("tallimar/node4.sock"));
  }
  {
    ConsoleWatch watch(console, env, nullptr);
    watch.Offer(70000);  // refused: out of range
    EXPECT_FALSE(exists("tallimar/node70000.sock"));
  }
  close(err[1]);
  char buf[256];
  EXPECT_EQ(read(err[0], buf, sizeof buf), 0);
  close(err[0]);
}

TEST(ConsoleSocketFile, StaleSocketReplacedAndOnlyOursRemoved) {
  ScratchDir dir;
  FakeClock clock;
  ConsoleScreen screen;
  PosixConsole console(screen, clock);
  const std::string path = dir / "run/node1.sock";
  {
    ConsoleSocket first(console, nullptr);
    ASSERT_EQ(first.Listen(dir / "run", 1), "");
    // A door that died: its file stays, nobody listens.
    const std::string kept = dir / "kept.sock";
    ASSERT_EQ(link(path.c_str(), kept.c_str()), 0);
  }
  ASSERT_EQ(rename((dir / "kept.sock").c_str(), path.c_str()), 0);
  {
    ConsoleSocket second(console, nullptr);
    EXPECT_EQ(second.Listen(dir / "run", 1), "");
    // A newer door put its own socket there meanwhile: ours goes, not theirs.
    unlink(path.c_str());
    dir.Write("run/node1.sock", "not ours");
  }
  EXPECT_EQ(dir.Read("run/node1.sock"), "not ours");
}

TEST_F(ConsoleSocketTest, AttachDrawsWholeScreenAndTakesKeys) {
  const int fd = Attach();
  ASSERT_TRUE(console.IsSocket());
  console.Render();
  const std::string drawn = Drain(fd);
  EXPECT_NE(drawn.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(drawn.find("STATUS ROW"), std::string::npos);

  // Keys arrive in frames and are decoded as a terminal's; a size frame is no key.
  const std::string keys = frames::EncodeKeys("\x1b[A") +
                           frames::Encode(frames::kWindow, frames::SizePayload(25, 80)) +
                           frames::EncodeKeys("y");
  send(fd, keys.data(), keys.size(), 0);
  pollfd p{console.Fd(), POLLIN, 0};
  poll(&p, 1, 1000);
  EXPECT_EQ(console.ReadKey(), std::string("\0\x48", 2));
  EXPECT_EQ(console.ReadKey(), "y");
  // The size frame drew the whole screen again.
  console.Render();
  EXPECT_NE(Drain(fd).find("STATUS ROW"), std::string::npos);

  // The attach program's end lets the console go, nothing else.
  close(fd);
  poll(&p, 1, 1000);
  EXPECT_EQ(console.ReadKey(), "");
  EXPECT_FALSE(console.Attached());
  EXPECT_FALSE(console.HungUp());
  EXPECT_TRUE(sock.Listening());
}

TEST_F(ConsoleSocketTest, SecondAttachTakesOver) {
  const int first = Attach();
  console.Render();
  Drain(first);
  const int second = Attach();
  bool ended = false;
  EXPECT_NE(Drain(first, &ended).find("Another console took over."), std::string::npos);
  EXPECT_TRUE(ended);
  ASSERT_TRUE(console.IsSocket());
  console.Render();
  EXPECT_NE(Drain(second).find("STATUS ROW"), std::string::npos);
  close(first);
  close(second);
}

TEST_F(ConsoleSocketTest, ListQueryAnswersAndLeavesTheConsole) {
  const int attached = Attach();
  const int query = ConnectTo(sock.Path());
  const std::string hello = frames::Encode(frames::kList);
  send(query, hello.data(), hello.size(), 0);
  Serve();
  bool ended = false;
  EXPECT_EQ(Drain(query, &ended), "ALEX TESTER, 42 minutes left\n");
  EXPECT_TRUE(ended);
  EXPECT_TRUE(console.IsSocket());
  close(query);
  close(attached);
}

TEST_F(ConsoleSocketTest, BadFirstFramesAreClosed) {
  for (std::string first :
       {std::string("GET / HTTP/1.0\r\n"), frames::Encode(frames::kAttach, "xy"),  // no size
        frames::EncodeKeys("keys before hello")}) {
    const int fd = ConnectTo(sock.Path());
    send(fd, first.data(), first.size(), 0);
    Serve();
    bool ended = false;
    Drain(fd, &ended);
    EXPECT_TRUE(ended);
    EXPECT_FALSE(console.Attached());
    close(fd);
  }
}

TEST_F(ConsoleSocketTest, SmallWindowShowsOneNoticeLine) {
  struct Case {
    int rows, cols;
    bool whole;
  };
  const int fd = Attach(20, 60);
  for (const Case& c : {Case{20, 60, false}, Case{25, 80, true}, Case{30, 100, true},
                        Case{24, 120, true}, Case{23, 120, false}, Case{50, 79, false},
                        Case{0, 0, true}}) {
    const std::string size = frames::Encode(frames::kWindow, frames::SizePayload(c.rows, c.cols));
    send(fd, size.data(), size.size(), 0);
    pollfd p{console.Fd(), POLLIN, 0};
    poll(&p, 1, 1000);
    console.ReadKey();
    console.Render();
    const std::string out = Drain(fd);
    EXPECT_EQ(out.find("STATUS ROW") != std::string::npos, c.whole) << c.cols << "x" << c.rows;
    EXPECT_EQ(out.find("needs a window of 80 x 24") != std::string::npos, !c.whole)
        << c.cols << "x" << c.rows;
    // Shown once, not on every render.
    screen.PutText(10, 1, std::to_string(c.rows), 0x07);
    console.Render();
    const std::string again = Drain(fd);
    EXPECT_EQ(again.empty(), !c.whole) << c.cols << "x" << c.rows;
  }
  close(fd);
}

TEST_F(ConsoleSocketTest, ConsoleThatStopsReadingIsLetGo) {
  const int fd = Attach();
  int small = 4096;
  setsockopt(console.Fd(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  // Screens change and are drawn while nobody reads: the door never waits.
  int renders = 0;
  for (; renders < 2000 && console.PendingDeadlineMs() < 0; ++renders) {
    for (int row = 1; row <= 23; ++row) {
      screen.PutText(row, 1, std::string(80, char('A' + (renders + row) % 26)), 0x07);
    }
    console.Render();
  }
  ASSERT_GE(console.PendingDeadlineMs(), 0) << "the socket never filled";
  EXPECT_TRUE(console.Attached());
  clock.Advance(999);
  console.Render();
  EXPECT_TRUE(console.Attached());
  clock.Advance(1);
  EXPECT_EQ(console.ReadKey(), "");
  EXPECT_FALSE(console.Attached());
  EXPECT_EQ(console.PendingDeadlineMs(), -1);
  close(fd);
}

TEST_F(ConsoleSocketTest, SlowConsoleThatStillReadsStays) {
  const int fd = Attach();
  int small = 4096;
  setsockopt(console.Fd(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  for (int i = 0; i < 20; ++i) {
    for (int row = 1; row <= 23; ++row) {
      screen.PutText(row, 1, std::string(80, char('a' + (i + row) % 26)), 0x07);
    }
    console.Render();
    clock.Advance(600);
    Drain(fd);
  }
  EXPECT_TRUE(console.Attached());
  close(fd);
}

TEST_F(ConsoleSocketTest, AnotherUsersConnectIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
  // Opened up for the test only, so the kernel lets the other user connect.
  chmod((dir / "run").c_str(), 0711);
  chmod(sock.Path().c_str(), 0666);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
        setresuid(65534, 65534, 65534) != 0) {
      _exit(kCannotDropPrivileges);
    }
    const int fd = ConnectTo(sock.Path());
    if (fd < 0) _exit(3);
    const std::string hello = frames::Encode(frames::kAttach, frames::SizePayload(25, 80));
    send(fd, hello.data(), hello.size(), MSG_NOSIGNAL);
    bool ended = false;
    const std::string got = DrainUntilEnd(fd, ended, 2000);
    _exit(ended && got.empty() ? 0 : 4);
  }
  pollfd fds[2];
  const int n = sock.PollFds(fds);
  ASSERT_EQ(poll(fds, nfds_t(n), 2000), 1);
  sock.Serve(fds, n);
  EXPECT_FALSE(console.Attached());
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(ConsoleSocketTest, SameUserPeerPasses) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  EXPECT_TRUE(PeerIsSameUser(pair[0]));
  close(pair[0]);
  close(pair[1]);
}

}  // namespace
}  // namespace gatewright

namespace gatewright {
namespace {

// The shell of an attached console: a pseudo-terminal of its own at the
// console's size, keys typed go to it as typed, its output to the console,
// a window change reaches it, and its last words are not lost.
TEST_F(ConsoleSocketTest, ShellRelayedOverAPseudoTerminal) {
  const int fd = Attach(30, 100);
  console.Render();
  Drain(fd);
  console.Suspend();
  // The attached terminal is cleared for the shell, colours and cursor reset.
  EXPECT_EQ(Drain(fd), "\x1b[0m\x1b[H\x1b[2J\x1b[?25h");
  ASSERT_FALSE(console.DevicePath().empty());
  const int shell = open(console.DevicePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(shell, 0);
  winsize ws{};
  ASSERT_EQ(ioctl(shell, TIOCGWINSZ, &ws), 0);
  EXPECT_EQ(ws.ws_row * 1000 + ws.ws_col, 30100);
  termios raw{};
  tcgetattr(shell, &raw);
  cfmakeraw(&raw);
  tcsetattr(shell, TCSANOW, &raw);

  // Serves the relay until the attached side has `expected`: the shell's
  // output reaches the pseudo-terminal's master side a moment after it is
  // written, so each round waits for it (up to a second).
  auto relay_until = [&](const std::string& expected) {
    std::string got;
    for (int round = 0; round < 8 && got.size() < expected.size(); ++round) {
      pollfd fds[2];
      const int n = console.RelayFds(fds);
      if (n == 0 || poll(fds, nfds_t(n), 1000) <= 0) break;
      console.ServeRelay(fds, n);
      got += Drain(fd);
    }
    return got;
  };
  // Keys (an ESC sequence and Ctrl-C included) reach the shell unchanged.
  const std::string keys = frames::EncodeKeys("ls\x1b[A\x03\r") +
                           frames::Encode(frames::kWindow, frames::SizePayload(40, 120));
  send(fd, keys.data(), keys.size(), 0);
  {
    pollfd fds[2];
    const int n = console.RelayFds(fds);
    ASSERT_GE(poll(fds, nfds_t(n), 1000), 1);  // the frames, the socket's at once
    console.ServeRelay(fds, n);
  }
  char buf[64] = {};
  pollfd p{shell, POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 1000), 1);
  EXPECT_EQ(std::string(buf, size_t(read(shell, buf, sizeof buf))), "ls\x1b[A\x03\r");
  ASSERT_EQ(ioctl(shell, TIOCGWINSZ, &ws), 0);
  EXPECT_EQ(ws.ws_row * 1000 + ws.ws_col, 40120);
  EXPECT_EQ(console.ReadKey(), "");  // none of it was a sysop key

  ASSERT_EQ(write(shell, "output\r\n", 8), 8);
  EXPECT_EQ(relay_until("output\r\n"), "output\r\n");
  // The shell's last words, still unread when it ends, come before the redraw.
  ASSERT_EQ(write(shell, "bye\r\n", 5), 5);
  close(shell);
  console.Resume();
  EXPECT_TRUE(console.DevicePath().empty());
  console.Render();
  const std::string after = Drain(fd);
  EXPECT_EQ(after.rfind("bye\r\n", 0), 0u) << after;
  EXPECT_NE(after.find("STATUS ROW"), std::string::npos);
  close(fd);
}

TEST_F(ConsoleSocketTest, TakeoverDuringTheShellKeepsTheShell) {
  const int first = Attach();
  console.Suspend();
  const std::string pty = console.DevicePath();
  ASSERT_FALSE(pty.empty());
  Drain(first);
  const int second = Attach(30, 100);
  bool ended = false;
  EXPECT_NE(Drain(first, &ended).find("Another console took over."), std::string::npos);
  EXPECT_TRUE(ended);
  EXPECT_EQ(console.DevicePath(), pty);
  EXPECT_EQ(Drain(second), "\x1b[0m\x1b[H\x1b[2J\x1b[?25h");  // cleared for the shell
  const int shell = open(pty.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  winsize ws{};
  ASSERT_EQ(ioctl(shell, TIOCGWINSZ, &ws), 0);
  EXPECT_EQ(ws.ws_row * 1000 + ws.ws_col, 30100);
  ASSERT_EQ(write(shell, "still here", 10), 10);
  pollfd fds[2];
  const int n = console.RelayFds(fds);
  ASSERT_EQ(n, 2);
  ASSERT_GE(poll(fds, nfds_t(n), 1000), 1);
  console.ServeRelay(fds, n);
  EXPECT_EQ(Drain(second), "still here");
  close(shell);
  console.Resume();
  console.Render();
  EXPECT_NE(Drain(second).find("STATUS ROW"), std::string::npos);
  close(first);
  close(second);
}

TEST_F(ConsoleSocketTest, DetachDuringTheShellHangsItsTerminalUp) {
  const int fd = Attach();
  console.Suspend();
  const int shell = open(console.DevicePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(shell, 0);
  close(fd);
  pollfd fds[2];
  const int n = console.RelayFds(fds);
  ASSERT_EQ(n, 2);
  ASSERT_GE(poll(fds, nfds_t(n), 1000), 1);
  console.ServeRelay(fds, n);
  EXPECT_FALSE(console.Attached());
  EXPECT_EQ(console.RelayFds(fds), 0);
  pollfd p{shell, POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 1000), 1);
  EXPECT_TRUE(p.revents & POLLHUP);
  close(shell);
  console.Resume();  // nothing left to resume
  EXPECT_FALSE(console.Attached());
}

}  // namespace
}  // namespace gatewright
