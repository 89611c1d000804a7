// The check a sysop runs before the first caller (`tallimar --check CONFIG
// [--node N]`): the configuration, the drop file, the screens, the item list
// and the files an order writes, looked at through the door's own readers in
// the door's directory. It reads only: no file is written and no connection
// opened.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "door.h"
#include "platform/command_starter.h"
#include "platform/environment.h"
#include "platform/file_probe.h"

namespace tallimar {
using namespace gatewright;

enum class Severity { kOk, kNote, kWarning, kError };

/// One line of the check's report.
struct Finding {
  Severity severity;
  std::string text;
};

struct CheckRequest {
  std::string configPath;
  std::optional<int> node;                    // --node N
  bool fdSwitch = false;                      // /FD, as the BBS gives it to the door
  bool localSwitch = false;                   // LOCAL
  std::vector<std::string> environmentNames;  // every variable set, for the GATEWRIGHT_ ones
  std::string directory;                      // the door's directory, as shown
  unsigned account = 0;                       // the effective uid the check runs as
  /// The name of an account by its uid (its number when it has none).
  std::function<std::string(unsigned)> accountName;
  /// Finds the delivery command's program (the check runs nothing); unset:
  /// the program is not looked up.
  CommandStarter* commands = nullptr;
};

/// The environment the door of node N would see: PCBNODE and WCNODEID are N.
class NodeEnvironment : public Environment {
 public:
  NodeEnvironment(const Environment& base, std::optional<int> node) : base_(base), node_(node) {}
  std::optional<std::string> Get(std::string_view name) const override;

 private:
  const Environment& base_;
  std::optional<int> node_;
};

/// Runs every check on `d` (whose files and environment are the door's);
/// `probe` answers for modes and rights.
std::vector<Finding> CheckSetup(Door& d, FileProbe& probe, const CheckRequest& req);
/// "ok: ...", "note: ...", "warning: ..." or "error: ...".
std::string FindingLine(const Finding& f);
/// 0 when no finding is an error, else 1.
int CheckExitCode(const std::vector<Finding>& findings);

}  // namespace tallimar
