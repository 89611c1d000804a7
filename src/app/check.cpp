// The setup check. Every file is read through the door's own readers, in the
// order the door reads them at start (framework lines, drop file, door
// settings, screens, item list), so what it finds is what the first caller
// would meet. A reader that fails is reported with the error number the door
// would end with, and the check goes on with the next file.
#include "app/check.h"

#include "app/checker.h"

namespace tallimar {

namespace setup_check {

std::vector<Finding> Checker::Run() {
  r_.Note("checking " + req_.configPath + " in " + req_.directory +
          ", where the door reads tallimar.scr and subscrib.lst and writes its ledger");
  CheckAccount();
  if (ReadFramework()) {
    CheckDropFile();
    if (dropFileRead_) CheckCallerLine();
    CheckNames();
    CheckSettings();
  }
  CheckScreens();
  CheckItems();
  CheckOrderFiles();
  CheckLeftovers();
  CheckSealing();
  CheckDelivery();
  CheckEnvironment();
  return r_.Take();
}

// The check sees the files as its own account does: run as root or as
// another account than the BBS's, it says ready where the door fails.
void Checker::CheckAccount() {
  FileFacts dir = probe_.Probe(".");
  if (!dir.exists || !req_.accountName) return;
  const std::string owner = req_.accountName(dir.owner);
  const bool ownerWrites = (dir.mode & 0200) != 0;
  const std::string dirFacts = "the door's directory " + req_.directory + " belongs to " + owner +
                               ", who " + (ownerWrites ? "can" : "cannot") + " write it (mode " +
                               Octal(dir.mode) + ")";
  if (req_.account == 0) {
    std::string text =
        "the check runs as root, for whom every file is readable and writable: "
        "run it as the BBS's account, the one that starts the door; " +
        dirFacts;
    if (dir.owner == 0) {
      text += (dir.mode & 0002) != 0
                  ? ""
                  : ", so a BBS running as another account cannot write its ledger there";
    }
    r_.Warn(text);
  } else if (req_.account != dir.owner) {
    r_.Warn("the check runs as " + req_.accountName(req_.account) +
            ", not as the account that owns the door's directory: run it as the BBS's "
            "account; " +
            dirFacts);
  }
}

}  // namespace setup_check

std::optional<std::string> NodeEnvironment::Get(std::string_view name) const {
  if (node_ && (name == "PCBNODE" || name == "WCNODEID")) return std::to_string(*node_);
  return base_.Get(name);
}

std::vector<Finding> CheckSetup(Door& d, FileProbe& probe, const CheckRequest& req) {
  return setup_check::Checker(d, probe, req).Run();
}

std::string FindingLine(const Finding& f) {
  switch (f.severity) {
    case Severity::kOk:
      return "ok: " + f.text;
    case Severity::kNote:
      return "note: " + f.text;
    case Severity::kWarning:
      return "warning: " + f.text;
    case Severity::kError:
      return "error: " + f.text;
  }
  return f.text;
}

int CheckExitCode(const std::vector<Finding>& findings) {
  return std::any_of(findings.begin(), findings.end(),
                     [](const Finding& f) { return f.severity == Severity::kError; })
             ? 1
             : 0;
}

}  // namespace tallimar
