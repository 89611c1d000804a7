// What every fuzz target shares: a door wired to fakes, the example files,
// the main program's trap (DosError to the fatal-error path, DoorEnd as the
// end), a caller who places a whole order, and the checks that hold for any
// input. A finding is anything but an orderly end: a crash, a sanitizer
// report, another exception, a fake clock that runs away (a hang in the
// door's own time) or a broken invariant (abort).
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "display/DISPLAY.h"
#include "door_end.h"
#include "fakes/test_door.h"
#include "text/dos_error.h"

#ifndef TALLIMAR_EXAMPLES
#error "TALLIMAR_EXAMPLES must name the examples directory"
#endif

namespace tallimar::fuzz {
using namespace gatewright;

/// Fails the run loudly: libFuzzer saves the input as a crash.
[[noreturn]] inline void Finding(const std::string& what) {
  std::fprintf(stderr, "FUZZ FINDING: %s\n", what.c_str());
  std::abort();
}

/// An example file's bytes ("" when it is missing); `name` is relative to examples/.
inline std::string Example(const std::string& name) {
  std::ifstream in(std::string(TALLIMAR_EXAMPLES) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// Where one fuzz input holds several files, they are cut at this line, so a
/// seed is the files themselves joined by it.
inline constexpr std::string_view kFileBreak = "\n--8<-- next file --8<--\n";

/// The input cut into exactly `n` parts (the missing ones empty, the last
/// takes the rest).
inline std::vector<std::string> Parts(const uint8_t* data, size_t size, size_t n) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> parts;
  while (parts.size() + 1 < n) {
    size_t p = in.find(kFileBreak);
    if (p == std::string_view::npos) break;
    parts.emplace_back(in.substr(0, p));
    in.remove_prefix(p + kFileBreak.size());
  }
  parts.emplace_back(in);
  parts.resize(n);
  return parts;
}

/// The end of one run: the exit code, as main would return it.
struct Outcome {
  int code = -1;
};

/// Runs `f` as main runs the door: a DosError goes to the fatal-error path,
/// which ends with DoorEnd{1}; DoorEnd is the orderly end. Any other
/// exception leaves this function and is a finding.
template <class F>
Outcome RunLikeMain(TestDoor& t, F&& f) {
  Outcome out;
  try {
    try {
      f();
    } catch (const DosError& e) {
      DoorError(t.door, e);
    }
    Finding("the door's main flow returned instead of ending");
  } catch (const DoorEnd& e) {
    out.code = e.code;
  } catch (const DosError& e) {
    Finding("DosError " + std::to_string(e.number) + " escaped the fatal-error path: " + e.detail);
  }
  return out;
}

/// A door in FOSSIL mode on the fakes, with the command line "tallimar.cfg /FD".
inline std::unique_ptr<TestDoor> NewDoor() {
  auto t = std::make_unique<TestDoor>();
  t->door.args = {"tallimar.cfg", "/FD"};
  // A script that has run out ends in a hang-up, so every wait ends; waiting
  // longer than this in the door's own time is a hang.
  t->waiter.limit_ms = 4LL * 3600 * 1000;
  return t;
}

/// The example door directory: configuration, screens, item list and DOOR.SYS.
inline void PutExampleFiles(TestDoor& t) {
  for (const char* name : {"tallimar.cfg", "tallimar.scr", "subscrib.lst", "DOOR.SYS"}) {
    t.files.Put(name, Example(name));
  }
}

/// Caller answers, each arriving after a silence longer than any of the
/// door's pauses, so none lands in a pause or a purge.
inline void Answer(TestDoor& t, const std::vector<std::string>& answers) {
  for (const std::string& a : answers) {
    t.comm.Idle(6000);
    t.comm.Type(a);
  }
}

/// A whole VISA order on the example files, then the caller hangs up.
inline void PlaceExampleOrder(TestDoor& t) {
  Answer(t, {"Y", "V", "16", "1\r", "4111111111111111", "4111111111111111", "1228",
             "john q public\r", "5551234567", "12 main st\r", "springfield\r", "il\r",
             "62704ab\r", "usa\r", "Y", "Y", "P"});
  t.comm.Idle(6000);
  t.comm.HangUp();
}

/// One ledger line holds twelve quoted fields and nothing else.
inline bool LedgerLineIntact(std::string_view line) {
  size_t fields = 0, p = 0;
  while (p < line.size()) {
    if (line[p] != '"') return false;
    size_t close = line.find('"', p + 1);
    if (close == std::string_view::npos) return false;
    for (size_t i = p + 1; i < close; ++i) {
      if (line[i] == '\r' || line[i] == '\n') return false;
    }
    ++fields;
    p = close + 1;
    if (p == line.size()) break;
    if (line[p] != ',') return false;
    ++p;
    if (p == line.size()) return false;
  }
  return fields == 12;
}

/// The checks that hold after any run of the dialogue: at most one ledger
/// line, intact, and it only with a notification; card-data files 0600; no
/// shell; nothing written but the door's own files and the drop file.
inline void CheckDoorFiles(TestDoor& t, const std::string& dropFile) {
  std::string ledger = t.files.Data("BBSTALLY.TLY");
  if (!ledger.empty()) {
    if (ledger.size() < 2 || ledger.compare(ledger.size() - 2, 2, "\r\n") != 0) {
      Finding("ledger does not end with CR LF");
    }
    std::string_view body(ledger.data(), ledger.size() - 2);
    if (body.find("\r\n") != std::string_view::npos) Finding("more than one ledger line");
    if (!LedgerLineIntact(body)) Finding("ledger line is not twelve quoted fields: " + ledger);
    if (!t.files.Has("lastcall.tly")) Finding("ledger line without a notification");
  }
  for (const char* name : {"BBSTALLY.TLY", "lastcall.tly"}) {
    if (t.files.Has(name) && t.files.files[*t.files.Resolve(name)].mode != 0600) {
      Finding(std::string(name) + " holds card data and is not 0600");
    }
  }
  if (t.shell.runs != 0) Finding("a shell ran without a sysop at the keyboard");
  static const std::set<std::string> kOwn = {"BBSTALLY.TLY", "lastcall.tly", "GATEWR.ERR"};
  const std::string drop = t.files.ResolveForWrite(dropFile);
  for (const std::string& entry : t.files.log) {
    for (const char* verb : {"append ", "replace ", "write "}) {
      if (entry.rfind(verb, 0) != 0) continue;
      std::string path = entry.substr(std::string_view(verb).size());
      if (!kOwn.count(path) && path != drop) {
        Finding("the door wrote " + path);
      }
    }
  }
}

/// With TALLIMAR_FUZZ_SHOW set, tells how a run ended (to check that the
/// seeds reach the end they are meant to reach).
inline void Show(TestDoor& t, const Outcome& out) {
  if (!std::getenv("TALLIMAR_FUZZ_SHOW")) return;
  std::fprintf(stderr, "exit %d, ledger %zu bytes, GATEWR.ERR %zu bytes, sent %zu bytes\n",
               out.code, t.files.Data("BBSTALLY.TLY").size(), t.files.Data("GATEWR.ERR").size(),
               t.comm.sent.size());
}

}  // namespace tallimar::fuzz
