// A busy evening: many doors in one directory, each walked through an order
// at the same time on its own pseudo-terminal and node to "Do you want me to
// process this charge?", all given P within a millisecond or two. Printed beside their floors,
// measured in the same run:
//   N doors given P together   refusals ("NOT recorded"), the slowest outcome
//                              after the keys / N processes appending a line
//                              to one file under the same blocking lock;
//                              CPU per order / the same with one door
//   system calls per key       strace on a door typing at the name question /
//                              a minimal echo program
//   system calls per order     strace on one whole scripted order: all, polls,
//                              zero-timeout polls
//   memory                     peak resident set of a whole order sealed to
//                              ten recipients
// Usage: tallimar_busy_bench [--door PATH] [--examples DIR] [--doors N,N,...] [--keys N]
//                            [--memory]
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "figure_table.h"
#include "pty_session.h"
#include "seal/age_keys.h"

namespace fs = std::filesystem;
using bench::EchoFloor;
using bench::Fmt;
using bench::NowUs;
using bench::PtySession;

namespace {

struct Options {
  std::string door = TALLIMAR_DEFAULT_BIN;
  std::string examples = TALLIMAR_EXAMPLES;
  std::vector<int> doors = {1, 10, 50, 100, 300};
  int keys = 200;
  bool memory_only = false;
};

bench::FigureTable table;

void Add(std::string figure, std::string value, std::string floor, std::string target, bool ok) {
  table.Add(std::move(figure), std::move(value), std::move(floor), std::move(target), ok);
}

std::vector<std::string> DoorArgv(const Options& o) {
  return {o.door, "tallimar.cfg", "/FD"};
}

void WriteFile(const fs::path& p, const std::string& text, mode_t mode) {
  std::ofstream(p, std::ios::binary) << text;
  chmod(p.c_str(), mode);
}

// The door directory of many nodes: the configuration's first line names
// NODE%PCBNODE%\DOOR.SYS, and each node has its own copy of DOOR.SYS.
std::string MakeNodesDir(const Options& o, int nodes) {
  std::string dir = bench::MakeNodeDir(o.examples, "tallimar-busy");
  std::ifstream in(fs::path(dir) / "tallimar.cfg", std::ios::binary);
  std::string cfg((std::istreambuf_iterator<char>(in)), {});
  cfg = "NODE%PCBNODE%\\DOOR.SYS" + cfg.substr(cfg.find("\r\n"));
  WriteFile(fs::path(dir) / "tallimar.cfg", cfg, 0644);
  for (int n = 1; n <= nodes; ++n) {
    fs::create_directory(fs::path(dir) / ("node" + std::to_string(n)));
    fs::copy_file(fs::path(dir) / "DOOR.SYS",
                  fs::path(dir) / ("node" + std::to_string(n)) / "DOOR.SYS");
  }
  return dir;
}

// The answers of one whole VISA order up to the process question: what the
// door shows, then the keys for it (none at the last).
struct Step {
  const char* wait;
  const char* keys;
};
const std::vector<Step> kToProcess = {
    {"Credit Card ready?", "Y"},
    {"Which Credit Card", "V"},
    {"13 or 16 digits?", "16"},
    {"\x1b[19;71f", "1\r"},
    {"enter your card number", "4111111111111111"},
    {"re-enter your card number", "4111111111111111"},
    {"expiration date", "1228"},
    {"name as it appears", "JOHN Q PUBLIC\r"},
    {"Phone number", "5551234567"},
    {"Street Address", "1 MAIN STREET\r"},
    {"City", "SPRINGFIELD\r"},
    {"State", "IL\r"},
    {"Zip Code", "62701\r"},
    {"Country", "USA\r"},
    {"information above correct?", "Y"},
    {"as a charge from", "Y"},
    {"process this charge?", nullptr},
};

// One door walked to the process question; `typed` runs at the name
// question (a benchmark of keys there), before the name.
void WalkToProcess(PtySession& s, const std::function<void()>& typed = {}) {
  size_t mark = 0;
  for (const Step& step : kToProcess) {
    if (!s.WaitFor(step.wait, mark, 20000))
      throw std::runtime_error(std::string("door never showed: ") + step.wait);
    mark = s.received().size();
    if (typed && std::string(step.wait) == "name as it appears") typed();
    if (step.keys) s.Send(step.keys);
  }
}

// Many doors walked to the process question at the same time, each caller
// answering as soon as its door asks.
void WalkAllToProcess(std::vector<std::unique_ptr<PtySession>>& doors,
                      std::vector<int64_t>* started_cpu) {
  std::vector<size_t> step(doors.size(), 0), mark(doors.size(), 0);
  size_t ready = 0;
  const int64_t start = NowUs();
  while (ready < doors.size()) {
    if (NowUs() - start > 120000000) throw std::runtime_error("the doors never all reached P");
    std::vector<pollfd> fds;
    for (auto& d : doors) fds.push_back({d->master(), POLLIN, 0});
    if (poll(fds.data(), fds.size(), 1000) <= 0) continue;
    for (size_t i = 0; i < doors.size(); ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP)) || step[i] == kToProcess.size()) continue;
      PtySession& d = *doors[i];
      d.Pump(0);
      while (step[i] < kToProcess.size() &&
             d.received().find(kToProcess[step[i]].wait, mark[i]) != std::string::npos) {
        mark[i] = d.received().size();
        if (step[i] == 0) (*started_cpu)[i] = bench::CpuNs(d.pid());
        if (kToProcess[step[i]].keys) d.Send(kToProcess[step[i]].keys);
        if (++step[i] == kToProcess.size()) ++ready;
      }
    }
  }
}

struct Crowd {
  int refused = 0, recorded = 0, other = 0;
  double slowest_ms = 0;
  double cpu_ms_per_order = 0;
  double dialogue_ms = 0;  // of it, from the welcome screen on (start-up left out)
  double record_ms = 0;    // of it, from P to the outcome (the ledger's lock, the record)
};

// N doors started together and walked through the order at the same time
// to the process question, then given P together; each outcome timed from
// the moment the last key went, CPU per order counted from exec to it.
Crowd PressTogether(const Options& o, int n) {
  std::string dir = MakeNodesDir(o, n);
  std::vector<std::unique_ptr<PtySession>> doors;
  for (int i = 1; i <= n; ++i) {
    std::vector<std::string> env = bench::kDoorEnv;
    env.push_back("PCBNODE=" + std::to_string(i));
    doors.push_back(std::make_unique<PtySession>(DoorArgv(o), dir, env));
  }
  std::vector<int64_t> started(size_t(n), 0);
  WalkAllToProcess(doors, &started);
  std::vector<size_t> marks;
  for (auto& d : doors) marks.push_back(d->received().size());
  std::vector<int64_t> at_p;
  for (auto& d : doors) at_p.push_back(bench::CpuNs(d->pid()));
  for (auto& d : doors) d->Send("P");
  const int64_t pressed = NowUs();
  std::vector<int> outcome(size_t(n), 0);  // 1 recorded, 2 refused, 3 other
  std::vector<int64_t> cpu(size_t(n), 0);
  int open = n;
  Crowd c;
  while (open > 0 && NowUs() - pressed < 30000000) {
    std::vector<pollfd> fds;
    for (auto& d : doors) fds.push_back({d->master(), POLLIN, 0});
    if (poll(fds.data(), fds.size(), 1000) <= 0) continue;
    for (size_t i = 0; i < doors.size(); ++i) {
      if (outcome[i] != 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      PtySession& d = *doors[i];
      d.Pump(0);
      const std::string tail = d.received().substr(marks[i]);
      int got = tail.find("has been recorded") != std::string::npos ? 1
                : tail.find("NOT recorded") != std::string::npos    ? 2
                : (fds[i].revents & POLLHUP)                        ? 3
                                                                    : 0;
      if (got == 0) continue;
      outcome[i] = got;
      cpu[i] = bench::CpuNs(d.pid());
      c.slowest_ms = std::max(c.slowest_ms, double(NowUs() - pressed) / 1000.0);
      --open;
      d.Send(" ");  // the caller has read it
    }
  }
  int64_t cpu_sum = 0, dialogue_sum = 0, record_sum = 0;
  for (int i = 0; i < n; ++i) {
    dialogue_sum += cpu[size_t(i)] - started[size_t(i)];
    record_sum += cpu[size_t(i)] - at_p[size_t(i)];
    c.recorded += outcome[size_t(i)] == 1;
    c.refused += outcome[size_t(i)] == 2;
    c.other += outcome[size_t(i)] != 1 && outcome[size_t(i)] != 2;
    cpu_sum += cpu[size_t(i)];
  }
  c.cpu_ms_per_order = double(cpu_sum) / 1e6 / n;
  c.dialogue_ms = double(dialogue_sum) / 1e6 / n;
  c.record_ms = double(record_sum) / 1e6 / n;
  for (auto& d : doors) d->Wait(nullptr);
  fs::remove_all(dir);
  return c;
}

// The floor of CPU under a crowd: n minimal echo programs started together,
// each sent `keys` keys one after another as its echo comes back; the CPU
// per program.
double EchoCrowdCpuMs(int n, int keys) {
  std::vector<std::unique_ptr<PtySession>> progs;
  for (int i = 0; i < n; ++i) {
    progs.push_back(
        std::make_unique<PtySession>(std::vector<std::string>{"/proc/self/exe", "--echo-floor"},
                                     "/tmp", std::vector<std::string>{}));
  }
  std::vector<int> sent(size_t(n), 0);
  std::vector<size_t> seen(size_t(n), 0);
  int done = 0;
  const int64_t start = NowUs();
  while (done < n && NowUs() - start < 60000000) {
    std::vector<pollfd> fds;
    for (auto& p : progs) fds.push_back({p->master(), POLLIN, 0});
    if (poll(fds.data(), fds.size(), 1000) <= 0) continue;
    for (size_t i = 0; i < progs.size(); ++i) {
      if (!(fds[i].revents & POLLIN) || sent[i] > keys) continue;
      progs[i]->Pump(0);
      // "R" once raw, then one byte back per key.
      if (progs[i]->received().size() < size_t(sent[i]) + 1) continue;
      if (sent[i] == keys) {
        seen[i] = size_t(bench::CpuNs(progs[i]->pid()));
        ++sent[i];
        ++done;
        continue;
      }
      progs[i]->Send("a");
      ++sent[i];
    }
  }
  int64_t sum = 0;
  for (size_t v : seen) sum += int64_t(v);
  return double(sum) / 1e6 / n;
}

// The floor: n processes that each append one ledger-sized line to one file
// under a blocking open-file-description lock, as soon as they are let go
// together; the time until the last is done.
struct Floor {
  double slowest_ms = 0;
  double cpu_ms = 0;  // per process
};

Floor AppendFloor(int n) {
  std::string dir = bench::MakeNodeDir(TALLIMAR_EXAMPLES, "tallimar-busy-floor");
  const std::string path = dir + "/ledger";
  int go[2];
  if (pipe(go) != 0) throw std::runtime_error("pipe");
  std::vector<pid_t> kids;
  for (int i = 0; i < n; ++i) {
    pid_t pid = fork();
    if (pid == 0) {
      close(go[1]);
      char b;
      if (read(go[0], &b, 1) < 0) _exit(1);
      int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
      struct flock fl {};
      fl.l_type = F_WRLCK;
      fl.l_whence = SEEK_SET;
      if (fcntl(fd, F_OFD_SETLKW, &fl) != 0) _exit(1);
      const std::string line(150, 'x');
      if (write(fd, line.data(), line.size()) < 0) _exit(1);
      fdatasync(fd);
      close(fd);
      // Then the notification replaced whole, as the door does: a new file
      // flushed, renamed over the old one, the directory flushed.
      const std::string tmp = dir + "/.lastcall." + std::to_string(getpid());
      int nf = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      const std::string note(700, 'n');
      if (nf < 0 || write(nf, note.data(), note.size()) < 0) _exit(1);
      fsync(nf);
      close(nf);
      if (rename(tmp.c_str(), (dir + "/lastcall").c_str()) != 0) _exit(1);
      int df = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      fsync(df);
      close(df);
      _exit(0);
    }
    kids.push_back(pid);
  }
  close(go[0]);
  usleep(200000);  // all of them at the read
  const int64_t start = NowUs();
  close(go[1]);
  Floor f;
  int64_t cpu_us = 0;
  for (pid_t k : kids) {
    rusage ru{};
    wait4(k, nullptr, 0, &ru);
    cpu_us += int64_t(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1000000 + ru.ru_utime.tv_usec +
              ru.ru_stime.tv_usec;
  }
  f.slowest_ms = double(NowUs() - start) / 1000.0;
  f.cpu_ms = double(cpu_us) / 1000.0 / n;
  fs::remove_all(dir);
  return f;
}

bool HaveStrace() {
  return system("command -v strace >/dev/null 2>&1") == 0;
}

struct Calls {
  long all = 0, polls = 0, zero_polls = 0;
  std::map<std::string, long> by_name;
};
std::vector<std::string> notes;  // printed under the table

// The system calls strace wrote to `file`, one a line (resumed halves of a
// call interrupted by another are not counted twice).
Calls CountCalls(const std::string& file) {
  Calls c;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    size_t at = line.find_first_not_of("0123456789 ");
    if (at == std::string::npos) continue;
    std::string call = line.substr(at);
    if (call.rfind("<...", 0) == 0 || call.rfind("---", 0) == 0 || call.rfind("+++", 0) == 0) {
      continue;
    }
    ++c.all;
    ++c.by_name[call.substr(0, call.find('('))];
    if (call.rfind("poll(", 0) == 0 || call.rfind("ppoll(", 0) == 0) {
      ++c.polls;
      const size_t close = call.rfind(')', call.find(" = "));
      if (call.rfind("poll(", 0) == 0 && close != std::string::npos && close >= 3 &&
          call.compare(close - 3, 3, ", 0") == 0) {
        ++c.zero_polls;
      }
    }
  }
  return c;
}

// strace attached to `pid` while `keys` keys are typed, each waited for its
// echo; the calls per key.
double CallsPerKey(PtySession& s, int keys, bool door) {
  const std::string file = "/tmp/tallimar-busy-strace-" + std::to_string(getpid()) + ".txt";
  pid_t st = fork();
  if (st == 0) {
    int devnull = open("/dev/null", O_RDWR);
    dup2(devnull, 0);
    dup2(devnull, 1);
    dup2(devnull, 2);
    execlp("strace", "strace", "-qq", "-o", file.c_str(), "-p", std::to_string(s.pid()).c_str(),
           static_cast<char*>(nullptr));
    _exit(127);
  }
  // Attached once the door's first wait shows in the file.
  for (int i = 0; i < 200 && (!fs::exists(file) || fs::file_size(file) == 0); ++i) usleep(10000);
  usleep(100000);
  std::ifstream before(file);
  long skip = std::count(std::istreambuf_iterator<char>(before), {}, '\n');
  for (int i = 0; i < keys; ++i) {
    // A backspace after each letter keeps the field from filling.
    const std::string key = i % 2 == 0 ? "a" : "\b";
    size_t mark = s.received().size();
    s.Send(key);
    const std::string echo = door ? (i % 2 == 0 ? "a" : "\b \b") : key;
    if (!s.WaitFor(echo, mark, 5000)) throw std::runtime_error("no echo under strace");
  }
  usleep(50000);
  kill(st, SIGINT);
  waitpid(st, nullptr, 0);
  // Only the lines written while the keys were typed.
  std::ifstream in(file);
  std::ofstream out(file + ".keys");
  long line_no = 0;
  for (std::string line; std::getline(in, line); ++line_no) {
    if (line_no >= skip) out << line << "\n";
  }
  out.close();
  Calls c = CountCalls(file + ".keys");
  fs::remove(file);
  fs::remove(file + ".keys");
  std::string note =
      std::string(door ? "door" : "echo floor") + ", " + std::to_string(keys) + " keys:";
  for (const auto& [name, n] : c.by_name) note += " " + name + " " + std::to_string(n);
  notes.push_back(note);
  return double(c.all) / keys;
}

void StraceRows(const Options& o) {
  if (!HaveStrace()) {
    Add("system calls per key / per order", "no strace", "-", "install strace", false);
    return;
  }
  std::string dir = bench::MakeNodeDir(o.examples, "tallimar-busy-strace");
  double door_per_key = 0, floor_per_key = 0;
  {
    PtySession s(DoorArgv(o), dir, bench::kDoorEnv);
    WalkToProcess(s, [&] { door_per_key = CallsPerKey(s, o.keys, true); });
  }
  {
    PtySession f({"/proc/self/exe", "--echo-floor"}, dir, {});
    if (!f.WaitFor("R", 0, 5000)) throw std::runtime_error("echo floor did not start");
    floor_per_key = CallsPerKey(f, o.keys, false);
  }
  // The window strace watched may hold a call or two that is no key's (the
  // status line's half-minute): the keys' own share is what counts.
  Add("system calls per echoed key (strace)", Fmt("%.3f", door_per_key), Fmt("%.3f", floor_per_key),
      "<= 3", door_per_key <= 3.0 + 2.0 / o.keys);
  fs::remove_all(dir);

  // One whole order under strace from its first call.
  dir = bench::MakeNodeDir(o.examples, "tallimar-busy-strace");
  const std::string file = dir + "/.strace";
  {
    std::vector<std::string> argv = {"/usr/bin/strace", "-qq", "-o", file};
    for (const std::string& a : DoorArgv(o)) argv.push_back(a);
    PtySession s(argv, dir, bench::kDoorEnv);
    WalkToProcess(s);
    size_t mark = s.received().size();
    s.Send("P");
    if (!s.WaitFor("has been recorded", mark, 20000)) throw std::runtime_error("not recorded");
    s.Send(" ");
    s.Wait(nullptr);
  }
  Calls c = CountCalls(file);
  Add("system calls per order (strace)", std::to_string(c.all), "-", "-", true);
  Add("polls per order, zero-timeout ones",
      std::to_string(c.polls) + ", " + std::to_string(c.zero_polls), "-",
      "no poll before every key", c.zero_polls < 40);
  fs::remove_all(dir);
}

// Peak resident memory of a whole order sealed to `recipients` keys (0: in
// the clear); false in `sealed` when no sealed record was made.
long OrderPeak(const Options& o, int recipients, bool* sealed) {
  std::string dir = bench::MakeNodeDir(o.examples, "tallimar-busy-memory");
  std::string text;
  for (int i = 0; i < recipients; ++i) {
    text += tallimar::seal::RecipientText(tallimar::seal::NewIdentity().pub) + "\n";
  }
  if (recipients > 0) WriteFile(fs::path(dir) / "tallimar.recipients", text, 0600);
  long peak = 0;
  {
    PtySession s(DoorArgv(o), dir, bench::kDoorEnv);
    WalkToProcess(s);
    size_t mark = s.received().size();
    s.Send("P");
    if (!s.WaitFor("has been recorded", mark, 20000))
      throw std::runtime_error("order not recorded");
    // Read while the outcome is held: the write-back is done by then.
    peak = bench::PeakKib(s.pid());
    s.Send(" ");
    s.Wait(nullptr);
  }
  *sealed = fs::exists(fs::path(dir) / "sealed") && !fs::is_empty(fs::path(dir) / "sealed");
  fs::remove_all(dir);
  return peak;
}

void MemoryRow(const Options& o) {
  bool sealed = false, none = false;
  const long clear = OrderPeak(o, 0, &none);
  const long peak = OrderPeak(o, 10, &sealed);
  Add("peak resident memory, sealed to 10 recipients", Fmt("%.0f KiB", double(peak)),
      Fmt("%.0f KiB", double(clear)), "<= 4096 KiB", sealed && peak <= 4096);
}

void Run(const Options& o) {
  if (o.memory_only) {
    MemoryRow(o);
    return;
  }
  // The floors of CPU per order: one door alone, and a bare echo program
  // given about as many keys as an order takes, each the median of five runs.
  constexpr int kEchoKeys = 150;
  std::vector<double> alone, walk_alone, echo_alone;
  for (int i = 0; i < 5; ++i) {
    const Crowd one = PressTogether(o, 1);
    alone.push_back(one.cpu_ms_per_order);
    walk_alone.push_back(one.dialogue_ms - one.record_ms);
    echo_alone.push_back(EchoCrowdCpuMs(1, kEchoKeys));
  }
  std::sort(alone.begin(), alone.end());
  std::sort(walk_alone.begin(), walk_alone.end());
  const double one_walk = walk_alone[walk_alone.size() / 2];
  std::sort(echo_alone.begin(), echo_alone.end());
  const double one_cpu = alone[alone.size() / 2];
  const double echo_one = echo_alone[echo_alone.size() / 2];
  for (int n : o.doors) {
    Crowd c = PressTogether(o, n);
    const Floor floor = AppendFloor(n);
    const std::string name =
        std::to_string(n) + (n == 1 ? " door" : " doors") + " given P together";
    Add(name + ": refused / not told", std::to_string(c.refused) + " / " + std::to_string(c.other),
        "-", "0 / 0", c.refused == 0 && c.other == 0);
    Add(name + ": slowest outcome", Fmt("%.1f ms", c.slowest_ms), Fmt("%.1f ms", floor.slowest_ms),
        n <= 50 ? "< 1000 ms" : "-", n > 50 || c.slowest_ms < 1000);
    notes.push_back(name + ": CPU per order from the welcome screen on " +
                    Fmt("%.2f ms", c.dialogue_ms) + ", of it from P to the outcome " +
                    Fmt("%.2f ms", c.record_ms) + " (the floor's append and replace " +
                    Fmt("%.2f ms", floor.cpu_ms) + ")");
    // Whole, and the dialogue alone (welcome screen to P): from P on the
    // order's durable writes cost the kernel more in a crowd, in the floor's
    // appenders as in the door (see the notes under the table).
    // Flat from one caller to a hundred: the whole order's CPU against one
    // door alone.
    Add(name + ": CPU per order", Fmt("%.1f ms", c.cpu_ms_per_order), Fmt("%.1f ms", one_cpu),
        n <= 100 ? "<= 1.3x floor" : "-", n > 100 || c.cpu_ms_per_order <= 1.3 * one_cpu);
    const double walk = c.dialogue_ms - c.record_ms;
    Add(name + ": CPU per order, welcome to P", Fmt("%.2f ms", walk), Fmt("%.2f ms", one_walk), "-",
        true);
    // The machine's own share: a bare echo program's CPU in the same crowd.
    const double echo_n = EchoCrowdCpuMs(n, kEchoKeys);
    notes.push_back(
        name + ": CPU growth from one door " + Fmt("%.2fx", c.cpu_ms_per_order / one_cpu) +
        ", a bare echo program's in a crowd as large " + Fmt("%.2fx", echo_n / echo_one));
  }
  StraceRows(o);
  MemoryRow(o);
}

void Print() {
  table.Print();
  for (const std::string& n : notes) std::printf("%s\n", n.c_str());
  std::printf("\nmachine: %ld cores\n", sysconf(_SC_NPROCESSORS_ONLN));
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (a == "--echo-floor") return EchoFloor();
    if (a == "--memory") {
      o.memory_only = true;
    } else if (a == "--door") {
      o.door = next();
    } else if (a == "--examples") {
      o.examples = next();
    } else if (a == "--keys") {
      o.keys = std::atoi(next().c_str());
    } else if (a == "--doors") {
      o.doors.clear();
      std::stringstream list(next());
      for (std::string n; std::getline(list, n, ',');) o.doors.push_back(std::atoi(n.c_str()));
    }
  }
  try {
    Run(o);
  } catch (const std::exception& e) {
    Print();
    std::fprintf(stderr, "tallimar_busy_bench: %s\n", e.what());
    return 2;
  }
  Print();
  bool all = table.AllOk();
  return all ? 0 : 1;
}
