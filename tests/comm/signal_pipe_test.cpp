#include "comm/signal_pipe.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>

#include "comm/os_ends.h"

namespace gatewright {
namespace {

TEST(SignalPipeTest, EachSignalReachesThePipeAndIsJudged) {
  struct Case {
    const char* name;
    std::function<void()> send;
    bool ends_call, hup;
    unsigned long kernel_hups;
    bool stop, cont;
  };
  const Case cases[] = {
      {"SIGHUP from a process", [] { raise(SIGHUP); }, true, true, 0, false, false},
      {"SIGHUP queued by a process", [] { sigqueue(getpid(), SIGHUP, sigval{}); }, true, true, 0,
       false, false},
      {"SIGHUP from the kernel", [] { RaiseAsKernel(SIGHUP); }, false, true, 1, false, false},
      {"SIGTERM", [] { raise(SIGTERM); }, true, false, 0, false, false},
      {"SIGINT", [] { raise(SIGINT); }, true, false, 0, false, false},
      {"SIGQUIT", [] { raise(SIGQUIT); }, true, false, 0, false, false},
      {"SIGTSTP", [] { raise(SIGTSTP); }, false, false, 0, true, false},
      {"SIGCONT", [] { raise(SIGCONT); }, false, false, 0, false, true},
      {"SIGPIPE of the door's own write", [] { RaiseAsOwnWrite(SIGPIPE); }, false, false, 0,
       false, false},
      {"SIGXFSZ of the door's own write", [] { RaiseAsOwnWrite(SIGXFSZ); }, false, false, 0,
       false, false},
      {"SIGPIPE sent by another process", [] { SendAsOtherProcess(SIGPIPE); }, true, false, 0,
       false, false},
      {"SIGXFSZ sent by another process", [] { SendAsOtherProcess(SIGXFSZ); }, true, false, 0,
       false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SignalPipe signals;
    EXPECT_FALSE(Readable(signals.Fd(), 0));
    c.send();
    EXPECT_EQ(signals.Term(), c.ends_call);
    EXPECT_EQ(signals.Hup(), c.hup);
    EXPECT_EQ(signals.KernelHups(), c.kernel_hups);
    EXPECT_EQ(signals.Arrivals(), 1u);
    EXPECT_TRUE(Readable(signals.Fd(), 0));
    EXPECT_TRUE(signals.Drain());
    EXPECT_FALSE(Readable(signals.Fd(), 0));
    EXPECT_FALSE(signals.Drain());
    EXPECT_EQ(signals.Term(), c.ends_call) << "the flags hold for the run";
    EXPECT_EQ(signals.TakeStop(), c.stop);
    EXPECT_EQ(signals.TakeContinue(), c.cont);
    EXPECT_FALSE(signals.TakeStop());
    EXPECT_FALSE(signals.TakeContinue());
  }
}

TEST(SignalPipeTest, EverySignalThatWouldKillTheDoorEndsTheCallInstead) {
  for (int sig : {SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF, SIGPOLL, SIGSTKFLT,
                  SIGPWR, SIGRTMIN, SIGRTMIN + 1, SIGRTMAX}) {
    SCOPED_TRACE(strsignal(sig));
    SignalPipe signals;
    raise(sig);
    EXPECT_TRUE(signals.Term());
    EXPECT_EQ(signals.Arrivals(), 1u);
  }
}

TEST(SignalPipeTest, AKernelHangUpJudgedTheCallersEndsTheCall) {
  SignalPipe signals;
  RaiseAsKernel(SIGHUP);
  EXPECT_FALSE(signals.Term());
  signals.EndCall();
  EXPECT_TRUE(signals.Term());
}

TEST(SignalPipeTest, WritesToAVanishedReaderFailInsteadOfKilling) {
  SignalPipe signals;
  Pipe p;
  CloseFd(p.read_end);
  errno = 0;
  EXPECT_EQ(write(p.write_end, "x", 1), -1);
  EXPECT_EQ(errno, EPIPE);
  EXPECT_FALSE(signals.Term()) << "the failed write is the door's to judge";
}

TEST(SignalPipeTest, HandlersStayAfterThePipeAndFlagsStartFresh) {
  {
    SignalPipe first;
    raise(SIGTERM);
    EXPECT_TRUE(first.Term());
  }
  // The door is ending (the pipe is gone): a late signal is noted, and the
  // process is not killed by the default action.
  for (int sig : {SIGHUP, SIGTERM, SIGINT, SIGQUIT}) {
    struct sigaction now {};
    sigaction(sig, nullptr, &now);
    EXPECT_TRUE(now.sa_flags & SA_SIGINFO) << sig;
    raise(sig);
  }
  for (int sig : {SIGPIPE, SIGXFSZ, SIGUSR1, SIGALRM}) {
    struct sigaction now {};
    sigaction(sig, nullptr, &now);
    EXPECT_TRUE(now.sa_flags & SA_SIGINFO) << sig;
    raise(sig);
  }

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
}  // namespace gatewright
