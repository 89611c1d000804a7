#include "display/comm/posix_waiter.h"

#include <gtest/gtest.h>

#include <csignal>

#include "comm/os_ends.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_environment.h"
#include "fakes/fake_modem_lines.h"
#include "fakes/fake_terminal.h"

namespace tallimar {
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

TEST_F(PosixWaiterTest, SignalDrainedElsewhereStillWakes) {
  raise(SIGHUP);
  signals.Drain();  // as the kit's send loop does while the line is full
  waiter.WaitUntil(Never(), false);
  EXPECT_EQ(waiter.LastWake(), Wake::kSignal);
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
}  // namespace tallimar

namespace tallimar {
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
}  // namespace tallimar
