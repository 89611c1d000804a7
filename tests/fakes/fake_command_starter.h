// Commands that are never run: programs found from a table, and every start
// recorded with its command and what the supervisor is told; the test ends a
// started command as it likes by handing that to the supervisor's end.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/command_starter.h"

namespace gatewright {

class FakeCommandStarter : public CommandStarter {
 public:
  /// Word -> the path it runs; a word not here is not found.
  std::map<std::string, std::string> programs;
  std::vector<std::string> searched;  // the search paths asked with
  struct Started {
    DetachedCommand command;
    std::vector<std::string> about;
  };
  std::vector<Started> started;
  std::vector<DetachedCommand> ran;
  CommandEnd runEnd;

  ProgramLookup FindProgram(std::string_view word, std::string_view searchPath) override {
    searched.emplace_back(searchPath);
    ProgramLookup found;
    if (auto it = programs.find(std::string(word)); it != programs.end()) {
      found.path = it->second;
    } else {
      found.dosError = 53;
      found.why = std::string(word) + ": No such file or directory";
    }
    return found;
  }
  void Start(const DetachedCommand& command, const std::vector<std::string>& about) override {
    started.push_back({command, about});
  }
  CommandEnd Run(const DetachedCommand& command) override {
    ran.push_back(command);
    return runEnd;
  }
};

}  // namespace gatewright
