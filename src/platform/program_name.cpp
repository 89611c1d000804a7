#include "platform/program_name.h"

namespace gatewright {

namespace {

// One name for the whole process, as the system log's ident is.
std::string& Name() {
  static std::string name = "gatewright";
  return name;
}

bool g_set = false;

}  // namespace

const std::string& ProgramName() { return Name(); }

void SetProgramName(std::string_view name) {
  if (name.empty()) return;
  Name() = name;
  g_set = true;
}

bool ProgramNameSet() { return g_set; }

}  // namespace gatewright
