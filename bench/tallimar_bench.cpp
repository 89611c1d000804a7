// Measures the door as callers feel it and prints a table, each figure beside
// its floor measured in the same run on the same kind of line:
//   idle CPU        the door waiting at a question / a process blocked in read
//   idle wake-ups   the same door's returns from its wait in the same window, per minute
//   echo latency    keystrokes into a 40-character field / a minimal echo program
//   start-up        exec to the first byte and to the whole welcome screen / exec of a one-byte writer
//   character set   exec to the whole welcome screen for a UTF-8 and a CP437 terminal,
//                   each asked the character-set question / the same with the question set aside
//   a whole order   wall time, bytes and write calls per screen
//   memory          peak resident set of the door
//   console         echo latency in one door run with no console, with a console
//                   attached on the console socket, and with one that stopped
//                   reading (until the door lets it go)
//   record step     one order recorded in the clear / the same order sealed first
//   the folder      first byte and P to recorded with 100,000 sealed records, and with
//                   100,000 other files in the door's folder / an empty folder
// Usage: tallimar_bench [--door PATH] [--examples DIR] [--idle-seconds N] [--keys N]
//                       [--record-step] [--folders]
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "figure_table.h"
#include "folder_figures.h"
#include "pty_session.h"
#include "record_step_figures.h"

namespace fs = std::filesystem;
using bench::EchoFloor;
using bench::Fmt;
using bench::kDoorEnv;
using bench::NowUs;
using bench::PtySession;

namespace {

struct Options {
  std::string door = TALLIMAR_DEFAULT_BIN;
  std::string examples = TALLIMAR_EXAMPLES;
  int idle_seconds = 30;
  int keys = 1000;
  int startups = 20;
  bool record_only = false;   // only the record step's figures
  bool folders_only = false;  // only the folder's figures
};

std::string MakeNodeDir(const Options& o) { return bench::MakeNodeDir(o.examples, "tallimar-bench"); }

std::vector<std::string> DoorArgv(const Options& o) {
  return {o.door, "tallimar.cfg", "/FD"};
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t i = std::min(v.size() - 1, size_t(p / 100.0 * double(v.size() - 1) + 0.5));
  return v[i];
}

double Median(std::vector<double> v) { return Percentile(std::move(v), 50); }

bench::FigureTable table;

void Add(std::string figure, std::string value, std::string floor, std::string target, bool ok) {
  table.Add(std::move(figure), std::move(value), std::move(floor), std::move(target), ok);
}

// Walks a door from start to the name question, which takes up to 40 characters.
void ToNameField(PtySession& s) {
  auto step = [&](const std::string& wait, const std::string& keys) {
    if (!s.WaitFor(wait, 0, 10000)) throw std::runtime_error("door never showed: " + wait);
    s.Send(keys);
  };
  size_t mark = 0;
  auto step_after = [&](const std::string& wait, const std::string& keys) {
    if (!s.WaitFor(wait, mark, 10000)) throw std::runtime_error("door never showed: " + wait);
    mark = s.received().size();
    s.Send(keys);
  };
  step("Credit Card ready?", "Y");
  mark = s.received().size();
  step_after("Which Credit Card", "V");
  step_after("13 or 16 digits?", "16");
  step_after("\x1b[19;71f", "1\r");
  step_after("enter your card number", "4111111111111111");
  step_after("re-enter your card number", "4111111111111111");
  step_after("expiration date", "1228");
  if (!s.WaitFor("name as it appears", mark, 10000)) throw std::runtime_error("no name question");
}

struct OrderFigures {
  double wall_ms = 0;
  std::vector<std::pair<std::string, std::pair<size_t, int64_t>>> screens;  // bytes, writes
  long peak_kib = 0;
  int status = -1;
};

OrderFigures WholeOrder(const Options& o) {
  OrderFigures f;
  std::string dir = MakeNodeDir(o);
  PtySession s(DoorArgv(o), dir, kDoorEnv);
  size_t last_bytes = 0;
  int64_t last_writes = 0;
  // A screen's figures count from the key that brings it up, so earlier echoes stay out.
  auto screen_begin = [&]() {
    last_bytes = s.received().size();
    last_writes = bench::WriteCalls(s.pid());
  };
  auto screen_done = [&](const std::string& name) {
    int64_t w = bench::WriteCalls(s.pid());
    f.screens.push_back({name, {s.received().size() - last_bytes, w - last_writes}});
    last_bytes = s.received().size();
    last_writes = w;
  };
  size_t mark = 0;
  auto wait = [&](const std::string& text) {
    if (!s.WaitFor(text, mark, 10000)) throw std::runtime_error("door never showed: " + text);
    mark = s.received().size();
  };
  wait("Credit Card ready?");
  screen_done("welcome screen, 2 cursor requests");
  s.Send("Y");
  wait("Which Credit Card");
  s.Send("V");
  wait("13 or 16 digits?");
  s.Send("1");
  wait("1\x1b[0m");
  screen_begin();
  s.Send("6");
  wait("\x1b[19;71f");
  screen_done("item screen");
  s.Send("1");
  wait("1\x1b[0m");
  screen_begin();
  s.Send("\r");
  wait("enter your card number");
  screen_done("order form");
  s.Send("4111111111111111");
  wait("re-enter your card number");
  s.Send("4111111111111111");
  wait("expiration date");
  s.Send("1228");
  wait("name as it appears");
  s.Send("JOHN Q PUBLIC\r");
  wait("Phone number");
  s.Send("5551234567");
  wait("Street Address");
  s.Send("1 MAIN STREET\r");
  wait("City");
  s.Send("SPRINGFIELD\r");
  wait("State");
  s.Send("IL\r");
  wait("Zip Code");
  s.Send("62701\r");
  wait("Country");
  s.Send("USA\r");
  wait("information above correct?");
  s.Send("Y");
  wait("as a charge from");
  s.Send("Y");
  wait("process this charge?");
  s.Send("P");
  // The outcome is held until a key, as a caller who has read it presses one.
  wait("has been recorded");
  // Read while the outcome is held, the write-back done: the door's own
  // peak, without the benchmark's pages the child held before exec.
  f.peak_kib = bench::PeakKib(s.pid());
  s.Send(" ");
  s.Wait(&f.status);
  f.wall_ms = double(NowUs() - s.started_us()) / 1000.0;
  fs::remove_all(dir);
  return f;
}

// The door echoes a backspace as back, blank, back; the floor sends every byte back as it came.
// `between` runs after every echo (a console being read); keys go on past
// `keys` until `min_ms` have passed.
std::vector<double> EchoLatencies(PtySession& s, int keys, bool door,
                                  const std::function<void()>& between = {}, int min_ms = 0) {
  std::vector<double> us;
  const int64_t start = NowUs();
  for (int i = 0; i < keys || (NowUs() - start) < min_ms * 1000LL || i % 2 != 0; ++i) {
    bool type = i % 2 == 0;  // a character, then a backspace, so the field never fills
    std::string key = type ? "x" : "\b";
    std::string echo = type ? "x" : (door ? "\b \b" : "\b");
    size_t from = s.received().size();
    int64_t t0 = NowUs();
    s.Send(key);
    if (!s.WaitFor(echo, from, 2000)) {
      std::string tail = s.received().substr(from > 200 ? from - 200 : 0);
      for (char& c : tail) if (c == '\x1b') c = '~';
      throw std::runtime_error("no echo after key " + std::to_string(i) + ": " + tail);
    }
    us.push_back(double(NowUs() - t0));
    if (between) between();
  }
  return us;
}

// A console on the door's console socket, speaking the attach program's
// frames: the first one with its window size, then window changes.
class SocketConsole {
 public:
  explicit SocketConsole(const std::string& path) {
    for (int tries = 0; tries < 500 && fd_ < 0; ++tries) {
      sockaddr_un addr{};
      addr.sun_family = AF_UNIX;
      std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
      int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        fd_ = fd;
      } else {
        close(fd);
        usleep(10000);
      }
    }
    if (fd_ < 0) throw std::runtime_error("no console socket at " + path);
    Frame('A', 25, 80);
  }
  ~SocketConsole() {
    if (fd_ >= 0) close(fd_);
  }
  /// A window change: the door draws its whole screen again.
  void Frame(char kind, int rows, int cols) {
    const char f[6] = {kind, 4, char(rows >> 8), char(rows), char(cols >> 8), char(cols)};
    if (send(fd_, f, sizeof f, MSG_NOSIGNAL) != ssize_t(sizeof f)) {
      throw std::runtime_error("console frame not sent");
    }
  }
  /// Reads what the door drew; false once the door let this console go.
  bool Drain(int wait_ms = 0) {
    char buf[65536];
    for (;;) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, wait_ms) <= 0) return true;
      const ssize_t n = recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
      if (n <= 0) return false;
      bytes_ += size_t(n);
    }
  }
  size_t bytes() const { return bytes_; }
  /// The door let go of this console (its unread bytes notwithstanding).
  bool HungUp() const {
    pollfd p{fd_, POLLRDHUP, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLRDHUP));
  }

 private:
  int fd_ = -1;
  size_t bytes_ = 0;
};

// One door at the name question: its echo with no console, with a console
// attached and read, and with a console that stopped reading.
void ConsoleFigures(const Options& o) {
  std::string dir = MakeNodeDir(o);
  const std::string run = dir + "/run";
  mkdir(run.c_str(), 0700);
  PtySession s(DoorArgv(o), dir, {"GATEWRIGHT_CONSOLE=", "TERM=ansi", "XDG_RUNTIME_DIR=" + run});
  ToNameField(s);
  const std::string path = run + "/tallimar/node1.sock";
  auto p99 = [](const std::vector<double>& v) { return Percentile(v, 99) / 1000; };

  const double none = p99(EchoLatencies(s, o.keys, true));
  double attached = 0;
  size_t drawn = 0;
  {
    SocketConsole c(path);
    c.Drain(200);
    attached = p99(EchoLatencies(s, o.keys, true, [&] { c.Drain(); }));
    drawn = c.bytes();
  }
  // A console that stops reading: window changes make the door draw whole
  // screens into it until its socket is full, and it reads nothing.
  SocketConsole stalled(path);
  for (int i = 0; i < 200; ++i) stalled.Frame('W', 25, 80 + i % 2);
  const int64_t t0 = NowUs();
  int64_t gone_us = -1;  // the door closed its end: seen without reading
  const double stuck = p99(EchoLatencies(s, o.keys, true, [&] {
    if (gone_us < 0 && stalled.HungUp()) gone_us = NowUs();
  }, 1500));
  const bool let_go = gone_us >= 0;
  const double ms = double(gone_us - t0) / 1000;

  Add("echo latency p99, no console (same run)", Fmt("%.3f ms", none), "-", "< 1 ms", none < 1.0);
  Add("echo latency p99, console attached", Fmt("%.3f ms", attached),
      Fmt("%.3f ms", none), "< 1 ms", attached < 1.0 && drawn > 0);
  Add("echo latency p99, stalled console", Fmt("%.3f ms", stuck), Fmt("%.3f ms", none),
      "< 1 ms", stuck < 1.0);
  Add("stalled console let go, after its last read", let_go ? Fmt("%.0f ms", ms) : "no", "-",
      "let go (bound 1 s)", let_go);
  s.Send("");
  fs::remove_all(dir);
}

void Run(const Options& o) {
  // Idle CPU runs beside everything else: a door at its first question and a
  // process blocked in read, each on its own pseudo-terminal.
  std::string idle_dir = MakeNodeDir(o);
  PtySession idle_door(DoorArgv(o), idle_dir, kDoorEnv);
  PtySession idle_floor({"/bin/cat"}, idle_dir, {});
  if (!idle_door.WaitFor("Credit Card ready?", 0, 10000)) throw std::runtime_error("idle door");
  int64_t idle_t0 = NowUs();
  int64_t door_cpu0 = bench::CpuNs(idle_door.pid());
  int64_t floor_cpu0 = bench::CpuNs(idle_floor.pid());
  int64_t door_wakes0 = bench::VoluntarySwitches(idle_door.pid());
  int64_t floor_wakes0 = bench::VoluntarySwitches(idle_floor.pid());

  // Start-up.
  std::vector<double> first, welcome, after_report, floor_first;
  for (int i = 0; i < o.startups; ++i) {
    std::string dir = MakeNodeDir(o);
    {
      PtySession s(DoorArgv(o), dir, kDoorEnv);
      if (!s.WaitFor("Credit Card ready? ", 0, 10000)) throw std::runtime_error("no welcome");
      int64_t done = NowUs();
      first.push_back(double(s.first_byte_us() - s.started_us()) / 1000.0);
      welcome.push_back(double(done - s.started_us()) / 1000.0);
      if (s.dsr_answered_us() > 0) after_report.push_back(double(done - s.dsr_answered_us()) / 1000.0);
    }
    {
      PtySession f({"/usr/bin/printf", "x"}, dir, {});
      f.WaitFor("x", 0, 5000);
      floor_first.push_back(double(f.first_byte_us() - f.started_us()) / 1000.0);
      f.Wait(nullptr);
    }
    fs::remove_all(dir);
  }
  double first_ms = Median(first), floor_ms = Median(floor_first);
  Add("start-up: exec to first byte (median)", Fmt("%.2f ms", first_ms),
      Fmt("%.2f ms", floor_ms), "< 20 ms", first_ms < 20);
  double report_ms = Median(after_report);
  Add("start-up: cursor report to whole welcome screen", Fmt("%.2f ms", report_ms), "-",
      "< 50 ms", !after_report.empty() && report_ms < 50);
  Add("start-up: exec to whole welcome screen", Fmt("%.2f ms", Median(welcome)), "-", "-", true);

  // The character-set question: one more round trip for a terminal that
  // answered the first. Each terminal is measured asked, and with
  // GATEWRIGHT_CHARSET set (not asked) as its floor.
  struct Terminal {
    const char* name;
    PtySession::Glyphs glyphs;
    const char* setting;  // GATEWRIGHT_CHARSET of the floor
    const char* arrow;    // the card menu's arrow as it must arrive
  };
  for (const Terminal& t : {Terminal{"UTF-8", PtySession::Glyphs::kUtf8, "utf-8", "\xc2\xbb"},
                            Terminal{"CP437", PtySession::Glyphs::kCp437, "cp437", " \xaf"}}) {
    std::vector<double> asked, set;
    bool right = true;
    for (int i = 0; i < o.startups; ++i) {
      for (bool probe : {true, false}) {
        std::string dir = MakeNodeDir(o);
        std::vector<std::string> env = kDoorEnv;
        env.push_back(std::string("GATEWRIGHT_CHARSET=") + (probe ? "auto" : t.setting));
        {
          PtySession s(DoorArgv(o), dir, env);
          s.glyphs = t.glyphs;
          if (!s.WaitFor("Credit Card ready? ", 0, 10000)) throw std::runtime_error("no welcome");
          (probe ? asked : set).push_back(double(NowUs() - s.started_us()) / 1000.0);
          right = right && s.dsr_requests() == (probe ? 2 : 1) &&
                  s.received().find(t.arrow) != std::string::npos;
        }
        fs::remove_all(dir);
      }
    }
    const double a = Median(asked), f = Median(set);
    // `right`: two cursor requests asked, one set, and the screen in the terminal's set.
    Add(std::string("start-up to welcome, ") + t.name + " terminal", Fmt("%.2f ms", a),
        Fmt("%.2f ms", f), "1 round trip more", right);
  }

  // Echo latency at the name question.
  std::string echo_dir = MakeNodeDir(o);
  {
    PtySession s(DoorArgv(o), echo_dir, kDoorEnv);
    ToNameField(s);
    std::vector<double> door_us = EchoLatencies(s, o.keys, true);
    PtySession f({"/proc/self/exe", "--echo-floor"}, echo_dir, {});
    if (!f.WaitFor("R", 0, 5000)) throw std::runtime_error("echo floor did not start");
    std::vector<double> floor_us = EchoLatencies(f, o.keys, false);
    double p50 = Percentile(door_us, 50) / 1000, p99 = Percentile(door_us, 99) / 1000;
    double f50 = Percentile(floor_us, 50) / 1000, f99 = Percentile(floor_us, 99) / 1000;
    Add("echo latency p50", Fmt("%.3f ms", p50), Fmt("%.3f ms", f50), "-", true);
    Add("echo latency p99", Fmt("%.3f ms", p99), Fmt("%.3f ms", f99), "< 1 ms and < 3x floor",
        p99 < 1.0 && p99 < 3 * std::max(f99, 0.05));
  }
  fs::remove_all(echo_dir);

  ConsoleFigures(o);

  // A whole scripted order.
  OrderFigures order = WholeOrder(o);
  Add("whole order: wall time", Fmt("%.0f ms", order.wall_ms), "-", "-", order.status == 0);
  for (const auto& [name, fig] : order.screens) {
    Add(name + ": bytes / writes",
        std::to_string(fig.first) + " / " + std::to_string(fig.second), "-", "1 write a screen",
        // The welcome screen comes after the ANSI question and the character-set one.
        fig.second <= (name.rfind("welcome", 0) == 0 ? 3 : 1));
  }
  Add("peak resident memory", Fmt("%.0f KiB", double(order.peak_kib)), "-", "< 4096 KiB",
      order.peak_kib < 4096);

  // Finish the idle figures.
  int64_t left = o.idle_seconds * 1000000LL - (NowUs() - idle_t0);
  if (left > 0) usleep(useconds_t(left));
  double secs = double(NowUs() - idle_t0) / 1e6;
  double door_ms_min = double(bench::CpuNs(idle_door.pid()) - door_cpu0) / 1e6 * 60 / secs;
  double floor_ms_min = double(bench::CpuNs(idle_floor.pid()) - floor_cpu0) / 1e6 * 60 / secs;
  Add(Fmt("idle CPU over %.0f s, per minute", secs), Fmt("%.2f ms", door_ms_min),
      Fmt("%.2f ms", floor_ms_min), "< 60 ms", door_ms_min < 60);
  // Wake-ups in the same window: each return from a wait is one voluntary
  // context switch; the window's count is scaled to a minute.
  double door_wakes =
      double(bench::VoluntarySwitches(idle_door.pid()) - door_wakes0) * 60 / secs;
  double floor_wakes =
      double(bench::VoluntarySwitches(idle_floor.pid()) - floor_wakes0) * 60 / secs;
  Add(Fmt("idle wake-ups over %.0f s, per minute", secs), Fmt("%.1f", door_wakes),
      Fmt("%.1f", floor_wakes), "<= 4", door_wakes <= 4);
  fs::remove_all(idle_dir);
}

void RecordStepRows() {
  bench::RecordStepFigures r = bench::MeasureRecordStep(50);
  Add("record step, sealed / in the clear", Fmt("%.2f ms", r.sealed_ms), Fmt("%.2f ms", r.clear_ms),
      "< floor + 5 ms", r.sealed_ms < r.clear_ms + 5);
}

void FolderRows(const Options& o) {
  const std::vector<bench::FolderFigures> f = bench::MeasureFolders(o.door, o.examples, 15, 9);
  const bench::FolderFigures& empty = f.front();
  for (size_t i = 1; i < f.size(); ++i) {
    const bool ok = f[i].first_byte_ms <= 1.2 * empty.first_byte_ms &&
                    f[i].p_to_recorded_ms <= 1.2 * empty.p_to_recorded_ms;
    Add("first byte / P to recorded, " + f[i].name,
        Fmt("%.2f", f[i].first_byte_ms) + Fmt(" / %.2f ms", f[i].p_to_recorded_ms),
        Fmt("%.2f", empty.first_byte_ms) + Fmt(" / %.2f ms", empty.p_to_recorded_ms),
        "<= 1.2 x empty", ok);
  }
}

void Print() {
  table.Print();
  std::string model;
  std::ifstream cpu("/proc/cpuinfo");
  for (std::string line; std::getline(cpu, line);) {
    if (line.rfind("model name", 0) == 0) {
      model = line.substr(line.find(':') + 2);
      break;
    }
  }
  std::printf("\nmachine: %ld cores, %s\n", sysconf(_SC_NPROCESSORS_ONLN), model.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (a == "--echo-floor") return EchoFloor();
    if (a == "--record-step") o.record_only = true;
    if (a == "--folders") o.folders_only = true;
    if (a == "--door") o.door = next();
    else if (a == "--examples") o.examples = next();
    else if (a == "--idle-seconds") o.idle_seconds = std::atoi(next().c_str());
    else if (a == "--keys") o.keys = std::atoi(next().c_str());
    else if (a == "--startups") o.startups = std::atoi(next().c_str());
  }
  try {
    if (!o.record_only && !o.folders_only) Run(o);
    if (!o.folders_only) RecordStepRows();
    if (!o.record_only) FolderRows(o);
  } catch (const std::exception& e) {
    Print();
    std::fprintf(stderr, "tallimar_bench: %s\n", e.what());
    return 2;
  }
  Print();
  bool all = table.AllOk();
  return all ? 0 : 1;
}
