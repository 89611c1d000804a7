// tallimar CONFIG [switches]: the order dialogue run as a door by the
// framework's RunDoor, which wires the Linux services into one Door; every
// end comes back through it, the port released and the terminals given back. The
// program's own options (--check, --attach, --seal-ledger, ...) are one table, kOptions.
#include <sys/prctl.h>
#include <sys/resource.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app/attach.h"
#include "app/check_command.h"
#include "app/deliver_test_command.h"
#include "app/seal_ledger_command.h"
#include "app/unseal_command.h"
#include "door.h"
#include "framework/command_line.h"
#include "framework/exit.h"
#include "framework/run_door.h"
#include "order/delivery.h"
#include "order/dialogue.h"
#include "platform/fd_write.h"
#include "platform/posix_command_starter.h"
#include "platform/posix_environment.h"
#include "platform/program_name.h"

namespace tallimar {
using namespace gatewright;
namespace {

// The order door's run: the framework wires it, the order dialogue is its
// main, and a delivery's output goes to the run's debug log.
int RunOrderDoor(const std::vector<std::string>& args) {
  return RunDoor(args, [](Door& d) {
    PosixCommandStarter commands(d.log);
    RunOrderDialogue(d, &commands);
  });
}

// The usage text's first line: the door run itself.
constexpr std::string_view kDoorUsage =
    "usage: tallimar CONFIG [LOCAL] [/FD] [/IRQ]   run the door\n";

int RunAttach(const std::vector<std::string>& args) {
  PosixEnvironment env;
  return AttachMain({args.begin() + 1, args.end()}, env);
}

int RunHelp(const std::vector<std::string>& args);

int RunSupervise(const std::vector<std::string>& args) {
  if (args.size() != 1) return 2;
  return RunSupervisor(DeliveryEnded);
}

int RunVersion(const std::vector<std::string>&) {
  fputs("tallimar " TALLIMAR_VERSION "\n", stdout);
  return 0;
}

/// One option of the program: the first word, its lines of the usage text
/// (none for an alias), and what runs it with the whole command line.
struct Option {
  std::string_view word;
  std::string_view usage;
  int (*run)(const std::vector<std::string>& args);
};

constexpr Option kOptions[] = {
    {"--attach",
     "       tallimar --attach [NODE]               attach this terminal to a running\n"
     "                                              door's console (Ctrl-] detaches)\n"
     "       tallimar --attach --list               list the running nodes\n",
     RunAttach},
    {"--check",
     "       tallimar --check CONFIG [/FD] [--node N]\n"
     "                                              check a setup before the first caller\n",
     RunCheckCommand},
    {"--deliver-test",
     "       tallimar --deliver-test                run the delivery command once with a\n"
     "                                              sample order (TALLIMAR_TEST=1)\n",
     RunDeliverTestCommand},
    {"--unseal",
     "       tallimar --unseal [--cp437] IDENTITY [DIR]\n"
     "                                              print the ledger lines of sealed orders\n"
     "                                              (--cp437: their letters as CP437 bytes)\n",
     RunUnsealCommand},
    {"--seal-ledger",
     "       tallimar --seal-ledger                 seal the ledger's card numbers left in\n"
     "                                              the clear, and mask them\n",
     RunSealLedgerCommand},
    {"--version", "       tallimar --version                     the name and version\n",
     RunVersion},
    {"--help", "       tallimar --help                        this text\n", RunHelp},
    {"-h", "", RunHelp},
    // Internal: the delivery supervisor, run afresh by the door (no usage line).
    {kSuperviseSwitch, "", RunSupervise},
};

std::string UsageText() {
  std::string text(kDoorUsage);
  for (const Option& option : kOptions) text += option.usage;
  return text;
}

int RunHelp(const std::vector<std::string>&) {
  fputs(UsageText().c_str(), stdout);
  return 0;
}

// A command line the program does not take: named in one line, then the
// usage, before anything is opened or written.
int UsageError(const std::string& word) {
  std::string text = word.empty() ? std::string() : "tallimar: unknown option \"" + word + "\"\n";
  WriteAll(2, text + UsageText());
  return 2;
}

}  // namespace
}  // namespace tallimar

int main(int argc, char** argv) {
  // The door's memory holds card numbers, and --unseal's the sysop's key: no
  // run leaves a core file, and no other process of the account may read it.
  const struct rlimit noCore {0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  tallimar::SetProgramName("tallimar");
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return tallimar::UsageError("");
  if (args[0].starts_with("-")) {
    for (const tallimar::Option& option : tallimar::kOptions) {
      if (args[0] == option.word) return option.run(args);
    }
    return tallimar::UsageError(args[0]);
  }
  // A mistyped option after the configuration path would otherwise start a
  // door that ignores it.
  if (std::string word = tallimar::StrayOptionWord(args); !word.empty()) {
    return tallimar::UsageError(word);
  }
  return tallimar::RunOrderDoor(args);
}
