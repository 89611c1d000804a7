// One of the door's data files fed any bytes, built once per file
// (TALLIMAR_FUZZ_FILE names it): the configuration file with the door's
// settings, the screens "tallimar.scr" or the item list "subscrib.lst". The
// other files are the examples, and a caller places a whole order, so every
// value of the file is shown, chosen or recorded on the way.
#include <cstdint>
#include <string>

#include "fuzz_door.h"
#include "order/dialogue.h"

#ifndef TALLIMAR_FUZZ_FILE
#error "TALLIMAR_FUZZ_FILE must name the data file"
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tallimar;
  using namespace tallimar::fuzz;
  auto t = NewDoor();
  PutExampleFiles(*t);
  t->files.Put(TALLIMAR_FUZZ_FILE, std::string(reinterpret_cast<const char*>(data), size));
  PlaceExampleOrder(*t);
  Outcome out = RunLikeMain(*t, [&] { RunOrderDialogue(t->door, nullptr); });
  CheckDoorFiles(*t, t->door.rec.DropFilePath);
  Show(*t, out);
  return 0;
}
