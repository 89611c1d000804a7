// The whole order dialogue on the example files fed any caller bytes, with
// "<pause>" marking a silence between arrivals, ending in a hang-up. Whatever
// the caller sends, the ledger holds at most one intact line of twelve
// fields, no sysop key acts (shell, chat, time, security level, toggles) and
// the door writes nothing but its own files and the drop file.
#include <cstdint>
#include <string>
#include <string_view>

#include "display/DISPLAY.h"
#include "framework/startup.h"
#include "fuzz_door.h"
#include "order/screens.h"
#include "order/steps.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tallimar;
  using namespace gatewright;
  using namespace tallimar::fuzz;
  auto t = NewDoor();
  PutExampleFiles(*t);
  std::string_view in(reinterpret_cast<const char*>(data), size);
  constexpr std::string_view kPause = "<pause>";
  while (!in.empty()) {
    size_t p = in.find(kPause);
    t->comm.Type(std::string(in.substr(0, p)));
    if (p == std::string_view::npos) break;
    t->comm.Idle(6000);
    in.remove_prefix(p + kPause.size());
  }
  t->comm.Idle(6000);
  t->comm.HangUp();

  Door& d = t->door;
  OrderDoor od{d};
  CallerRecord started;
  bool begun = false;
  Outcome out = RunLikeMain(*t, [&] {
    // The steps of RunOrderDialogue, with the caller record kept after start-up.
    d.DoorName = "Orvane CC Module";
    d.DoorVersion = "4.0a";
    od.os.Correcting = "n";
    StartDoor(d);
    started = d.rec;
    begun = true;
    ReadDoorSettings(od);
    DetectAnsi(d);
    ClearScreen(d);
    ReadScreens(od);
    RunSteps(od, Step::kCard);
  });
  CheckDoorFiles(*t, "DOOR.SYS");
  if (out.code != 0) Finding("the caller's bytes ended the door with exit code " + std::to_string(out.code));
  const CallerRecord& r = d.rec;
  if (!begun) Finding("start-up failed on the example files");
  if (r.TimeAdjustMinutes != 0 || r.SecurityLevel != started.SecurityLevel ||
      r.PrinterOn != started.PrinterOn || r.PageBellOn != started.PageBellOn ||
      r.CallerAlarmOn != started.CallerAlarmOn || r.LocalDisplay != started.LocalDisplay ||
      r.SysopNextFlag != started.SysopNextFlag || d.ChatActive != 0) {
    Finding("a caller's bytes acted as a sysop key");
  }
  Show(*t, out);
  return 0;
}
