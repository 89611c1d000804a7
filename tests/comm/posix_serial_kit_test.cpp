#include "comm/posix_serial_kit.h"

#include <dirent.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

#include "comm/os_ends.h"
#include "door_end.h"
#include "fakes/fake_environment.h"
#include "fakes/fake_modem_lines.h"
#include "platform/terminal_guard.h"
#include "text/dos_error.h"

namespace gatewright {
namespace {

constexpr int16_t kDriverPresent = 0x1954;

int OpenDescriptors() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d)) ++n;
    closedir(d);
  }
  return n;
}

class PosixSerialKitTest : public ::testing::Test {
 protected:
  std::unique_ptr<PosixSerialKit> Kit(int in = 0, int out = 1, ModemLines* lines = nullptr) {
    return std::make_unique<PosixSerialKit>(env, signals, SerialKitOptions{in, out, lines});
  }
  /// FOSSIL mode on the two descriptors, as start-up opens it.
  std::unique_ptr<PosixSerialKit> Fossil(int in, int out, ModemLines* lines = nullptr) {
    auto kit = Kit(in, out, lines);
    int16_t status = 0;
    kit->ComOpen(0, status, 0, 0, 0, 3, 1);
    EXPECT_EQ(status, kDriverPresent);
    Arm(*kit);
    return kit;
  }
  /// Direct mode on port 1 set to `address`.
  std::unique_ptr<PosixSerialKit> Direct(const std::string& address) {
    env.vars["GATEWRIGHT_COM1"] = address;
    auto kit = Kit();
    int16_t irq = 0;
    kit->ComOpen(1, irq, 0, 0, 0, 3, 0);
    Arm(*kit);
    return kit;
  }
  void Arm(PosixSerialKit& kit) {
    kit.SetCarrierCallback([this] { ++callbacks; });
    kit.EnableCarrierCallback(true);
  }
  /// Everything the kit has buffered, as the caller receives it.
  std::string Received(PosixSerialKit& kit, int peer, size_t want) {
    kit.Flush();
    return ReadUpTo(peer, want);
  }
  /// What the kit reads, byte by byte, once `n` bytes are ready.
  std::string Take(PosixSerialKit& kit, size_t n) {
    std::string got;
    for (int tries = 0; got.size() < n && tries < 1000; ++tries) {
      if (kit.ComCharReady()) {
        got += char(kit.ComReadChar());
      } else {
        Readable(kit.PollFd(), 5);
      }
    }
    return got;
  }

  FakeEnvironment env;
  SignalPipe signals;
  int callbacks = 0;
};

TEST_F(PosixSerialKitTest, FossilPtyCarriesBytesBothWaysUntranslated) {
  Pty pty;
  ASSERT_GE(pty.slave, 0);
  auto kit = Fossil(pty.slave, pty.slave);

  kit->ComSend("one\r\ntwo\n\xff\xb0");
  EXPECT_FALSE(Readable(pty.master, 0)) << "sends wait for the flush";
  EXPECT_EQ(Received(*kit, pty.master, 11), "one\r\ntwo\n\xff\xb0");

  WriteAll(pty.master, "k\r\xff\x03\x1a");
  EXPECT_EQ(Take(*kit, 5), "k\r\xff\x03\x1a") << "no CR translation, no stripping, no signal keys";
  EXPECT_EQ(kit->ComCharReady(), 0);
  EXPECT_EQ(kit->ComReadChar(), 0);
  EXPECT_FALSE(Readable(pty.master, 20)) << "the terminal does not echo";
  EXPECT_EQ(callbacks, 0);
}

TEST_F(PosixSerialKitTest, FossilDriverNeedsTwoOpenDescriptorsThatAreNotFiles) {
  FILE* file = tmpfile();
  int dir = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  Pipe in, out;
  struct Case {
    const char* name;
    int in, out;
    bool present;
  };
  const Case cases[] = {
      {"pipes", in.read_end, out.write_end, true},
      {"regular file in", fileno(file), out.write_end, false},
      {"regular file out", in.read_end, fileno(file), false},
      {"directory", dir, out.write_end, false},
      {"closed descriptor", in.read_end, 999, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int port : {0, 1, 42}) {
      auto kit = Kit(c.in, c.out);
      int16_t status = -1;
      kit->ComOpen(port, status, 0, 0, 0, 3, 1);
      EXPECT_EQ(status, c.present ? kDriverPresent : 0);
      EXPECT_EQ(kit->IsOpen(), c.present);
    }
  }
  fclose(file);
  close(dir);
}

TEST_F(PosixSerialKitTest, NoPortOpenMeansNothingHappens) {
  Pipe in, out;
  auto kit = Kit(in.read_end, out.write_end);
  Arm(*kit);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "never opened" : "after ComClose");
    kit->ComSend("lost");
    kit->Flush();
    kit->ComPurge();
    kit->PollCarrier();
    EXPECT_EQ(kit->ComCharReady(), 0);
    EXPECT_EQ(kit->ComReadChar(), 0);
    EXPECT_EQ(kit->ComCarrierLost(), 0);
    EXPECT_FALSE(kit->Refresh());
    EXPECT_EQ(kit->PollFd(), -1);
    int16_t status = 0;
    kit->ComOpen(0, status, 0, 0, 0, 3, 1);
    kit->ComClose();
  }
  EXPECT_FALSE(Readable(out.read_end, 0));
  EXPECT_EQ(callbacks, 0);
}

TEST_F(PosixSerialKitTest, DirectModeRefusesWhatItCannotOpen) {
  Pipe pipe;
  FILE* file = tmpfile();
  int closed_port;
  {
    LoopbackListener gone;
    closed_port = gone.port;
  }
  struct Case {
    const char* name;
    int port;
    std::string address;  // empty: variable not set
  };
  const Case cases[] = {
      {"port 0", 0, ""},
      {"port 100", 100, ""},
      {"missing device", 3, "/nonexistent/ttyS9"},
      {"a regular file as device", 3, "/etc/hostname"},
      {"closed descriptor", 3, "fd:987"},
      {"read-only descriptor", 3, "fd:" + std::to_string(pipe.read_end)},
      {"descriptor of a file", 3, "fd:" + std::to_string(fileno(file))},
      {"nobody listening", 3, "tcp:127.0.0.1:" + std::to_string(closed_port)},
      {"malformed", 3, "tcp:127.0.0.1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    env.vars.erase("GATEWRIGHT_COM3");
    if (!c.address.empty()) env.vars["GATEWRIGHT_COM3"] = c.address;
    auto kit = Kit();
    int16_t irq = 5;
    try {
      kit->ComOpen(c.port, irq, 0, 0, 0, 3, 0);
      ADD_FAILURE() << "opened";
    } catch (const DosError& e) {
      EXPECT_EQ(e.number, 68);
    }
    EXPECT_FALSE(kit->IsOpen());
  }
  fclose(file);
}

// Each way a direct-mode port reaches its caller, with the caller's end.
struct DirectLine {
  std::string address;
  int peer = -1;
  bool owned = false;  // the kit opened it and closes it
};

TEST_F(PosixSerialKitTest, DirectModeConnectionsCarryBytesAndCloseOnExec) {
  Pty pty_fd, pty_dev;
  SocketPair sockets;
  LoopbackListener listener;
  ASSERT_GE(listener.fd, 0);
  struct Case {
    const char* name;
    std::function<DirectLine()> line;
    std::function<int()> accept = [] { return -1; };
  };
  const Case cases[] = {
      {"inherited pty", [&] { return DirectLine{"fd:" + std::to_string(pty_fd.slave), pty_fd.master}; }},
      {"inherited socket", [&] { return DirectLine{"fd:" + std::to_string(sockets.door), sockets.bbs}; }},
      {"device path", [&] { return DirectLine{pty_dev.slave_path, pty_dev.master, true}; }},
      {"tcp", [&] { return DirectLine{"tcp:127.0.0.1:" + std::to_string(listener.port), -1, true}; },
       [&] { return listener.Accept(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DirectLine line = c.line();
    int before = OpenDescriptors();
    auto kit = Direct(line.address);
    ASSERT_TRUE(kit->IsOpen());
    int accepted = c.accept();
    int peer = accepted >= 0 ? accepted : line.peer;
    EXPECT_TRUE(fcntl(kit->PollFd(), F_GETFD) & FD_CLOEXEC);

    kit->ComSend("to caller \xff");
    EXPECT_EQ(Received(*kit, peer, 11), "to caller \xff");
    WriteAll(peer, "from caller\r");
    EXPECT_EQ(Take(*kit, 12), "from caller\r");

    int fd = kit->PollFd();
    kit->ComClose();
    EXPECT_EQ(fcntl(fd, F_GETFD) >= 0, !line.owned) << "only what the kit opened is closed";
    EXPECT_EQ(OpenDescriptors(), before + (accepted >= 0 ? 1 : 0));
    if (accepted >= 0) {
      EXPECT_EQ(ReadUpTo(accepted, 1), "") << "the kit's own socket closed";
      close(accepted);
    }
    EXPECT_EQ(callbacks, 0);
  }
}

TEST_F(PosixSerialKitTest, InheritedSocketIsNotShutDownOnClose) {
  SocketPair sockets;
  auto kit = Direct("fd:" + std::to_string(sockets.door));
  kit->ComSend("bye");
  kit->ComClose();
  EXPECT_EQ(ReadUpTo(sockets.bbs, 3), "bye");
  EXPECT_FALSE(Readable(sockets.bbs, 0)) << "no end of file: the BBS still holds the call";
  WriteAll(sockets.door, "still here");
  EXPECT_EQ(ReadUpTo(sockets.bbs, 10), "still here");
}

TEST_F(PosixSerialKitTest, TerminalRawForTheRunAndRestoredOnEveryWayOut) {
  enum class Way { kFossilClose, kFossilDestructor, kInheritedClose, kDeviceDestructor };
  for (Way way : {Way::kFossilClose, Way::kFossilDestructor, Way::kInheritedClose,
                  Way::kDeviceDestructor}) {
    SCOPED_TRACE(int(way));
    Pty pty;
    termios cooked = pty.Attrs();
    ASSERT_TRUE(cooked.c_lflag & ICANON);
    int guarded = terminal_guard::Registered();
    std::unique_ptr<PosixSerialKit> kit;
    if (way == Way::kFossilClose || way == Way::kFossilDestructor) {
      kit = Fossil(pty.slave, pty.slave);
    } else if (way == Way::kInheritedClose) {
      kit = Direct("fd:" + std::to_string(pty.slave));
    } else {
      kit = Direct(pty.slave_path);
    }
    termios raw = pty.Attrs();
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(raw.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP), 0u);
    EXPECT_EQ(raw.c_oflag & OPOST, 0u);
    EXPECT_EQ(raw.c_cc[VMIN], 1);
    EXPECT_EQ(raw.c_cc[VTIME], 0);
    EXPECT_EQ(terminal_guard::Registered(), guarded + 1) << "a crash restores it too";

    if (way == Way::kFossilClose || way == Way::kInheritedClose) {
      kit->ComClose();
    } else {
      kit.reset();
    }
    termios back = pty.Attrs();
    EXPECT_EQ(back.c_lflag, cooked.c_lflag);
    EXPECT_EQ(back.c_iflag, cooked.c_iflag);
    EXPECT_EQ(back.c_oflag, cooked.c_oflag);
    EXPECT_EQ(back.c_cc[VMIN], cooked.c_cc[VMIN]);
    EXPECT_EQ(back.c_cc[VTIME], cooked.c_cc[VTIME]);
    EXPECT_EQ(terminal_guard::Registered(), guarded);
  }
}

TEST_F(PosixSerialKitTest, InheritedStatusFlagsNeverChange) {
  for (bool nonblocking : {false, true}) {
    for (bool fossil : {true, false}) {
      SCOPED_TRACE(std::string(nonblocking ? "O_NONBLOCK" : "blocking") +
                   (fossil ? " FOSSIL" : " fd:N"));
      Pty pty;
      if (nonblocking) fcntl(pty.slave, F_SETFL, StatusFlags(pty.slave) | O_NONBLOCK);
      int flags = StatusFlags(pty.slave);
      auto kit = fossil ? Fossil(pty.slave, pty.slave) : Direct("fd:" + std::to_string(pty.slave));
      kit->ComSend("x");
      kit->Flush();
      WriteAll(pty.master, "y");
      EXPECT_EQ(Take(*kit, 1), "y");
      EXPECT_EQ(kit->ComCharReady(), 0) << "a read never waits";
      EXPECT_EQ(StatusFlags(pty.slave), flags);
      kit->ComClose();
      EXPECT_EQ(StatusFlags(pty.slave), flags);
    }
  }
}

TEST_F(PosixSerialKitTest, PurgeDiscardsWhatHasArrived) {
  Pty pty;
  auto kit = Fossil(pty.slave, pty.slave);
  WriteAll(pty.master, "\x1b[12;40R");
  ASSERT_TRUE(Readable(pty.slave, 1000));
  kit->ComPurge();
  EXPECT_EQ(kit->ComCharReady(), 0);
  WriteAll(pty.master, "n");
  EXPECT_EQ(Take(*kit, 1), "n");
}

// The hang-up, noticed by each of the operations that deliver the callback.
TEST_F(PosixSerialKitTest, HangUpRunsTheCallbackExactlyOnce) {
  struct Case {
    const char* name;
    std::function<void(PosixSerialKit&)> notice;
  };
  const Case cases[] = {
      {"ComCharReady", [](PosixSerialKit& k) { EXPECT_EQ(k.ComCharReady(), 0); }},
      // A send only queues; the look that follows finds the hang-up.
      {"ComSend",
       [](PosixSerialKit& k) {
         k.ComSend("after the call");
         k.PollCarrier();
       }},
      {"PollCarrier", [](PosixSerialKit& k) { k.PollCarrier(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    callbacks = 0;
    Pty pty;
    auto kit = Fossil(pty.slave, pty.slave);
    EXPECT_EQ(kit->ComCarrierLost(), 0);
    close(pty.master);
    pty.master = -1;
    c.notice(*kit);
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(kit->ComCarrierLost(), 1);
    kit->ComSend("more");
    kit->PollCarrier();
    EXPECT_EQ(kit->ComCharReady(), 0);
    kit->Flush();
    EXPECT_EQ(callbacks, 1) << "disarmed before it ran";
    EXPECT_EQ(kit->PollFd(), -1) << "nothing more to wait for on the line";
  }
}

TEST_F(PosixSerialKitTest, LossOnlyRecordedWhenEndingOrSwitchedOff) {
  for (bool ending : {true, false}) {
    SCOPED_TRACE(ending ? "Ending" : "switched off");
    callbacks = 0;
    Pty pty;
    auto kit = Fossil(pty.slave, pty.slave);
    if (ending) {
      kit->Ending();
    } else {
      kit->EnableCarrierCallback(false);
    }
    close(pty.master);
    pty.master = -1;
    kit->ComSend("farewell");
    kit->PollCarrier();
    EXPECT_EQ(kit->ComCharReady(), 0);
    EXPECT_EQ(kit->ComCarrierLost(), 1);
    EXPECT_EQ(callbacks, 0);
  }
}

TEST_F(PosixSerialKitTest, CallbackThatEndsTheDoorLeavesTheLook) {
  SocketPair sockets;
  auto kit = Direct("fd:" + std::to_string(sockets.door));
  kit->SetCarrierCallback([] { throw DoorEnd{0}; });
  CloseFd(sockets.bbs);
  kit->ComSend("not sent");  // queued: the next look finds the hang-up
  EXPECT_THROW(kit->ComCharReady(), DoorEnd);
  kit->ComSend("not sent either");  // disarmed: no second throw
  kit->PollCarrier();
  kit->ComClose();
}

TEST_F(PosixSerialKitTest, EndOfInputIsCarrierLossOnceTheLastByteIsTaken) {
  Pipe in, out;
  auto kit = Fossil(in.read_end, out.write_end);
  WriteAll(in.write_end, "ab");
  CloseFd(in.write_end);
  EXPECT_EQ(kit->ComCarrierLost(), 0) << "bytes still to read";
  EXPECT_EQ(Take(*kit, 2), "ab");
  EXPECT_EQ(kit->ComCharReady(), 0);
  EXPECT_EQ(callbacks, 1);
}

TEST_F(PosixSerialKitTest, VanishedReaderIsCarrierLossNoticedWithoutCallbackInFlush) {
  Pipe in, out;
  auto kit = Fossil(in.read_end, out.write_end);
  CloseFd(out.read_end);
  kit->Flush();  // nothing buffered
  kit->ComSend("x");
  EXPECT_EQ(callbacks, 0) << "a send only queues";
  kit->PollCarrier();  // the send side's POLLERR
  EXPECT_EQ(callbacks, 1);
}

TEST_F(PosixSerialKitTest, FlushWaitsOutAFullNonBlockingPipe) {
  Pipe in, out;
  // The BBS's own choice of O_NONBLOCK on the line; the kit must live with it.
  fcntl(out.write_end, F_SETFL, StatusFlags(out.write_end) | O_NONBLOCK);
  std::string filler(1 << 16, '.');
  size_t filled = 0;
  for (ssize_t n; (n = write(out.write_end, filler.data(), filler.size())) > 0;) filled += n;

  auto kit = Fossil(in.read_end, out.write_end);
  std::string screen;
  for (int i = 0; i < 20000; ++i) screen += std::to_string(i) + ";";
  std::string got;
  std::thread caller([&] { got = ReadUpTo(out.read_end, filled + screen.size(), 2000); });
  kit->ComSend(screen);  // larger than the buffer: written out at once
  kit->Flush();
  caller.join();
  ASSERT_EQ(got.size(), filled + screen.size());
  EXPECT_EQ(got.substr(filled), screen) << "every byte once, in order";
  EXPECT_TRUE(StatusFlags(out.write_end) & O_NONBLOCK);
  EXPECT_EQ(kit->ComCarrierLost(), 0);
  EXPECT_EQ(callbacks, 0);
}

TEST_F(PosixSerialKitTest, FlushGivesUpWhenTheFullPipesReaderGoes) {
  Pipe in, out;
  fcntl(out.write_end, F_SETFL, StatusFlags(out.write_end) | O_NONBLOCK);
  std::string filler(1 << 16, '.');
  while (write(out.write_end, filler.data(), filler.size()) > 0) {
  }
  auto kit = Fossil(in.read_end, out.write_end);
  kit->Ending();  // so the send below only records
  std::thread caller([&] {
    Readable(in.read_end, 20);  // a short real wait, so the kit is inside poll
    CloseFd(out.read_end);
  });
  kit->ComSend(std::string(40000, 'x'));
  kit->Flush();
  caller.join();
  EXPECT_EQ(kit->ComCarrierLost(), 1);
  EXPECT_EQ(callbacks, 0);
}

TEST(PosixSerialKitSignalsTest, SignalsThatEndTheCallAreCarrierLossWhileTheLineAnswers) {
  // BBS software signals the door and keeps its pseudo-terminal open.
  struct Case {
    const char* name;
    std::function<void()> send;
    bool lost;
  };
  const Case cases[] = {
      {"SIGHUP from a process (raise: SI_TKILL)", [] { raise(SIGHUP); }, true},
      {"SIGHUP from a process (kill: SI_USER)", [] { kill(getpid(), SIGHUP); }, true},
      {"SIGHUP from a process (sigqueue: SI_QUEUE)",
       [] { sigqueue(getpid(), SIGHUP, sigval{}); }, true},
      {"SIGTERM", [] { raise(SIGTERM); }, true},
      {"SIGINT", [] { raise(SIGINT); }, true},
      {"SIGQUIT", [] { raise(SIGQUIT); }, true},
      {"a kernel SIGHUP for another terminal (the console's)", [] { RaiseAsKernel(SIGHUP); },
       false},
      {"SIGTSTP", [] { raise(SIGTSTP); }, false},
      {"SIGCONT", [] { raise(SIGCONT); }, false},
  };
  FakeEnvironment env;
  int callbacks = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SignalPipe signals;
    Pty pty;
    auto kit = std::make_unique<PosixSerialKit>(env, signals, SerialKitOptions{pty.slave, pty.slave});
    int16_t status = 0;
    kit->ComOpen(0, status, 0, 0, 0, 3, 1);
    callbacks = 0;
    kit->SetCarrierCallback([&] { ++callbacks; });
    kit->EnableCarrierCallback(true);
    c.send();
    kit->ComSend("x");
    EXPECT_EQ(callbacks, c.lost ? 1 : 0);
    EXPECT_EQ(kit->ComCarrierLost(), c.lost ? 1 : 0);
    kit->Flush();
    EXPECT_EQ(ReadUpTo(pty.master, 1, 20), c.lost ? "" : "x") << "nothing sent after the BBS said stop";
    if (!c.lost) {
      CloseFd(pty.master);
      kit->PollCarrier();
      EXPECT_EQ(callbacks, 1) << "the line's own hang-up still counts";
    }
  }
}

TEST(PosixSerialKitCttyTest, KernelHangUpOfTheCallersControllingTerminalIsCarrierLoss) {
  // In a session of its own whose controlling terminal is the caller's line,
  // the kernel's SIGHUP is the caller's hang-up even before the line shows it.
  Pty pty;
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    if (ioctl(pty.slave, TIOCSCTTY, 0) != 0) _exit(3);
    FakeEnvironment env;
    SignalPipe signals;
    PosixSerialKit kit(env, signals, SerialKitOptions{pty.slave, pty.slave});
    int16_t status = 0;
    kit.ComOpen(0, status, 0, 0, 0, 3, 1);
    if (kit.ComCarrierLost() != 0) _exit(4);
    RaiseAsKernel(SIGHUP);
    if (kit.ComCarrierLost() != 1) _exit(5);
    if (!signals.Term()) _exit(6);  // the shell's wait learns it from the flags
    _exit(0);
  }
  int status = -1;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(PosixSerialKitTest, SerialDeviceCarrierIsDcd) {
  Pty pty;
  termios t = pty.Attrs();
  t.c_cflag |= HUPCL;
  tcsetattr(pty.slave, TCSANOW, &t);
  FakeModemLines lines;
  auto kit = Fossil(pty.slave, pty.slave, &lines);
  EXPECT_EQ(pty.Attrs().c_cflag & HUPCL, 0u) << "closing must not drop DTR";
  EXPECT_EQ(kit->ComCarrierLost(), 0);

  // The port refresh puts the run's settings back on a serial device.
  termios cooked = pty.Attrs();
  cooked.c_lflag |= ICANON | ECHO;
  tcsetattr(pty.slave, TCSANOW, &cooked);
  EXPECT_TRUE(kit->Refresh());
  EXPECT_EQ(pty.Attrs().c_lflag & (ICANON | ECHO), 0u);
  EXPECT_TRUE(kit->IsOpen());

  lines.dcd = false;
  EXPECT_EQ(kit->ComCharReady(), 0);
  EXPECT_EQ(callbacks, 1);
  EXPECT_EQ(kit->ComCarrierLost(), 1);
  kit->ComClose();
  EXPECT_EQ(pty.Attrs().c_cflag & HUPCL, 0u) << "nor the BBS's last close";
  EXPECT_TRUE(pty.Attrs().c_lflag & ICANON);
}

TEST_F(PosixSerialKitTest, RefreshLeavesEverythingElseAlone) {
  Pty pty;
  SocketPair sockets;
  for (int fd : {pty.slave, sockets.door}) {
    SCOPED_TRACE(fd == pty.slave ? "pty" : "socket");
    auto kit = Direct("fd:" + std::to_string(fd));  // the kernel's modem lines: none
    EXPECT_FALSE(kit->Refresh());
    EXPECT_TRUE(kit->IsOpen());
    kit->ComSend("ok");
    EXPECT_EQ(Received(*kit, fd == pty.slave ? pty.master : sockets.bbs, 2), "ok");
    EXPECT_EQ(kit->ComCarrierLost(), 0);
  }
}

TEST_F(PosixSerialKitTest, TelnetLayerNegotiatesFiltersAndEscapes) {
  env.vars["GATEWRIGHT_TELNET"] = "1";
  SocketPair sockets;
  auto kit = Direct("fd:" + std::to_string(sockets.door));
  EXPECT_EQ(Received(*kit, sockets.bbs, TelnetOffers().size()), TelnetOffers());

  WriteAll(sockets.bbs, "\xff\xfd\x01" "a\r" + std::string(1, '\0') + "\xff\xfb\x1f" "\xff\xff");
  EXPECT_EQ(Take(*kit, 3), "a\r\xff");
  EXPECT_EQ(kit->ComCharReady(), 0);
  kit->ComSend("\xff");
  EXPECT_EQ(Received(*kit, sockets.bbs, 5), "\xff\xfe\x1f\xff\xff") << "refusal, then doubled 0xFF";
}

}  // namespace
}  // namespace gatewright

namespace gatewright {
namespace {

/// A socket pair whose door end holds little: a caller who stops reading
/// fills it with a few kilobytes.
struct StalledSocket : SocketPair {
  StalledSocket() {
    int small = 4096;
    setsockopt(door, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  }
};

TEST_F(PosixSerialKitTest, ASendThatCannotLeaveWaitsThroughTheHookUntilASignal) {
  StalledSocket line;
  auto kit = Fossil(line.door, line.door);
  int calls = 0, depth = 0, deepest = 0;
  kit->SetSendBlockedHook([&] {
    deepest = std::max(deepest, ++depth);
    kit->ComSend(std::string(40000, 'n'));  // a message of the watches: only queued
    if (++calls == 3) raise(SIGTERM);
    --depth;
  });
  kit->ComSend(std::string(200000, 'x'));
  EXPECT_EQ(calls, 3) << "the hook ran while the line took nothing, and no more after the signal";
  EXPECT_EQ(deepest, 1) << "a send inside the hook does not wait again";
  EXPECT_EQ(callbacks, 1);
  EXPECT_EQ(kit->ComCarrierLost(), 1);
}

TEST_F(PosixSerialKitTest, AHookThatEndsTheDoorLeavesComSendAndRunsAgainNextTime) {
  StalledSocket line;
  auto kit = Fossil(line.door, line.door);
  int calls = 0;
  kit->SetSendBlockedHook([&] {
    ++calls;
    throw DoorEnd{0};
  });
  EXPECT_THROW(kit->ComSend(std::string(200000, 'x')), DoorEnd);
  EXPECT_THROW(kit->ComSend(std::string(40000, 'y')), DoorEnd);
  EXPECT_EQ(calls, 2);
  // What the line took came in order, from the start.
  std::string got = ReadUpTo(line.bbs, 1 << 20, 20);
  EXPECT_EQ(got, std::string(got.size(), 'x'));
  kit->Ending();  // as the door's end would, so the release does not wait out the rest
  raise(SIGHUP);
}

TEST_F(PosixSerialKitTest, TheLastFlushOfAnEndingDoorStopsAtASignal) {
  const int signos[] = {SIGHUP, SIGTERM};
  for (int signo : signos) {
    SCOPED_TRACE(signo);
    StalledSocket line;
    auto kit = Fossil(line.door, line.door);
    kit->Ending();
    std::thread bbs([&] {
      Readable(line.bbs, 20);  // a short real wait, so the kit is inside its flush
      kill(getpid(), signo);
    });
    kit->ComSend(std::string(200000, 'x'));  // no hook: waits in the bounded flush
    bbs.join();
    kit->Flush();
    EXPECT_EQ(kit->ComCarrierLost(), 1) << "the rest is dropped";
    EXPECT_FALSE(kit->OutputPending());
    signals.Drain();
  }
}

/// A loopback listener with a backlog of 0 that never accepts, filled first:
/// a further connect is never answered.
struct FullBacklog {
  int fd = -1, port = 0;
  std::vector<int> fillers;
  FullBacklog() {
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    bind(fd, reinterpret_cast<sockaddr*>(&a), len);
    listen(fd, 0);
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    for (int i = 0; i < 4; ++i) {
      int s = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      connect(s, reinterpret_cast<sockaddr*>(&a), len);
      fillers.push_back(s);
    }
    Readable(fd, 50);
  }
  ~FullBacklog() {
    for (int s : fillers) close(s);
    CloseFd(fd);
  }
};

TEST_F(PosixSerialKitTest, ASignalDuringAConnectLeavesALostLine) {
  FullBacklog bbs;
  raise(SIGHUP);  // the BBS gave up on the call while the door was connecting
  auto kit = Direct("tcp:127.0.0.1:" + std::to_string(bbs.port));
  EXPECT_TRUE(kit->IsOpen());
  EXPECT_EQ(kit->PollFd(), -1);
  kit->ComSend("nobody hears this");
  EXPECT_EQ(callbacks, 1) << "the carrier-loss path";
  kit->ComClose();
}

}  // namespace
}  // namespace gatewright
