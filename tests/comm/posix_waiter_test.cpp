#include "platform/posix_waiter.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <csignal>
#include <functional>
#include <string>
#include <thread>

#include "comm/os_ends.h"
#include "comm/posix_serial_kit.h"
#include "comm/signal_pipe.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_environment.h"
#include "fakes/fake_modem_lines.h"
#include "fakes/fake_terminal.h"

namespace gatewright {
namespace {

using Wake = PosixWaiter::Wake;

// The caller on a real pty in FOSSIL mode, the console a pipe. The fake clock
// stands still, so each wait's timeout is exactly the distance to the
// deadline; deadlines that should not be reached are far away, so a wait that
// misses its wake-up shows as the wrong reason, and those that should are a
// few milliseconds off.
class PosixWaiterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int16_t status = 0;
    kit.ComOpen(0, status, 0, 0, 0, 3, 1);
    ASSERT_TRUE(kit.IsOpen());
  }
  int64_t Soon() { return clock.MonotonicMs() + 5; }
  /// The caller stops reading: the line is filled through a second, non-blocking
  /// open of the terminal, so the kit's own descriptor finds it full.
  void FillLine() {
    int fd = open(pty.slave_path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    std::string filler(4096, '.');
    // The terminal moves bytes on to the reader's side behind our back, until
    // that side's buffer is full; after that nothing moves while nobody reads.
    // So the line is full once the reader's side holds a full buffer and a
    // write is refused; until then each round waits for the room the move
    // makes.
    constexpr int kReaderSideFull = 4095;  // a terminal's input buffer, less one
    for (int round = 0;; ++round) {
      bool took = false;
      for (size_t chunk = filler.size(); chunk > 0; chunk /= 2) {
        while (write(fd, filler.data(), chunk) > 0) took = true;
      }
      int held = 0;
      if (!took && ioctl(pty.master, FIONREAD, &held) == 0 && held >= kReaderSideFull) break;
      if (round == 1000) {
        ADD_FAILURE() << "the line never filled: the reader's side holds " << held;
        break;
      }
      pollfd room{fd, POLLOUT, 0};
      poll(&room, 1, 10);
    }
    close(fd);
  }
  /// The end of a test whose output never left: the release drops it.
  void GiveUp() {
    kit.Ending();
    raise(SIGHUP);
  }
  int64_t Never() { return clock.MonotonicMs() + 10000; }

  FakeClock clock;
  FakeEnvironment env;
  SignalPipe signals;
  Pty pty;
  Pipe console;
  int console_fd = console.read_end;
  PosixSerialKit kit{env, signals, SerialKitOptions{pty.slave, pty.slave}};
  FakeTerminal terminal;
  PosixWaiter waiter{clock, kit, terminal, signals, [this] { return console_fd; }};
};

TEST_F(PosixWaiterTest, FlushesAndRendersBeforeWaiting) {
  kit.ComSend("prompt: ");
  waiter.WaitUntil(Soon(), true);
  EXPECT_EQ(ReadUpTo(pty.master, 8, 0), "prompt: ");
  EXPECT_EQ(terminal.renders, 1);
  EXPECT_EQ(waiter.LastWake(), Wake::kDeadline);
}

TEST_F(PosixWaiterTest, WakesOnTheCallersByte) {
  WriteAll(pty.master, "y");
  waiter.WaitUntil(Never(), true);
  EXPECT_EQ(waiter.LastWake(), Wake::kInput);
  EXPECT_EQ(kit.ComReadChar(), 'y');
}

TEST_F(PosixWaiterTest, WakesOnBytesTheKitAlreadyHolds) {
  WriteAll(pty.master, "ab");
  ASSERT_TRUE(Readable(pty.slave, 1000));
  ASSERT_EQ(kit.ComReadChar(), 'a');  // 'b' now waits inside the kit
  waiter.WaitUntil(Never(), true);
  EXPECT_EQ(waiter.LastWake(), Wake::kInput);
}

TEST_F(PosixWaiterTest, WakesOnTheConsole) {
  WriteAll(console.write_end, "k");
  waiter.WaitUntil(Never(), true);
  EXPECT_EQ(waiter.LastWake(), Wake::kConsole);
  console_fd = -1;  // detached: no longer polled
  waiter.WaitUntil(Soon(), true);
  EXPECT_EQ(waiter.LastWake(), Wake::kDeadline);
}

TEST_F(PosixWaiterTest, PauseIgnoresTypingButNotTheDeadline) {
  WriteAll(pty.master, "typed ahead");
  WriteAll(console.write_end, "k");
  ASSERT_TRUE(Readable(pty.slave, 1000));
  waiter.WaitUntil(Soon(), false);
  EXPECT_EQ(waiter.LastWake(), Wake::kDeadline) << "waiting bytes do not end a pause";
  waiter.WaitUntil(clock.MonotonicMs() - 1, false);
  EXPECT_EQ(waiter.LastWake(), Wake::kDeadline) << "a past deadline returns at once";
  EXPECT_EQ(kit.ComReadChar(), 't');
}

TEST_F(PosixWaiterTest, HangUpWakesEvenAPauseAndOnlyOnce) {
  CloseFd(pty.master);
  waiter.WaitUntil(Never(), false);
  EXPECT_EQ(waiter.LastWake(), Wake::kHangUp);
  EXPECT_TRUE(kit.LossRecorded());
  // The write-back's own pauses after the loss sleep instead of spinning.
  waiter.WaitUntil(Soon(), false);
  EXPECT_EQ(waiter.LastWake(), Wake::kDeadline);
  waiter.WaitUntil(Soon(), true);
  EXPECT_EQ(waiter.LastWake(), Wake::kDeadline);
}

TEST(PosixWaiterLine, AWriteTheLineRefusesWhileItStillReadsIsAHangUpAtOnce) {
  // The caller's end stops taking bytes (EPIPE on the door's sends) while
  // its keys still arrive: the wait that sends ends at once.
  FakeClock clock;
  FakeEnvironment env;
  SignalPipe signals;
  SocketPair line;
  PosixSerialKit kit{env, signals, SerialKitOptions{line.door, line.door}};
  int16_t status = 0;
  kit.ComOpen(0, status, 0, 0, 0, 3, 1);
  ASSERT_TRUE(kit.IsOpen());
  FakeTerminal terminal;
  PosixWaiter waiter{clock, kit, terminal, signals, [] { return -1; }};
  ASSERT_EQ(shutdown(line.bbs, SHUT_RD), 0);
  WriteAll(line.bbs, "y");
  kit.ComSend("prompt: ");
  waiter.WaitUntil(clock.MonotonicMs() + 10000, true);
  EXPECT_EQ(waiter.LastWake(), Wake::kHangUp);
  EXPECT_TRUE(kit.LossRecorded());
  EXPECT_EQ(kit.ComCarrierLost(), 1);
}

TEST_F(PosixWaiterTest, WakesOnTheSelfPipe) {
  for (int sig : {SIGHUP, SIGTERM}) {
    SCOPED_TRACE(sig);
    raise(sig);
    waiter.WaitUntil(Never(), false);
    EXPECT_EQ(waiter.LastWake(), Wake::kSignal);
    waiter.WaitUntil(Soon(), false);
    EXPECT_EQ(waiter.LastWake(), Wake::kDeadline) << "one signal, one wake";
  }
}

TEST_F(PosixWaiterTest, StopAndContinueRunTheirHooksInOrder) {
  std::string seen;
  waiter.SetJobControl([&] { seen += "stop "; }, [&] { seen += "continue "; });
  struct Case {
    const char* name;
    std::function<void()> send;
    const char* want;
  };
  const Case cases[] = {
      {"SIGTSTP", [] { raise(SIGTSTP); }, "stop "},
      {"SIGCONT", [] { raise(SIGCONT); }, "continue "},
      {"both, drained by the send loop", [&] {
         raise(SIGTSTP);
         raise(SIGCONT);
         signals.Drain();
       }, "stop continue "},
      {"SIGHUP", [] { raise(SIGHUP); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    seen.clear();
    c.send();
    waiter.WaitUntil(Never(), true);
    EXPECT_EQ(waiter.LastWake(), Wake::kSignal);
    EXPECT_EQ(seen, c.want);
  }
}

TEST_F(PosixWaiterTest, SignalDrainedElsewhereStillWakes) {
  raise(SIGHUP);
  signals.Drain();  // as the kit's send loop does while the line is full
  waiter.WaitUntil(Never(), false);
  EXPECT_EQ(waiter.LastWake(), Wake::kSignal);
}

TEST_F(PosixWaiterTest, AFullLineHoldsUpNoWait) {
  // What wakes each kind of wait while the caller reads nothing: a question
  // wakes for the caller and the console, a send held up only for the
  // console (the caller's keys stay for later), a pause for neither.
  struct Case {
    const char* name;
    bool caller, console;
    enum { kQuestion, kSend, kPause } wait;
    Wake wake;
  };
  const Case cases[] = {
      {"question, caller types", true, false, Case::kQuestion, Wake::kInput},
      {"question, console key", false, true, Case::kQuestion, Wake::kConsole},
      {"question, nothing", false, false, Case::kQuestion, Wake::kDeadline},
      {"send held up, console key", true, true, Case::kSend, Wake::kConsole},
      {"send held up, caller types", true, false, Case::kSend, Wake::kDeadline},
      {"pause, both type", true, true, Case::kPause, Wake::kDeadline},
  };
  FillLine();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kit.ComSend("the next screen");
    if (c.caller) WriteAll(pty.master, "y");
    if (c.console) WriteAll(console.write_end, "k");
    if (c.caller) {
      ASSERT_TRUE(Readable(pty.slave, 1000));
    }
    int64_t deadline = c.wake == Wake::kDeadline ? Soon() : Never();
    if (c.wait == Case::kSend) {
      waiter.WaitForLine(deadline);
    } else {
      waiter.WaitUntil(deadline, c.wait == Case::kQuestion);
    }
    EXPECT_EQ(waiter.LastWake(), c.wake);
    EXPECT_TRUE(kit.OutputPending());
    kit.ComPurge();
    char buf[16];
    while (Readable(console.read_end, 0)) (void)!read(console.read_end, buf, sizeof buf);
  }
  GiveUp();
}

TEST_F(PosixWaiterTest, AHeldUpSendGoesOutAsTheCallerReadsAgain) {
  FillLine();
  kit.ComSend("the end");
  std::string got;
  std::thread caller([&] {
    Readable(console.read_end, 20);  // a short real wait: the waiter is in poll
    for (int i = 0; i < 100 && got.find("the end") == std::string::npos; ++i) {
      got += ReadUpTo(pty.master, 1 << 16, 50);
    }
  });
  waiter.WaitForLine(Never());
  caller.join();
  EXPECT_EQ(waiter.LastWake(), Wake::kSent);
  EXPECT_FALSE(kit.OutputPending());
  ASSERT_GE(got.size(), 7u);
  EXPECT_EQ(got.substr(got.size() - 7), "the end") << "after all that was there, once";
}

TEST_F(PosixWaiterTest, SerialLineCarrierDropWakesAPause) {
  // DCD on a line with CLOCAL set drops without any hang-up poll could see.
  kit.ComClose();
  FakeModemLines lines;
  PosixSerialKit serial{env, signals, SerialKitOptions{pty.slave, pty.slave, &lines}};
  int16_t status = 0;
  serial.ComOpen(0, status, 0, 0, 0, 3, 1);
  PosixWaiter serial_waiter{clock, serial, terminal, signals, [] { return -1; }};
  serial_waiter.SetCarrierSampleMs(2);
  lines.drop_at = lines.queries + 3;  // two looks find it present
  serial_waiter.WaitUntil(Never(), false);
  EXPECT_EQ(serial_waiter.LastWake(), Wake::kHangUp);
  EXPECT_TRUE(serial.LossRecorded());
  serial_waiter.WaitUntil(Soon(), false);
  EXPECT_EQ(serial_waiter.LastWake(), Wake::kDeadline);
}

}  // namespace
}  // namespace gatewright

namespace gatewright {
namespace {

// The console socket's descriptors are watched in every wait, pauses
// included, and given back to be served when one is ready.
TEST_F(PosixWaiterTest, ExtraWatchWakesEveryWaitAndIsServed) {
  Pipe extra;
  int served = 0;
  short seen = 0;
  waiter.SetExtraWatch(
      [&](pollfd* fds) {
        fds[0] = {extra.read_end, POLLIN, 0};
        return 1;
      },
      [&](const pollfd* fds, int n) {
        ++served;
        seen = n == 1 ? fds[0].revents : 0;
      });
  for (bool wake_on_input : {true, false}) {
    waiter.WaitUntil(Soon(), wake_on_input);
    EXPECT_EQ(waiter.LastWake(), Wake::kDeadline);
    EXPECT_EQ(served, 0);
    WriteAll(extra.write_end, "x");
    waiter.WaitUntil(Never(), wake_on_input);
    EXPECT_EQ(waiter.LastWake(), Wake::kConsole);
    EXPECT_EQ(served, 1);
    EXPECT_TRUE(seen & POLLIN);
    ReadUpTo(extra.read_end, 1, 0);
    served = 0;
  }
}

}  // namespace
}  // namespace gatewright
