#include "display/comm/signal_pipe.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

#include "comm/os_ends.h"

namespace tallimar {
namespace {

TEST(SignalPipeTest, HupAndTermReachThePipe) {
  SignalPipe signals;
  EXPECT_FALSE(signals.Hup());
  EXPECT_FALSE(signals.Term());
  EXPECT_FALSE(Readable(signals.Fd(), 0));

  raise(SIGHUP);
  EXPECT_TRUE(signals.Hup());
  EXPECT_FALSE(signals.Term());
  EXPECT_TRUE(Readable(signals.Fd(), 0));
  EXPECT_TRUE(signals.Drain());
  EXPECT_FALSE(Readable(signals.Fd(), 0));
  EXPECT_FALSE(signals.Drain());

  raise(SIGTERM);
  EXPECT_TRUE(signals.Term());
  EXPECT_TRUE(signals.Hup()) << "the flags hold for the run";
  EXPECT_EQ(signals.Arrivals(), 2u);
}

TEST(SignalPipeTest, WritesToAVanishedReaderFailInsteadOfKilling) {
  SignalPipe signals;
  Pipe p;
  CloseFd(p.read_end);
  errno = 0;
  EXPECT_EQ(write(p.write_end, "x", 1), -1);
  EXPECT_EQ(errno, EPIPE);
}

TEST(SignalPipeTest, FreshFlagsAndOldDispositionsBack) {
  struct sigaction before {}, pipe_before {};
  sigaction(SIGTERM, nullptr, &before);
  sigaction(SIGPIPE, nullptr, &pipe_before);
  {
    SignalPipe first;
    raise(SIGTERM);
    EXPECT_TRUE(first.Term());
  }
  struct sigaction after {};
  sigaction(SIGTERM, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
  sigaction(SIGPIPE, nullptr, &after);
  EXPECT_EQ(after.sa_handler, pipe_before.sa_handler);

  SignalPipe second;
  EXPECT_FALSE(second.Term());
  EXPECT_EQ(second.Arrivals(), 0u);
}

TEST(SignalPipeTest, PipeIsCloseOnExecAndNonBlocking) {
  SignalPipe signals;
  EXPECT_TRUE(fcntl(signals.Fd(), F_GETFD) & FD_CLOEXEC);
  EXPECT_TRUE(StatusFlags(signals.Fd()) & O_NONBLOCK);
}

}  // namespace
}  // namespace tallimar
