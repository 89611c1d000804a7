// `tallimar --check CONFIG [LOCAL] [/FD] [--node N]`: the setup check on the Linux file
// system. The door it checks with has no console, no connection and no shell,
// and its file service refuses every write, so the check cannot change
// anything a caller or the BBS relies on.
#include "app/check_command.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

#include "app/check.h"
#include "app/inert_services.h"
#include "console/console_screen.h"
#include "door_end.h"
#include "platform/posix_clock.h"
#include "platform/posix_command_starter.h"
#include "platform/posix_environment.h"
#include "platform/posix_file_probe.h"
#include "platform/posix_file_service.h"
#include "text/text_util.h"
#include "text/visible_text.h"

extern char** environ;

namespace tallimar {
using namespace gatewright;

namespace {

class ReadOnlyFiles : public FileService {
 public:
  explicit ReadOnlyFiles(FileService& base) : base_(base) {}
  std::optional<std::string> Resolve(std::string_view p) override { return base_.Resolve(p); }
  std::string ResolveForWrite(std::string_view p) override { return base_.ResolveForWrite(p); }
  bool Exists(std::string_view p) override { return base_.Exists(p); }
  std::string ReadAll(std::string_view p) override { return base_.ReadAll(p); }
  std::string ReadAt(std::string_view p, uint64_t offset, size_t length) override {
    return base_.ReadAt(p, offset, length);
  }
  uint64_t Size(std::string_view p) override { return base_.Size(p); }
  void AppendLocked(std::string_view, std::string_view, unsigned, Narrowing) override { Refuse(); }
  void ReplaceWhole(std::string_view, std::string_view, unsigned, ModeRule) override { Refuse(); }
  void RewriteLocked(std::string_view,
                     const std::function<std::string(const std::string&)>&) override {
    Refuse();
  }
  void RewriteLockedInPieces(std::string_view, const std::function<bool(Rewrite&)>&) override {
    Refuse();
  }
  void ReplaceLocked(std::string_view, std::string_view, unsigned) override { Refuse(); }
  void WriteAt(std::string_view, uint64_t, std::string_view, RangeLock) override { Refuse(); }
  std::optional<std::string> ReadGuarded(std::string_view p, Spelling spelling) override {
    return base_.ReadGuarded(p, spelling);
  }
  void CreateNew(std::string_view, std::string_view, unsigned, unsigned) override { Refuse(); }
  std::string CreateNewMarked(std::string_view, std::string_view, unsigned, unsigned) override {
    Refuse();
  }
  void DropTemporary(std::string_view) override { Refuse(); }
  std::string CreateTemporary(std::string_view, std::string_view, unsigned, unsigned) override {
    Refuse();
  }
  void LetGoOfTemporaries() override {}
  FolderReport PrepareFolder(std::string_view p, unsigned mode, FolderVisit) override {
    return base_.PrepareFolder(p, mode, FolderVisit::kLookOnly);
  }
  void SweepLeftovers(std::string_view dir, const std::function<bool(std::string_view)>& mine,
                      const std::function<LeftoverFate(const Leftover&)>& settle,
                      FolderVisit) override {
    base_.SweepLeftovers(dir, mine, settle, FolderVisit::kLookOnly);
  }

 private:
  [[noreturn]] static void Refuse() { throw std::logic_error("the check writes no file"); }
  FileService& base_;
};

void Usage() {
  std::fputs("usage: tallimar --check CONFIG [LOCAL] [/FD] [--node N]\n", stderr);
}

std::string AccountName(unsigned uid) {
  passwd pw {};
  passwd* found = nullptr;
  char buf[4096];
  if (getpwuid_r(uid_t(uid), &pw, buf, sizeof buf, &found) == 0 && found) return pw.pw_name;
  return "uid " + std::to_string(uid);
}

std::string CurrentDirectory() {
  char buf[4096];
  return getcwd(buf, sizeof buf) ? std::string(buf) : std::string(".");
}

/// The check's own arguments into `req`; 0 when they are whole, else the
/// exit code (2) after the message.
int ParseCheckArgs(const std::vector<std::string>& args, CheckRequest& req) {
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string word = UpperAscii(args[i]);
    if (args[i] == "--node" && i + 1 < args.size()) {
      const std::string& n = args[++i];
      if (n.empty() || n.size() > 4 || n.find_first_not_of("0123456789") != std::string::npos) {
        std::fputs(("tallimar --check: the node must be a number: " + n + "\n").c_str(), stderr);
        return 2;
      }
      req.node = std::stoi(n);
    } else if (req.configPath.empty() && !args[i].starts_with("--")) {
      req.configPath = args[i];
    } else if (!req.configPath.empty() && (word == "/FD" || word == "LOCAL")) {
      // The run's own switches: the caller's line is resolved as they make it.
      (word == "/FD" ? req.fdSwitch : req.localSwitch) = true;
    } else {
      Usage();
      return 2;
    }
  }
  if (req.configPath.empty()) {
    Usage();
    return 2;
  }
  return 0;
}

/// The last line: ready or not, and how many errors and warnings stand above.
void PrintVerdict(const std::vector<Finding>& findings, int code) {
  size_t errors = 0, warnings = 0;
  for (const Finding& f : findings) {
    errors += f.severity == Severity::kError ? 1 : 0;
    warnings += f.severity == Severity::kWarning ? 1 : 0;
  }
  auto count = [](size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  // Each kind counted on its own: the errors stop the door, the warnings do not.
  std::vector<std::string> counts;
  if (errors > 0) counts.push_back(count(errors, "error", "errors"));
  if (warnings > 0) counts.push_back(count(warnings, "warning", "warnings"));
  std::string last = code == 0 ? "ok: ready for callers" : "error: not ready for callers";
  if (!counts.empty()) {
    last += " (" + counts.front() + (counts.size() > 1 ? " and " + counts.back() : "") + " above)";
  }
  std::puts(last.c_str());
}

}  // namespace

int RunCheckCommand(const std::vector<std::string>& args) {
  CheckRequest req;
  if (int code = ParseCheckArgs(args, req); code != 0) return code;
  for (char** e = environ; e && *e; ++e) {
    std::string entry = *e;
    req.environmentNames.push_back(entry.substr(0, entry.find('=')));
  }
  req.directory = CurrentDirectory();
  req.account = geteuid();
  req.accountName = AccountName;

  PosixClock clock;
  PosixEnvironment real_env;
  NodeEnvironment env(real_env, req.node);
  // Off: the check tells the sysop everything on its standard output.
  const DebugLog log;
  PosixFileService real_files(env, log);
  ReadOnlyFiles files(real_files);
  PosixFileProbe probe;
  ConsoleScreen screen;
  NoTerminal terminal;
  NoConnection line;
  Door d(Platform{clock, files, env, screen, terminal, terminal, line, line, line, log});
  d.args = {req.configPath};
  d.ConfigPath = req.configPath;
  // Only to find the delivery command's program: the check runs nothing.
  PosixCommandStarter commands(log);
  req.commands = &commands;

  std::vector<Finding> findings = CheckSetup(d, probe, req);
  const OutputCharset shown = LocaleCharset(env);
  for (const Finding& f : findings) std::puts(VisibleText(FindingLine(f), shown).c_str());
  int code = CheckExitCode(findings);
  PrintVerdict(findings, code);
  return code;
}

}  // namespace tallimar
