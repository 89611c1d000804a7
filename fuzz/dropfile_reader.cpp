// One drop-file reader fed any bytes, built once per format (TALLIMAR_FUZZ_KIND
// is the drop-file kind): start-up reads the file as a BBS leaves it beside
// its companions, and the orderly exit writes it back. A clear error (the
// fatal-error path, or a start-up failure's end) is a good outcome.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/exit.h"
#include "framework/startup.h"
#include "fuzz_door.h"

#ifndef TALLIMAR_FUZZ_KIND
#error "TALLIMAR_FUZZ_KIND must name the drop-file kind"
#endif

namespace tallimar::fuzz {
using namespace gatewright;
namespace {

struct Format {
  const char* configured;          // the first line of the configuration file
  std::vector<const char*> files;  // the input's parts, in order
};

// The files of a format sit as the BBS leaves them; PCBOARD.DAT line 29 of
// the seeds names the users file at its place here.
const std::array<Format, 12> kFormats = {{
    {"", {}},
    {"DROPFILES/PCBOARD/PCBOARD.SYS",
     {"dropfiles/pcboard/PCBOARD.SYS", "dropfiles/pcboard/PCBOARD.DAT", "dropfiles/pcboard/USERS"}},
    {"DROPFILES/USERSSYS/USERS.SYS",
     {"dropfiles/userssys/USERS.SYS", "dropfiles/userssys/PCBOARD.SYS",
      "dropfiles/userssys/PCBOARD.DAT", "dropfiles/userssys/USERS"}},
    {"NODE1/DOOR.SYS", {"NODE1/DOOR.SYS"}},
    {"NODE1/CALLINFO.BBS", {"NODE1/CALLINFO.BBS"}},
    {"NODE1/CHAIN.TXT", {"NODE1/CHAIN.TXT"}},
    {"NODE1/DORINFO1.DEF", {"NODE1/DORINFO1.DEF"}},
    {"NODE1/SFDOORS.DAT", {"NODE1/SFDOORS.DAT"}},
    {"NODE1/USERINFO.DAT", {"NODE1/USERINFO.DAT", "NODE1/DOOR.SYS"}},
    {"NODE1/GTUSER.BBS", {"NODE1/GTUSER.BBS"}},
    {"NODE1/TRIBBS.SYS", {"NODE1/TRIBBS.SYS"}},
    {"NODE1/DOOR32.SYS", {"NODE1/DOOR32.SYS"}},
}};

}  // namespace
}  // namespace tallimar::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tallimar;
  using namespace gatewright;
  using namespace tallimar::fuzz;
  const Format& f = kFormats[TALLIMAR_FUZZ_KIND];
  auto t = NewDoor();
  std::vector<std::string> parts = Parts(data, size, f.files.size());
  for (size_t i = 0; i < parts.size(); ++i) t->files.Put(f.files[i], parts[i]);
  // GTUSER.BBS takes the port and node from the two lines after the framework's.
  t->files.Put("tallimar.cfg", std::string(f.configured) +
                                   "\r\nCorvanth BBS\r\nMara\r\nQuill\r\n1\r\n1\r\n");
  Outcome out = RunLikeMain(*t, [&] {
    StartDoor(t->door);
    ExitDoor(t->door, "Y");
  });
  Show(*t, out);
  return 0;
}
