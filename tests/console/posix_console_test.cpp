// The console against a real pseudo-terminal: only what the OS can show (raw
// mode set and restored, bytes both ways, a hang-up, device identity).
#include "console/posix_console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "fakes/fake_clock.h"
#include "console/key_decoder.h"
#include "platform/pty_pair.h"
#include "term_sim.h"

namespace gatewright {
namespace {

class PosixConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty.ok());
    cooked = pty.SlaveAttrs();
  }
  /// Waits (on poll, briefly) until the console has bytes to read, then reads a key.
  std::string KeyAfter(PosixConsole& console, const std::string& bytes) {
    pty.WriteMaster(bytes);
    pollfd p{console.Fd(), POLLIN, 0};
    poll(&p, 1, 1000);
    return console.ReadKey();
  }

  PtyPair pty;
  termios cooked{};
  FakeClock clock;
  ConsoleScreen screen;
};

TEST_F(PosixConsoleTest, RawModeWhileOpenSettingsBackAfter) {
  {
    PosixConsole console(screen, clock);
    ASSERT_TRUE(console.Open(pty.slave_path));
    EXPECT_TRUE(console.Attached());
    const termios raw = pty.SlaveAttrs();
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(raw.c_iflag & (ICRNL | IXON), 0u);
    EXPECT_EQ(raw.c_cc[VMIN], 1);
    EXPECT_EQ(raw.c_cc[VTIME], 0);
    // Never made the controlling terminal, and our descriptor dies with exec.
    EXPECT_TRUE(fcntl(console.Fd(), F_GETFD) & FD_CLOEXEC);
  }
  const termios after = pty.SlaveAttrs();
  EXPECT_EQ(after.c_lflag, cooked.c_lflag);
  EXPECT_EQ(after.c_iflag, cooked.c_iflag);
  EXPECT_EQ(after.c_oflag, cooked.c_oflag);
  // The last bytes leave the sysop's terminal usable.
  const std::string out = pty.ReadMaster();
  EXPECT_EQ(out.substr(out.size() - ConsoleRenderer::Farewell().size()),
            ConsoleRenderer::Farewell());
}

TEST_F(PosixConsoleTest, RefusesWhatIsNoTerminal) {
  PosixConsole console(screen, clock);
  EXPECT_FALSE(console.Open("/dev/null"));
  EXPECT_FALSE(console.Open("/nonexistent/tty"));
  EXPECT_FALSE(console.Attached());
  EXPECT_EQ(console.ReadKey(), "");
  console.Render();  // nothing attached: nothing to do, no failure
}

TEST_F(PosixConsoleTest, KeysAreDecodedFromTheTerminal) {
  PosixConsole console(screen, clock);
  ASSERT_TRUE(console.Open(pty.slave_path));
  EXPECT_EQ(console.ReadKey(), "");
  EXPECT_EQ(KeyAfter(console, "\x1b[21~"), keys::kF10);
  EXPECT_EQ(KeyAfter(console, "\x1bOA"), keys::kUp);
  EXPECT_EQ(KeyAfter(console, "\x7f"), "\b");
  EXPECT_EQ(KeyAfter(console, "\r"), "\r");
  // A lone ESC waits for its deadline on the (fake) clock.
  EXPECT_EQ(KeyAfter(console, "\x1b"), "");
  EXPECT_EQ(console.PendingDeadlineMs(), clock.MonotonicMs() + KeyDecoder::kEscapeDeadlineMs);
  clock.Advance(KeyDecoder::kEscapeDeadlineMs);
  EXPECT_EQ(console.ReadKey(), "\x1b");
}

TEST_F(PosixConsoleTest, RenderMirrorsTheModel) {
  PosixConsole console(screen, clock);
  ASSERT_TRUE(console.Open(pty.slave_path));
  TermSim term;
  screen.Write("\x1b[2J\x1b[1;33;41mCard \xaf VISA\x1b[12;40H");
  screen.PutText(24, 1, " 1 (LOCAL) SYSOP", 0x70);
  console.Render();
  term.Feed(pty.ReadMaster());
  ExpectMirrors(term, screen);

  screen.Write("\x1b[0;32;40mmore");
  console.Render();
  const std::string second = pty.ReadMaster();
  EXPECT_EQ(second.find("\x1b[2J"), std::string::npos);  // only the change
  term.Feed(second);
  ExpectMirrors(term, screen);
}

TEST_F(PosixConsoleTest, ShellGetsTheTerminalInItsOwnModeThenAFullRedraw) {
  PosixConsole console(screen, clock);
  ASSERT_TRUE(console.Open(pty.slave_path));
  screen.Write("before the shell");
  console.Render();
  pty.ReadMaster();

  console.Suspend();
  EXPECT_EQ(pty.SlaveAttrs().c_lflag, cooked.c_lflag);
  EXPECT_FALSE(fcntl(console.Fd(), F_GETFL) & O_NONBLOCK);
  pty.WriteMaster("ls\r");
  EXPECT_EQ(console.ReadKey(), "");  // keys belong to the shell meanwhile
  console.Render();
  // The screen handed over clean, and the terminal echoes again as a shell expects.
  EXPECT_EQ(pty.ReadMaster(), "\x1b[0m\x1b[H\x1b[2J\x1b[?25hls\r\n");

  console.Resume();
  EXPECT_EQ(pty.SlaveAttrs().c_lflag & ICANON, 0u);
  EXPECT_EQ(console.ReadKey(), "");  // the shell's typed-ahead is dropped
  console.Render();
  TermSim term;
  term.Feed("shell output\r\n");
  term.Feed(pty.ReadMaster());
  ExpectMirrors(term, screen);
}

TEST_F(PosixConsoleTest, LeftToTheShellWithoutAByteOrAModeChange) {
  // The call ended while the shell runs: the terminal stays the shell's.
  PosixConsole console(screen, clock);
  console.SetNoticeFd(pty.slave);  // standard error on the console's terminal
  ASSERT_TRUE(console.Open(pty.slave_path));
  console.Render();
  console.Suspend();
  pty.ReadMaster();
  termios shells = pty.SlaveAttrs();
  shells.c_lflag &= ~ECHO;  // the shell set its own modes
  tcsetattr(pty.slave, TCSANOW, &shells);

  console.LeaveToShell();
  EXPECT_FALSE(console.Attached());
  screen.Write("Carrier lost ...");
  console.Render();
  console.Resume();
  console.Notice("Returning you to DOS");
  console.Detach();
  EXPECT_EQ(pty.ReadMaster(50), "");
  EXPECT_EQ(pty.SlaveAttrs().c_lflag, shells.c_lflag);
}

TEST_F(PosixConsoleTest, JobControlGivesTheModesBackThenRedrawsWhole) {
  PosixConsole console(screen, clock);
  ASSERT_TRUE(console.Open(pty.slave_path));
  screen.Write("before the stop");
  console.Render();
  pty.ReadMaster();

  console.StopForJobControl();
  EXPECT_EQ(pty.SlaveAttrs().c_lflag, cooked.c_lflag);
  EXPECT_EQ(pty.ReadMaster(), "\x1b[0m\x1b[25;1H\x1b[?25h\r\n");

  console.ContinueAfterStop();
  EXPECT_EQ(pty.SlaveAttrs().c_lflag & (ICANON | ECHO), 0u);
  console.Render();
  TermSim term;
  term.Feed("the shell's job messages\r\n");
  term.Feed(pty.ReadMaster());
  ExpectMirrors(term, screen);
}

TEST_F(PosixConsoleTest, HangUpDetachesTheConsoleAlone) {
  int notices[2];
  ASSERT_EQ(pipe(notices), 0);
  PosixConsole console(screen, clock);
  console.SetNoticeFd(notices[1]);
  ASSERT_TRUE(console.Open(pty.slave_path));
  console.Notice("not shown: the terminal shows the screen");
  pty.CloseMaster();
  EXPECT_EQ(console.ReadKey(), "");
  EXPECT_FALSE(console.Attached());
  EXPECT_TRUE(console.HungUp());
  EXPECT_EQ(console.Fd(), -1);
  screen.Write("still drawn into the model");
  console.Render();  // no writes, no failure
  console.Notice("Returning you to DOS");
  close(notices[1]);
  char buf[128] = {};
  const ssize_t n = read(notices[0], buf, sizeof buf - 1);
  close(notices[0]);
  EXPECT_EQ(std::string(buf, n > 0 ? size_t(n) : 0), "Returning you to DOS\n");
}

TEST_F(PosixConsoleTest, HangUpSeenOnAWriteDetachesToo) {
  PosixConsole console(screen, clock);
  ASSERT_TRUE(console.Open(pty.slave_path));
  pty.CloseMaster();
  screen.Write("drawn to nobody");
  console.Render();
  EXPECT_FALSE(console.Attached());
  EXPECT_TRUE(console.HungUp());
  console.Render();
  EXPECT_EQ(console.ReadKey(), "");
}

TEST_F(PosixConsoleTest, NoticesStayOffACallersStandardError) {
  int notices[2];
  ASSERT_EQ(pipe(notices), 0);
  PosixConsole console(screen, clock);
  console.SetNoticeFd(notices[1]);
  console.SetStderrIsCaller(true);
  console.Notice("Returning you to DOS");
  close(notices[1]);
  char buf[16];
  EXPECT_EQ(read(notices[0], buf, sizeof buf), 0);
  close(notices[0]);
}

TEST_F(PosixConsoleTest, TerminalNoticesReachOnlyATerminal) {
  // Standard error a pipe, as a board that logs it or relays it to the
  // caller gives it: nothing. A terminal that is not the caller's: the line.
  int notices[2];
  ASSERT_EQ(pipe(notices), 0);
  PosixConsole piped(screen, clock);
  piped.SetNoticeFd(notices[1]);
  piped.TerminalNotice("Console socket: /run/user/0/tallimar/node1.sock");
  piped.Notice("Returning you to DOS");
  close(notices[1]);
  char buf[128] = {};
  const ssize_t n = read(notices[0], buf, sizeof buf - 1);
  close(notices[0]);
  EXPECT_EQ(std::string(buf, n > 0 ? size_t(n) : 0), "Returning you to DOS\n");

  PosixConsole terminal(screen, clock);
  terminal.SetNoticeFd(pty.slave);
  terminal.TerminalNotice("Console socket: node 0 is no node");
  EXPECT_NE(pty.ReadMaster().find("Console socket: node 0 is no node"), std::string::npos);
}

TEST_F(PosixConsoleTest, ReportsReachStandardErrorAlsoWithATerminalAttached) {
  int err[2];
  ASSERT_EQ(pipe(err), 0);
  {
    PosixConsole console(screen, clock);
    console.SetNoticeFd(err[1]);
    ASSERT_TRUE(console.Open(pty.slave_path));
    console.Report("tallimar: fatal error 53 (File not found): tallimar.scr");
    close(err[1]);
    char buf[128] = {};
    const ssize_t n = read(err[0], buf, sizeof buf - 1);
    EXPECT_EQ(std::string(buf, n > 0 ? size_t(n) : 0),
              "tallimar: fatal error 53 (File not found): tallimar.scr\n");
    close(err[0]);
  }
  // Standard error is the console's own terminal: the line waits until the
  // terminal has its settings back, so it does not land inside the screen.
  PosixConsole console(screen, clock);
  console.SetNoticeFd(pty.slave);
  ASSERT_TRUE(console.Open(pty.slave_path));
  console.Report("held line");
  EXPECT_EQ(pty.ReadMaster(20).find("held line"), std::string::npos);
  console.Detach();
  EXPECT_NE(pty.ReadMaster().find("held line"), std::string::npos);
}

TEST_F(PosixConsoleTest, RefusesTheCallersOwnDevice) {
  PosixConsole console(screen, clock);
  ASSERT_TRUE(console.Open(pty.slave_path));
  PtyPair other;
  ASSERT_TRUE(other.ok());
  EXPECT_FALSE(console.RefuseIfSame(other.slave));
  EXPECT_TRUE(console.Attached());
  // The same device through another descriptor, as the connection would have it.
  EXPECT_TRUE(console.RefuseIfSame(pty.slave));
  EXPECT_FALSE(console.Attached());
  EXPECT_EQ(pty.SlaveAttrs().c_lflag, cooked.c_lflag);
  EXPECT_EQ(pty.ReadMaster(50), "");  // not a byte went to the caller
}

TEST_F(PosixConsoleTest, AdoptReopensByNameAndLeavesTheDescriptorsFlags) {
  const int flags = fcntl(pty.slave, F_GETFL);
  PosixConsole console(screen, clock);
  ASSERT_TRUE(console.Adopt(pty.slave));
  EXPECT_EQ(console.DevicePath(), pty.slave_path);
  EXPECT_NE(console.Fd(), pty.slave);
  EXPECT_EQ(fcntl(pty.slave, F_GETFL), flags);
  int not_a_tty[2];
  ASSERT_EQ(pipe(not_a_tty), 0);
  PosixConsole other(screen, clock);
  EXPECT_FALSE(other.Adopt(not_a_tty[0]));
  close(not_a_tty[0]);
  close(not_a_tty[1]);
}

// A terminal device's window is read at open and on every render (SIGWINCH
// only wakes the door): 80 x 24 or more draws the screen, less one notice line.
TEST_F(PosixConsoleTest, WindowSizeOfATerminalConsole) {
  struct Case {
    unsigned short rows, cols;
    bool screen_drawn;
  };
  auto set = [&](unsigned short rows, unsigned short cols) {
    winsize ws{};
    ws.ws_row = rows;
    ws.ws_col = cols;
    ioctl(pty.master, TIOCSWINSZ, &ws);
  };
  screen.PutText(24, 1, "STATUS ROW", 0x1F);
  set(20, 60);
  PosixConsole console(screen, clock);
  ASSERT_TRUE(console.Open(pty.slave_path));
  for (const Case& c : {Case{20, 60, false}, Case{30, 100, true}, Case{25, 80, true},
                        Case{25, 79, false}, Case{24, 80, true}, Case{23, 80, false},
                        Case{25, 80, true}}) {
    set(c.rows, c.cols);
    console.Render();
    const std::string out = pty.ReadMaster(50);
    EXPECT_EQ(out.find("STATUS ROW") != std::string::npos, c.screen_drawn) << c.cols << "x" << c.rows;
    EXPECT_EQ(out.find("needs a window of 80 x 24") != std::string::npos, !c.screen_drawn)
        << c.cols << "x" << c.rows;
  }
}

TEST(SameDeviceTest, DevicesByNumberFilesByInode) {
  PtyPair a, b;
  ASSERT_TRUE(a.ok() && b.ok());
  const int again = open(a.slave_path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  EXPECT_TRUE(SameDevice(a.slave, again));
  EXPECT_FALSE(SameDevice(a.slave, b.slave));
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  const int dup_end = dup(p[0]);
  EXPECT_TRUE(SameDevice(p[0], dup_end));
  EXPECT_FALSE(SameDevice(p[0], a.slave));
  EXPECT_FALSE(SameDevice(-1, p[0]));
  for (int fd : {again, p[0], p[1], dup_end}) close(fd);
}

}  // namespace
}  // namespace gatewright
