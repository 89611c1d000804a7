// The sysop's delivery command as start-up read it from "tallimar.deliver".
#pragma once

#include <string>
#include <vector>

namespace tallimar {

struct DeliveryCommand {
  std::string file;                // the file it was read from, as found
  int line = 0;                    // its line there
  std::vector<std::string> words;  // the words, the first the program as written
  std::string program;             // the file that runs, found at start-up
};

}  // namespace tallimar
