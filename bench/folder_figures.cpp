/*
 * Measures whether the number of files in the door's folder slows its start or its recording of an
 * order. It prepares three folders that differ only in what they were filled with, then runs the
 * door in each by turns, timing the first byte of output and the wait from P to the recorded
 * message. Medians per folder are returned, and any expected screen that does not appear ends the
 * measurement with an exception.
 */
#include "folder_figures.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "pty_session.h"
#include "seal/age_keys.h"

namespace fs = std::filesystem;

namespace bench {

namespace {

constexpr int kManyFiles = 100000;

// Takes its own copy to sort. An even count gives the upper middle value, so 1, 2, 3, 4 yields 3;
// no samples give 0, as when no orders are asked for.
double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The door's folder with sealing on, and what the case puts into it.
std::string Folder(const std::string& examples, int kind) {
  const std::string dir = MakeNodeDir(examples, "tallimar-bench-folder");
  const tallimar::seal::Identity id = tallimar::seal::NewIdentity();
  WriteFile(fs::path(dir) / "tallimar.recipients", tallimar::seal::RecipientText(id.pub) + "\n");
  fs::permissions(fs::path(dir) / "tallimar.recipients", fs::perms::owner_read | fs::perms::owner_write);
  fs::create_directory(fs::path(dir) / "sealed");
  fs::permissions(fs::path(dir) / "sealed", fs::perms::owner_all);
  // Kind 0 skips the loop and leaves the sealed directory empty; kind 1 fills that directory, and
  // any other kind fills the folder above it.
  for (int i = 0; kind != 0 && i < kManyFiles; ++i) {
    char name[64];
    if (kind == 1) {
      std::snprintf(name, sizeof name, "sealed/20261222-%06d-node1-b%05d.age", i % 240000, i % 100000);
    } else {
      std::snprintf(name, sizeof name, "other-%06d.txt", i);
    }
    // One byte per file, so the cases differ by the number of entries and hardly by their size.
    WriteFile(fs::path(dir) / name, "x");
  }
  return dir;
}

// The order walked to the process question, as the whole-order figures walk it.
void WalkToProcess(PtySession& s) {
  size_t mark = 0;
  auto step = [&](const char* wait, const char* send) {
    if (!s.WaitFor(wait, mark, 10000)) throw std::runtime_error(std::string("no ") + wait);
    // Moving the mark past everything received keeps the next wait from matching text of an
    // earlier screen.
    mark = s.received().size();
    s.Send(send);
  };
  step("Credit Card ready?", "Y");
  step("Which Credit Card", "V");
  step("13 or 16 digits?", "1");
  // The typed 1 must come back, followed by a colour reset, before the 6 goes out.
  step("1\x1b[0m", "6");
  step("\x1b[19;71f", "1");
  step("1\x1b[0m", "\r");
  step("enter your card number", "4111111111111111");
  step("re-enter your card number", "4111111111111111");
  step("expiration date", "1228");
  step("name as it appears", "JOHN Q PUBLIC\r");
  step("Phone number", "5551234567");
  step("Street Address", "1 MAIN STREET\r");
  step("City", "SPRINGFIELD\r");
  step("State", "IL\r");
  step("Zip Code", "62701\r");
  step("Country", "USA\r");
  step("information above correct?", "Y");
  step("as a charge from", "Y");
  if (!s.WaitFor("process this charge?", mark, 10000)) throw std::runtime_error("no process");
}

}  // namespace

std::vector<FolderFigures> MeasureFolders(const std::string& door, const std::string& examples,
                                          int runs, int orders) {
  const std::vector<std::string> argv = {door, "tallimar.cfg", "/FD"};
  // Indexed by kind, so the order must match the cases in Folder.
  const char* names[] = {"an empty folder", "100,000 sealed records", "100,000 other files"};
  constexpr int kKinds = 3;
  std::vector<std::string> dirs;
  for (int kind = 0; kind < kKinds; ++kind) dirs.push_back(Folder(examples, kind));
  std::vector<double> first[kKinds], recorded[kKinds];
  // The folders take turns, start by start, so a change in the machine's
  // load meanwhile weighs on each of them alike, the floor too.
  for (int i = 0; i < std::max(runs, orders); ++i) {
    for (int kind = 0; kind < kKinds; ++kind) {
      PtySession s(argv, dirs[kind], kDoorEnv);
      if (!s.WaitFor("Credit Card ready?", 0, 10000)) throw std::runtime_error("no welcome");
      if (i < runs) first[kind].push_back(double(s.first_byte_us() - s.started_us()) / 1000.0);
      if (i >= orders) continue;
      // Its search begins at offset 0, so the ready question already received satisfies the first
      // step at once.
      WalkToProcess(s);
      // Taken before P is sent, so only output after the key can count as the outcome.
      const size_t from = s.received().size();
      const int64_t pressed = NowUs();
      s.Send("P");
      if (!s.WaitFor("has been recorded", from, 10000)) throw std::runtime_error("not recorded");
      recorded[kind].push_back(double(NowUs() - pressed) / 1000.0);
      s.Send(" ");
      s.Wait(nullptr);
    }
  }
  std::vector<FolderFigures> figures;
  for (int kind = 0; kind < kKinds; ++kind) {
    figures.push_back({names[kind], Median(first[kind]), Median(recorded[kind])});
    fs::remove_all(dirs[kind]);
  }
  return figures;
}

}  // namespace bench
