// A caller who pastes a flood at a question: 10 MB (by default) of text with
// a line end now and then, none of it an answer that ends the door, sent at
// the ready question, the card question and the name question while the
// door's output is read. For each: the bytes the door sends back, the CPU it
// spends until it is quiet again, and the wall time to the last byte either
// way, beside the targets
// (at most 1 MB back, under 1 s of CPU).
// Usage: tallimar_flood_bench [--door PATH] [--examples DIR] [--mib N]
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "pty_session.h"

namespace fs = std::filesystem;
using bench::kDoorEnv;
using bench::NowUs;
using bench::PtySession;

namespace {

struct Options {
  std::string door = TALLIMAR_DEFAULT_BIN;
  std::string examples = TALLIMAR_EXAMPLES;
  double mib = 10;
};

std::string MakeNodeDir(const Options& o) { return bench::MakeNodeDir(o.examples, "tallimar-flood"); }

// Text with no answer that ends the door at any question it reaches (no
// A, J, M, N, Q, V or Y in either case), a line end every 61 bytes.
std::string PasteBlock() {
  const std::string words = "bcdefghiklo prstuwxz ";
  std::string block;
  while (block.size() < 64 * 1024) {
    for (int i = 0; i < 60; ++i) block += words[(block.size() * 7 + i) % words.size()];
    block += '\r';
  }
  return block;
}

void Step(PtySession& s, size_t& mark, const std::string& wait, const std::string& keys) {
  if (!s.WaitFor(wait, mark, 10000)) throw std::runtime_error("door never showed: " + wait);
  mark = s.received().size();
  if (!keys.empty()) s.Send(keys);
}

struct Question {
  const char* name;
  std::function<void(PtySession&)> reach;
};

const Question kQuestions[] = {
    {"ready question", [](PtySession& s) {
       size_t mark = 0;
       Step(s, mark, "Credit Card ready?", "");
     }},
    {"card question", [](PtySession& s) {
       size_t mark = 0;
       Step(s, mark, "Credit Card ready?", "Y");
       Step(s, mark, "Which Credit Card", "");
     }},
    {"name question", [](PtySession& s) {
       size_t mark = 0;
       Step(s, mark, "Credit Card ready?", "Y");
       Step(s, mark, "Which Credit Card", "V");
       Step(s, mark, "13 or 16 digits?", "16");
       Step(s, mark, "\x1b[19;71f", "1\r");
       Step(s, mark, "enter your card number", "4111111111111111");
       Step(s, mark, "re-enter your card number", "4111111111111111");
       Step(s, mark, "expiration date", "1228");
       Step(s, mark, "name as it appears", "");
     }},
};

struct Figures {
  double back_mib = 0, cpu_s = 0, wall_s = 0;
};

// Sends `total` bytes of paste while reading everything the door sends, then
// reads on until the door has been quiet for half a second.
Figures Flood(PtySession& s, size_t total) {
  const int fd = s.master();
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  const std::string block = PasteBlock();
  const int64_t cpu0 = bench::CpuNs(s.pid());
  const int64_t wall0 = NowUs();
  size_t sent = 0, back = 0;
  int64_t last_us = wall0;  // the last byte either way: the quiet wait after it is not the door's
  char buf[65536];
  for (;;) {
    pollfd p{fd, short(POLLIN | (sent < total ? POLLOUT : 0)), 0};
    if (poll(&p, 1, sent < total ? 5000 : 500) <= 0) break;
    if (p.revents & POLLIN) {
      const ssize_t n = read(fd, buf, sizeof buf);
      if (n > 0) back += size_t(n), last_us = NowUs();
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) break;
    }
    if ((p.revents & POLLOUT) && sent < total) {
      const size_t at = sent % block.size();
      const size_t len = std::min(block.size() - at, total - sent);
      const ssize_t n = write(fd, block.data() + at, len);
      if (n > 0) sent += size_t(n), last_us = NowUs();
    }
    if (p.revents & (POLLHUP | POLLERR)) break;
  }
  Figures f;
  f.cpu_s = double(bench::CpuNs(s.pid()) - cpu0) / 1e9;
  f.wall_s = double(last_us - wall0) / 1e6;
  f.back_mib = double(back) / (1024.0 * 1024.0);
  if (sent < total) throw std::runtime_error("the door stopped taking the paste");
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (a == "--door") o.door = next();
    else if (a == "--examples") o.examples = next();
    else if (a == "--mib") o.mib = std::atof(next().c_str());
  }
  const size_t total = size_t(o.mib * 1024 * 1024);
  std::printf("\n%-32s %-12s %-12s %-10s %s\n", "paste", "bytes back", "CPU", "wall",
              "ok (<= 1 MB back, < 1 s CPU)");
  std::printf("%s\n", std::string(92, '-').c_str());
  bool all = true;
  try {
    for (const Question& q : kQuestions) {
      const std::string dir = MakeNodeDir(o);
      Figures f;
      {
        PtySession s({o.door, "tallimar.cfg", "/FD"}, dir, kDoorEnv);
        q.reach(s);
        f = Flood(s, total);
        kill(s.pid(), SIGTERM);
        s.Wait(nullptr);
      }
      fs::remove_all(dir);
      const bool ok = f.back_mib <= 1.0 && f.cpu_s < 1.0;
      all = all && ok;
      char label[64];
      std::snprintf(label, sizeof label, "%g MB at the %s", o.mib, q.name);
      std::printf("%-32s %-12s %-12s %-10s %s\n", label,
                  (std::to_string(f.back_mib).substr(0, 6) + " MB").c_str(),
                  (std::to_string(f.cpu_s).substr(0, 5) + " s").c_str(),
                  (std::to_string(f.wall_s).substr(0, 5) + " s").c_str(), ok ? "yes" : "NO");
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tallimar_flood_bench: %s\n", e.what());
    return 2;
  }
  return all ? 0 : 1;
}
