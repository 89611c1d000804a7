// A program run on a pseudo-terminal the way a BBS runs a door in FOSSIL mode:
// its own session, the pty as controlling terminal, standard input and output.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

/// Monotonic microseconds.
int64_t NowUs();

class PtySession {
 public:
  /// Starts `argv` in `dir` with `env` added to this process's environment.
  PtySession(const std::vector<std::string>& argv, const std::string& dir,
             const std::vector<std::string>& env);
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  pid_t pid() const { return pid_; }
  /// The caller's end of the terminal, for a benchmark that drives it itself.
  int master() const { return master_; }
  int64_t started_us() const { return started_us_; }

  void Send(const std::string& bytes);
  /// Reads what is there (waiting up to `timeout_ms` for the first byte);
  /// answers a cursor-position request at once when `answer_dsr`.
  bool Pump(int timeout_ms);
  /// Reads until `needle` appears in what arrived after `from`; false on time-out.
  bool WaitFor(const std::string& needle, size_t from, int timeout_ms);
  /// Everything received so far.
  const std::string& received() const { return received_; }
  int64_t first_byte_us() const { return first_byte_us_; }
  int64_t dsr_answered_us() const { return dsr_answered_us_; }
  /// Waits for the program to end; returns its peak resident set in KiB as
  /// wait4 tells it (the forked benchmark's pages before exec included).
  long Wait(int* status);

  bool answer_dsr = true;
  /// How the terminal counts what it was shown since a cursor move when it
  /// reports its position: kFixed always answers row 24, column 80.
  enum class Glyphs { kFixed, kCp437, kUtf8 };
  Glyphs glyphs = Glyphs::kFixed;
  /// Cursor-position requests seen.
  int dsr_requests() const { return dsr_requests_; }

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  bool reaped_ = false;
  int64_t started_us_ = 0, first_byte_us_ = -1, dsr_answered_us_ = -1;
  std::string received_;
  size_t dsr_scan_ = 0;
  int dsr_requests_ = 0;
  size_t last_request_end_ = 0;

  /// The report for a request at `at`: the column reached after the last
  /// cursor move before it, counted as the terminal decodes.
  std::string Report(size_t at) const;
};

/// The environment the benchmarks start a door with: no console, an ANSI terminal.
extern const std::vector<std::string> kDoorEnv;
/// A fresh node directory under /tmp holding a copy of the example files.
std::string MakeNodeDir(const std::string& examples, const char* prefix);

/// Nanoseconds of CPU the process has used (from /proc/PID/schedstat).
int64_t CpuNs(pid_t pid);
/// Times the process has gone to sleep and woken again (each wake of a wait
/// is one), from /proc/PID/status.
int64_t VoluntarySwitches(pid_t pid);
/// Write system calls the process has made (from /proc/PID/io).
int64_t WriteCalls(pid_t pid);
/// The peak resident set of the program the process runs, in KiB (VmHWM of
/// /proc/PID/status). Unlike the ru_maxrss of wait4, it leaves out the
/// benchmark's own pages that the child held between fork and exec.
long PeakKib(pid_t pid);

}  // namespace bench
