// The example drop file of each reader whose tests keep one, as lines: each
// reader's own tests and the cases all readers share (readers_test.cpp) read it.
#pragma once

#include <string>
#include <vector>

namespace gatewright {

std::vector<std::string> CallinfoLines();
std::vector<std::string> ChainTxtLines();
std::vector<std::string> Door32Lines();
std::vector<std::string> DoorSysLines();
std::vector<std::string> DorinfoLines();
std::vector<std::string> SfdoorsLines();
std::vector<std::string> TribbsLines();
std::vector<std::string> UserinfoLines();

}  // namespace gatewright
