// What the setup check's parts share: the findings' list, the helpers and
// the Checker whose methods check.cpp, check_config.cpp, check_dropfile.cpp
// and check_sealing.cpp define. Included by those files alone.
#pragma once

#include <algorithm>
#include <cstdio>
#include <set>

#include "app/check.h"
#include "order/clear_numbers.h"
#include "comm/link_address.h"
#include "display/DISPLAY.h"
#include "door_end.h"
#include "framework/drop_file_choice.h"
#include "framework/startup.h"
#include "order/delivery.h"
#include "order/leftovers.h"
#include "order/order_settings.h"
#include "order/screens.h"
#include "order/sealing.h"
#include "platform/card_file.h"
#include "platform/settings.h"
#include "seal/secret.h"
#include "text/dos_error.h"
#include "text/numeric.h"
#include "text/text_lines.h"
#include "text/text_util.h"

namespace tallimar::setup_check {
using namespace gatewright;

// The values the shipped example configuration carries: left as they are,
// callers affirm a charge from another board and the ledger lines carry its tag.
inline constexpr const char* kExampleBbsName = "Corvanth BBS";
inline constexpr const char* kExampleSysopFirst = "Mara";
inline constexpr const char* kExampleSysopLast = "Quill";
inline constexpr const char* kExampleLedgerTag = "CORVANTH";
// The callers of the example drop files shipped with the door: a drop file
// that holds one of them is an example left in place of the board's own.
inline constexpr const char* kExampleCallers[] = {"ALEX TESTER", "JOHN Q PUBLIC"};

inline std::string Quote(std::string_view s) {
  return "\"" + std::string(s) + "\"";
}

inline std::string Octal(unsigned mode) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04o", mode & 07777);
  return buf;
}

// The errors by which a file the door needs is not there or not open to it.
inline bool Unreadable(const DosError& e) {
  return e.number == 53 || e.number == 70 || e.number == 75 || e.number == 76;
}

inline std::string Failure(const DosError& e) {
  return "error " + std::to_string(e.number) + " (" + ErrorMessage(e.number) + ")";
}

inline std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

class Report {
 public:
  void Ok(std::string t) { Add(Severity::kOk, std::move(t)); }
  void Note(std::string t) { Add(Severity::kNote, std::move(t)); }
  void Warn(std::string t) { Add(Severity::kWarning, std::move(t)); }
  void Error(std::string t) { Add(Severity::kError, std::move(t)); }
  std::vector<Finding> Take() { return std::move(findings_); }

 private:
  void Add(Severity s, std::string t) { findings_.push_back(Finding{s, std::move(t)}); }
  std::vector<Finding> findings_;
};

class Checker {
 public:
  Checker(Door& d, FileProbe& probe, const CheckRequest& req) : d_(d), probe_(probe), req_(req) {
    od_.commands = req.commands;
  }

  std::vector<Finding> Run();

 private:
  // The check sees the files as its own account does: run as root or as
  // another account than the BBS's, it says ready where the door fails.
  void CheckAccount();
  // Lines 1 to 4, as start-up reads them; false when the door would end here.
  bool ReadFramework();
  // Which node tokens line 1 holds, and whether their variables give a value.
  bool CheckTokens(const std::string& upper);
  void CheckSettings();
  void CheckScreens();
  void CheckItems();
  void CheckEnvironment();
  // One GATEWRIGHT_ variable, as the settings' tables read it.
  void CheckSetting(const std::string& name);
  void CheckTerminalSetting(const Setting& s, const std::string& value, const std::string& head);
  void CheckLinkSetting(const Setting& s, const std::string& value, const std::string& head,
                        const std::string& port);
  void CheckCharsetSetting(const std::string& value, const std::string& head);
  void CheckNodeSetting(const Setting& s, const std::string& value, const std::string& head);
  void CheckDropFile();
  // The line the caller would be on, resolved as the run resolves it.
  void CheckCallerLine();
  void CheckPort(int port);
  // The directory of `path` (DOS or Linux separators), "" when it names none.
  static std::string BeforeLastName(const std::string& path);
  // Of line 1's absolute path only the last directory, the one named after
  // the node, is missing: some boards make it the first time the node runs a
  // door. (A relative line 1 is warned of already, and wrong anyway.)
  bool OnlyNodeDirectoryMissing(const std::string& upperLine, const std::string& path);
  // The framework reads lines 5 and 6 for GTUSER.BBS before its reader runs.
  void SkipGtuserLines();
  // A relative line 1: found from the door's directory, which the BBS's
  // drop file seldom is; `found`: it names a file there now.
  void WarnRelative(const std::string& path, bool found);
  static bool IsRelativePath(const std::string& path);
  // The node a folder of `path` is named after ("node2", "temp2", "temp/2"), 0 for none.
  static int NodeOfFolder(const std::string& path);
  // With --node N, line 1 fixed to another node's folder: an error, said here.
  bool IsAnotherNodesFolder(const std::string& path);
  // The drop file is not there now: whether the BBS can write it there.
  void CheckAbsentDropFile(const std::string& upper, const std::string& path,
                           const std::string& forNode, bool relative);
  void ReadDropFileNow(const std::string& file);
  // A PCBOARD.SYS or USERS.SYS whose users file (line 29 of PCBOARD.DAT)
  // fails: said with that line; false when the failure lies elsewhere.
  bool ExplainUsersFile(const DosError& e);
  void CheckWriteBack(const std::string& file, const FileFacts& f);
  void CheckNames();
  void CheckOrderFiles();
  // A file an order writes: `card` when it holds card numbers (it must be
  // private), `replaced` when it is written to a temporary file beside it and
  // renamed (the directory must take new files even when it exists).
  void CheckOrderFile(const char* name, const char* what, const FileFacts& dir, bool card,
                      bool replaced);
  // What a door killed while recording left under its temporary names.
  void CheckLeftovers();
  // Whether orders are sealed, read as start-up reads the recipients file.
  void CheckSealing();
  // With sealing on, whole card numbers of orders taken before it was on.
  void CheckClearNumbers();
  // Whether each order is handed to a command, read as start-up reads the
  // delivery file; nothing is run.
  void CheckDelivery();

  static bool IsNodeToken(std::string_view name) { return name == "PCBNODE" || name == "WCNODEID"; }

  Door& d_;
  OrderDoor od_{d_};  // the order's state the readers fill
  FileProbe& probe_;
  const CheckRequest& req_;
  Report r_;
  size_t configLines_ = 0;
  std::string line1_, bbsName_, sysopFirst_, sysopLast_;
  bool hasNodeToken_ = false;
  DropKind kind_ = DropKind::kNone;
  bool dropFileRead_ = false;  // the reader ran and filled the caller record
};

}  // namespace tallimar::setup_check
