#include "pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <time.h>

namespace bench {

int64_t NowUs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

PtySession::PtySession(const std::vector<std::string>& argv, const std::string& dir,
                       const std::vector<std::string>& env) {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
    throw std::runtime_error("no pseudo-terminal");
  }
  std::string slave_name = ptsname(master_);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  started_us_ = NowUs();
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    setsid();
    int s = open(slave_name.c_str(), O_RDWR);
    if (s < 0) _exit(126);
    ioctl(s, TIOCSCTTY, 0);
    dup2(s, 0);
    dup2(s, 1);
    int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 2);
    if (s > 2) close(s);
    if (chdir(dir.c_str()) != 0) _exit(126);
    for (const auto& e : env) putenv(const_cast<char*>(e.c_str()));
    execv(args[0], args.data());
    _exit(127);
  }
}

PtySession::~PtySession() {
  if (!reaped_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
}

void PtySession::Send(const std::string& bytes) {
  size_t off = 0;
  while (off < bytes.size()) {
    ssize_t n = write(master_, bytes.data() + off, bytes.size() - off);
    if (n <= 0) return;
    off += size_t(n);
  }
}

bool PtySession::Pump(int timeout_ms) {
  pollfd p{master_, POLLIN, 0};
  if (poll(&p, 1, timeout_ms) <= 0) return false;
  char buf[65536];
  ssize_t n = read(master_, buf, sizeof buf);
  if (n <= 0) return false;
  if (first_byte_us_ < 0) first_byte_us_ = NowUs();
  received_.append(buf, size_t(n));
  if (answer_dsr) {
    size_t at = received_.find("\x1b[6n", dsr_scan_);
    if (at != std::string::npos) {
      ++dsr_requests_;
      Send(Report(at));
      last_request_end_ = at + 4;
      dsr_answered_us_ = NowUs();
      dsr_scan_ = at + 4;
    } else if (received_.size() > 3) {
      dsr_scan_ = received_.size() - 3;
    }
  }
  return true;
}

std::string PtySession::Report(size_t at) const {
  const std::string fixed = "\x1b[24;80R";
  if (glyphs == Glyphs::kFixed) return fixed;
  // Only a move to row 1 after the previous request counts (the door's
  // character-set probe); anything else gets the fixed answer.
  size_t move = received_.rfind("\x1b[1;1H", at);
  if (move == std::string::npos || move < last_request_end_) return fixed;
  int col = 1;
  for (size_t i = move + 6; i < at; ++i) {
    const auto b = static_cast<unsigned char>(received_[i]);
    if (glyphs == Glyphs::kCp437 || (b & 0xC0) != 0x80) ++col;
  }
  return "\x1b[1;" + std::to_string(col) + "R";
}

bool PtySession::WaitFor(const std::string& needle, size_t from, int timeout_ms) {
  int64_t deadline = NowUs() + int64_t(timeout_ms) * 1000;
  while (received_.find(needle, from) == std::string::npos) {
    int64_t left = (deadline - NowUs()) / 1000;
    if (left <= 0) return false;
    Pump(int(left));
  }
  return true;
}

long PtySession::Wait(int* status) {
  rusage ru{};
  int st = 0;
  int64_t deadline = NowUs() + 5000000;
  while (true) {
    pid_t r = wait4(pid_, &st, WNOHANG, &ru);
    if (r == pid_) break;
    if (NowUs() > deadline) {
      kill(pid_, SIGKILL);
      wait4(pid_, &st, 0, &ru);
      break;
    }
    Pump(20);
  }
  reaped_ = true;
  if (status) *status = st;
  return ru.ru_maxrss;
}

int64_t CpuNs(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/schedstat");
  int64_t ns = -1;
  f >> ns;
  return ns;
}

int64_t VoluntarySwitches(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  const std::string key = "voluntary_ctxt_switches:";
  while (std::getline(f, line)) {
    if (line.rfind(key, 0) == 0) return std::stoll(line.substr(key.size()));
  }
  return -1;
}

int64_t WriteCalls(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/io");
  std::string key;
  int64_t value = -1;
  while (f >> key >> value) {
    if (key == "syscw:") return value;
  }
  return -1;
}

long PeakKib(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  const std::string key = "VmHWM:";
  while (std::getline(f, line)) {
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size()));
  }
  return -1;
}

const std::vector<std::string> kDoorEnv = {"GATEWRIGHT_CONSOLE=none", "TERM=ansi"};

std::string MakeNodeDir(const std::string& examples, const char* prefix) {
  std::string tmpl = std::string("/tmp/") + prefix + "-XXXXXX";
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  for (const auto& e : std::filesystem::directory_iterator(examples)) {
    if (e.is_regular_file()) {
      std::filesystem::copy_file(e.path(), std::filesystem::path(tmpl) / e.path().filename());
    }
  }
  return tmpl;
}

}  // namespace bench
