// A local terminal that is not there: it records the local-only notices.
#pragma once

#include <string>
#include <vector>

#include "console/console_screen.h"

namespace gatewright {

class FakeTerminal : public LocalTerminal {
 public:
  bool attached = false;
  int renders = 0, suspends = 0, resumes = 0, left_to_shell = 0;
  std::vector<std::string> notices;
  std::vector<std::string> reports;

  bool Attached() const override { return attached; }
  void Render() override { ++renders; }
  void Notice(std::string_view line) override { notices.emplace_back(line); }
  void Report(std::string_view line) override { reports.emplace_back(line); }
  void Suspend() override { ++suspends; }
  void Resume() override { ++resumes; }
  void LeaveToShell() override { ++left_to_shell; }
};

}  // namespace gatewright
