// GetInput fed any caller bytes: the first bytes choose the field (length,
// time-out, automatic return, echo, place), the rest arrives from the caller,
// "<pause>" marking a silence between arrivals, and the call ends in a
// hang-up. Each answer is at most the field's length and holds no control
// byte, ESC or byte above 127; the hang-up ends the door.
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/input.h"
#include "framework/watches.h"
#include "fuzz_door.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tallimar;
  using namespace gatewright;
  using namespace tallimar::fuzz;
  if (size < 4) return 0;
  auto t = NewDoor();
  t->MakeRemote();
  Door& d = t->door;
  d.rec.TimeLeftAtEntry = 999;
  d.KeyboardTimeoutSecs = 300;
  d.rec.DropFileKind = DropKind::kDoorSys;
  d.rec.DropFilePath = "DOOR.SYS";
  t->files.Put("DOOR.SYS", Example("DOOR.SYS"));
  d.StartMono = d.LastKeyMono = t->clock.MonotonicMs();
  ArmCarrierWatch(d);

  const int maxLen = data[0] % 82;
  static const int kTimeouts[] = {0, 5, 380, -30};
  const int timeout = kTimeouts[data[1] % 4];
  const int autoReturn = data[2] & 1, echo = (data[2] >> 1) & 1;
  d.rec.LocalDisplay = (data[2] & 4) ? -1 : 0;
  const int row = data[3] % 24, col = data[3] % 81;

  std::string_view in(reinterpret_cast<const char*>(data + 4), size - 4);
  constexpr std::string_view kPause = "<pause>";
  size_t arrivals = 0;
  while (!in.empty()) {
    size_t p = in.find(kPause);
    t->comm.Type(std::string(in.substr(0, p)));
    ++arrivals;
    if (p == std::string_view::npos) break;
    t->comm.Idle(2000);
    in.remove_prefix(p + kPause.size());
  }
  t->comm.HangUp();

  Outcome out = RunLikeMain(*t, [&] {
    // Each answer takes a byte or a time-out at least, so the bytes run out.
    for (size_t calls = 0; calls < size + 4 * arrivals + 400; ++calls) {
      GetInput(d, maxLen, timeout, 15, 0, autoReturn, "Answer: ", 14, 0, row, col, echo);
      if (d.InputText == "-1") continue;
      if (maxLen > 0 && d.InputText.size() > size_t(maxLen)) Finding("answer longer than its field");
      for (char c : d.InputText) {
        if (uint8_t(c) < 32 || uint8_t(c) >= 127) Finding("control or high byte in an answer");
      }
    }
    Finding("the hang-up did not end the door");
  });
  if (out.code != 0) Finding("a hang-up ended with exit code " + std::to_string(out.code));
  if (t->shell.runs != 0) Finding("a caller's bytes started the shell");
  if (d.rec.TimeAdjustMinutes != 0) Finding("a caller's bytes changed the time");
  return 0;
}
