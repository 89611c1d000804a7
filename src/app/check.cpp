// The setup check. Every file is read through the door's own readers, in the
// order the door reads them at start (framework lines, drop file, door
// settings, screens, item list), so what it finds is what the first caller
// would meet. A reader that fails is reported with the error number the door
// would end with, and the check goes on with the next file.
#include "app/check.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "app/clear_numbers.h"
#include "comm/link_address.h"
#include "display/DISPLAY.h"
#include "door_end.h"
#include "framework/drop_file_choice.h"
#include "framework/startup.h"
#include "order/delivery.h"
#include "order/leftovers.h"
#include "order/screens.h"
#include "order/sealing.h"
#include "platform/card_file.h"
#include "seal/secret.h"
#include "text/dos_error.h"
#include "text/numeric.h"
#include "text/text_lines.h"
#include "text/text_util.h"

namespace tallimar {

namespace {

// The values the shipped example configuration carries: left as they are,
// callers affirm a charge from another board and the ledger lines carry its tag.
constexpr const char* kExampleBbsName = "Corvanth BBS";
constexpr const char* kExampleSysopFirst = "Mara";
constexpr const char* kExampleSysopLast = "Quill";
constexpr const char* kExampleLedgerTag = "CORVANTH";
// The callers of the example drop files shipped with the door: a drop file
// that holds one of them is an example left in place of the board's own.
constexpr const char* kExampleCallers[] = {"ALEX TESTER", "JOHN Q PUBLIC"};

constexpr int kGtuserBbs = 9;
constexpr int kDoor32Sys = 11;

const char* const kKindNames[] = {
    "",           "PCBOARD.SYS",  "USERS.SYS",   "DOOR.SYS",     "CALLINFO.BBS",
    "CHAIN.TXT",  "DORINFOx.DEF", "SFDOORS.DAT", "USERINFO.DAT", "GTUSER.BBS",
    "TRIBBS.SYS", "DOOR32.SYS"};

bool WrittenBack(int kind) {
  return kind != 5 && kind != kGtuserBbs && kind != kDoor32Sys;
}
// PCBOARD.SYS and USERS.SYS are written in place; the text kinds are replaced
// whole through a temporary file beside them.
bool ReplacedWhole(int kind) {
  return WrittenBack(kind) && kind != 1 && kind != 2;
}

std::string Quote(std::string_view s) {
  return "\"" + std::string(s) + "\"";
}

std::string Octal(unsigned mode) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04o", mode & 07777);
  return buf;
}

// The errors by which a file the door needs is not there or not open to it.
bool Unreadable(const DosError& e) {
  return e.number == 53 || e.number == 70 || e.number == 75 || e.number == 76;
}

std::string Failure(const DosError& e) {
  return "error " + std::to_string(e.number) + " (" + ErrorMessage(e.number) + ")";
}

std::string DirectoryOf(const std::string& path) {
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
  Checker(Door& d, FileProbe& probe, const CheckRequest& req) : d_(d), probe_(probe), req_(req) {}

  std::vector<Finding> Run() {
    r_.Note("checking " + req_.configPath + " in " + req_.directory +
            ", where the door reads tallimar.scr and subscrib.lst and writes its ledger");
    CheckAccount();
    if (ReadFramework()) {
      CheckDropFile();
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

 private:
  // Lines 1 to 4, as start-up reads them; false when the door would end here.
  bool ReadFramework() {
    std::vector<std::string> lines;
    try {
      lines = SplitTextLines(d_.files.ReadAll(req_.configPath));
    } catch (const DosError& e) {
      r_.Error("configuration " + req_.configPath + ": cannot be read, " + Failure(e) +
               ": the door ends at start");
      return false;
    }
    configLines_ = lines.size();
    d_.config = ConfigInput{lines, 0};
    try {
      line1_ = ReadConfigLine(d_);
      bbsName_ = TrimBlanks(ReadConfigLine(d_));
      sysopFirst_ = TrimBlanks(ReadConfigLine(d_));
      sysopLast_ = TrimBlanks(ReadConfigLine(d_));
    } catch (const DosError& e) {
      r_.Error("configuration " + req_.configPath + ": " + std::to_string(lines.size()) +
               " lines; the door needs at least 4 before its 23 settings, " + Failure(e) +
               " at start");
      return false;
    }
    d_.rec.BbsDisplayName = bbsName_;
    d_.rec.SysopFirstName = sysopFirst_;
    d_.rec.SysopLastName = sysopLast_;
    d_.rec.SysopName = sysopFirst_ + " " + sysopLast_;
    r_.Ok("configuration " + req_.configPath + ": " + std::to_string(lines.size()) + " lines");
    return true;
  }

  // Which node tokens line 1 holds, and whether their variables give a value.
  bool CheckTokens(const std::string& upper) {
    bool known = true;
    for (const char* name : kDropPathTokens) {
      std::string token = std::string("%") + name + "%";
      size_t p = upper.find(token);
      if (p == std::string::npos) continue;
      std::optional<std::string> value = d_.env.Get(name);
      if (value) {
        r_.Note("line 1: " + token + " is " + Quote(*value) +
                (IsNodeToken(name) && req_.node ? " (--node " + std::to_string(*req_.node) + ")"
                                                : std::string()));
      } else if (IsNodeToken(name) && !req_.node) {
        r_.Warn("line 1: " + token + " and " + name +
                " is not set here: give --node N to check the path of node N");
        known = false;
      } else {
        r_.Warn("line 1: " + token + " and " + name + " is not set: the token is removed");
      }
      if (upper.find(token, p + token.size()) != std::string::npos) {
        r_.Warn("line 1: a second " + token + " stays in the path as it is");
      }
    }
    hasNodeToken_ = upper.find("%PCBNODE%") != std::string::npos ||
                    upper.find("%WCNODEID%") != std::string::npos;
    return known;
  }

  static bool IsNodeToken(std::string_view name) { return name == "PCBNODE" || name == "WCNODEID"; }

  void CheckDropFile() {
    std::string upper = UpperAscii(TrimBlanks(line1_));
    bool judged = CheckTokens(upper);
    std::string path = ExpandDropFilePath(d_, line1_);
    d_.rec.DropFilePath = path;
    std::string forNode = req_.node ? " for node " + std::to_string(*req_.node) : std::string();
    if (req_.node && !hasNodeToken_) {
      r_.Warn(
          "line 1 does not change with the node: every node would read this one drop file, "
          "and its caller; use %PCBNODE% in it, or give each node a configuration of its own");
    }
    kind_ = DropFileKindFor(path);
    if (kind_ == 0) {
      r_.Error("line 1: drop file " + Quote(path) + " ends in none of " +
               std::string(kKnownDropFileNames) +
               ": the door ends at start with \"Configuration error!\"");
      return;
    }
    // Without a node the substituted path would be no node's: the line as written.
    r_.Ok("drop file" + forNode + ": " + (judged ? path : upper) + ", read as " +
          kKindNames[kind_] + (WrittenBack(kind_) ? ", written back at exit" : ", only read"));
    if (!judged) {
      SkipGtuserLines();
      return;
    }
    if (!path.empty() && path[0] != '/' && path[0] != '\\' &&
        !(path.size() >= 2 && path[1] == ':')) {
      std::string text =
          "line 1 is relative: it is found from the door's directory " + req_.directory;
      // A BBS's own relative node path ("../node1/") means its control
      // directory, not the door's.
      if (path.starts_with("..")) {
        r_.Warn(text + "; a BBS's relative node path needs its absolute form here");
      } else {
        r_.Warn(text + ", not where the BBS writes it: give the drop file's absolute path");
      }
    }
    std::optional<std::string> found = d_.files.Resolve(path);
    if (found) {
      FileFacts f = probe_.Probe(*found);
      if (!f.regular) {
        r_.Error("drop file " + *found + " is not a regular file");
        SkipGtuserLines();
        return;
      }
      r_.Note("drop file is there now: " + *found);
      ReadDropFileNow();
      CheckWriteBack(*found, f);
      return;
    }
    SkipGtuserLines();
    try {
      std::string target = d_.files.ResolveForWrite(path);
      r_.Note("drop file is not there now (" + target +
              "): the BBS writes it when a caller starts the door");
      CheckWriteBack(target, FileFacts{});
    } catch (const DosError& e) {
      if (e.number == 76 && OnlyNodeDirectoryMissing(upper, path)) {
        r_.Note("drop file is not there now, nor its node directory " + BeforeLastName(path) +
                " (the directory above it is there): a BBS that makes a node's directory "
                "when the node first runs a door writes both then");
        return;
      }
      r_.Error("drop file " + path + forNode + " does not resolve: its directory is not there, " +
               Failure(e) + " at start");
    }
  }

  // The directory of `path` (DOS or Linux separators), "" when it names none.
  static std::string BeforeLastName(const std::string& path) {
    const size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
  }

  // Of line 1's absolute path only the last directory, the one named after
  // the node, is missing: some boards make it the first time the node runs a
  // door. (A relative line 1 is warned of already, and wrong anyway.)
  bool OnlyNodeDirectoryMissing(const std::string& upperLine, const std::string& path) {
    if (path.empty() || (path[0] != '/' && path[0] != '\\')) return false;
    const std::string lineDir = BeforeLastName(upperLine);
    const std::string nodeDir = lineDir.substr(BeforeLastName(lineDir).size());
    if (nodeDir.find("%PCBNODE%") == std::string::npos &&
        nodeDir.find("%WCNODEID%") == std::string::npos) {
      return false;
    }
    const std::string above = BeforeLastName(BeforeLastName(path));
    const std::optional<std::string> found = d_.files.Resolve(above.empty() ? "/" : above);
    return found && probe_.Probe(*found).directory;
  }

  // The check sees the files as its own account does: run as root or as
  // another account than the BBS's, it says ready where the door fails.
  void CheckAccount() {
    FileFacts dir = probe_.Probe(".");
    if (!dir.exists || !req_.accountName) return;
    const std::string owner = req_.accountName(dir.owner);
    const bool ownerWrites = (dir.mode & 0200) != 0;
    const std::string dirFacts = "the door's directory " + req_.directory + " belongs to " +
                                 owner + ", who " + (ownerWrites ? "can" : "cannot") +
                                 " write it (mode " + Octal(dir.mode) + ")";
    if (req_.account == 0) {
      std::string text = "the check runs as root, for whom every file is readable and writable: "
                         "run it as the BBS's account, the one that starts the door; " + dirFacts;
      if (dir.owner == 0) {
        text += (dir.mode & 0002) != 0
                    ? ""
                    : ", so a BBS running as another account cannot write its ledger there";
      }
      r_.Warn(text);
    } else if (req_.account != dir.owner) {
      r_.Warn("the check runs as " + req_.accountName(req_.account) +
              ", not as the account that owns the door's directory: run it as the BBS's "
              "account; " + dirFacts);
    }
  }

  // The framework reads lines 5 and 6 for GTUSER.BBS before its reader runs.
  void SkipGtuserLines() {
    if (kind_ != kGtuserBbs || !d_.config) return;
    d_.config->next = std::min(d_.config->next + 2, d_.config->lines.size());
  }

  void ReadDropFileNow() {
    try {
      RunDropFileReader(d_, kind_);
    } catch (const DosError& e) {
      r_.Error("drop file: the door cannot read it, " + Failure(e) + " at start");
      return;
    } catch (const DoorEnd&) {
      r_.Error("drop file: the door ends at start reading it");
      return;
    }
    const CallerRecord& c = d_.rec;
    r_.Ok("drop file read: caller " + Quote(c.UserName) + ", node " + std::to_string(c.NodeNumber) +
          ", " + std::to_string(c.TimeLeftAtEntry) + " minutes left");
    for (const char* example : kExampleCallers) {
      if (UpperAscii(TrimBlanks(c.UserName)) != example) continue;
      r_.Warn("the drop file is the example shipped with the door (its caller is " +
              Quote(example) +
              "): every caller would start as this example caller, and the door would write "
              "back over it; line 1 must name the file the BBS writes for each call");
    }
    if (kind_ == kDoor32Sys) {
      r_.Note("DOOR32.SYS: comm type " + std::to_string(c.Door32CommType) + ", handle " +
              std::to_string(c.Door32Handle) +
              "; with /FD the caller is on standard input and output whatever these say, "
              "without it the handle must be a socket or terminal the door inherits");
    }
  }

  void CheckWriteBack(const std::string& file, const FileFacts& f) {
    if (!WrittenBack(kind_)) return;
    std::string dir = DirectoryOf(file);
    FileFacts df = probe_.Probe(dir);
    if (f.exists && !f.writable) {
      r_.Error("drop file " + file +
               " cannot be written by this account: the write-back at "
               "exit fails");
    } else if (ReplacedWhole(kind_) && df.exists && !df.writable) {
      r_.Error("drop-file directory " + dir +
               " is not writable by this account: the write-back "
               "at exit fails");
    }
  }

  void CheckNames() {
    struct Line {
      int number;
      const char* what;
      const std::string& value;
      const char* example;
    };
    const Line lines[] = {{2, "BBS name", bbsName_, kExampleBbsName},
                          {3, "sysop's first name", sysopFirst_, kExampleSysopFirst},
                          {4, "sysop's last name", sysopLast_, kExampleSysopLast}};
    for (const Line& l : lines) {
      std::string head = "line " + std::to_string(l.number) + " (" + l.what + ")";
      if (l.value.empty()) {
        r_.Warn(head + " is empty");
      } else if (l.value == l.example) {
        r_.Warn(head + " is still the example's " + Quote(l.value) + ": edit it");
      } else {
        r_.Ok(head + ": " + Quote(l.value));
      }
    }
  }

  void CheckSettings() {
    size_t first = d_.config ? d_.config->next : 0;
    try {
      ReadDoorSettings(od_);
    } catch (const DosError& e) {
      size_t have = configLines_ > first ? configLines_ - first : 0;
      r_.Error("configuration holds " + std::to_string(have) + " of the " +
               std::to_string(kDoorSettingLines) + " door settings lines after line " +
               std::to_string(first) + ": " + Failure(e) + " at start");
      return;
    }
    const DoorSettings& s = od_.os.settings;
    struct Card {
      const char* name;
      const std::string& value;
    };
    const Card cards[] = {{"VISA", s.VisaOffered},
                          {"MasterCard", s.MasterCardOffered},
                          {"AmEx/Optima", s.AmexOffered},
                          {"JCB", s.JcbOffered}};
    std::string offered;
    for (size_t i = 0; i < 4; ++i) {
      const Card& c = cards[i];
      size_t line = first + 15 + i;
      if (c.value == "Y") {
        offered += (offered.empty() ? "" : ", ") + std::string(c.name);
      } else if (UpperAscii(TrimBlanks(c.value)) == "Y") {
        r_.Warn("line " + std::to_string(line) + " " + Quote(c.value) + ": " + c.name +
                " is not offered; only a capital Y alone offers it");
      }
    }
    if (offered.empty()) {
      r_.Error("no card is offered (lines " + std::to_string(first + 15) + " to " +
               std::to_string(first + 18) + "): a caller can only quit");
    } else {
      r_.Ok("cards offered: " + offered);
    }
    std::string tagLine = "line " + std::to_string(first + kDoorSettingLines) + " (ledger tag)";
    if (TrimBlanks(s.LedgerTag) == kExampleLedgerTag) {
      r_.Warn(tagLine + " is still the example's " + Quote(s.LedgerTag) + ": edit it");
    } else if (s.LedgerTag.empty()) {
      r_.Warn(tagLine + " is empty");
    } else {
      r_.Ok(tagLine + ": " + Quote(s.LedgerTag));
    }
  }

  void CheckScreens() {
    try {
      ReadScreens(od_);
      size_t n = SplitTextLines(d_.files.ReadAll("tallimar.scr")).size();
      r_.Ok("tallimar.scr: " + std::to_string(n) + " lines, three screens of " +
            std::to_string(kScreenLines) +
            (n > 3 * kScreenLines ? " (the lines after 66 are not shown)" : ""));
    } catch (const DosError& e) {
      if (e.number == 62) {
        size_t n = SplitTextLines(d_.files.ReadAll("tallimar.scr")).size();
        r_.Error("tallimar.scr: " + std::to_string(n) + " lines, the door needs " +
                 std::to_string(3 * kScreenLines) + ": " + Failure(e) + " at start");
      } else {
        r_.Error(std::string("tallimar.scr: ") + (Unreadable(e) ? "cannot be read, " : "") +
                 Failure(e) + " at start");
        std::string beside = DirectoryOf(req_.configPath) + "/tallimar.scr";
        if (req_.configPath.find('/') != std::string::npos && probe_.Probe(beside).regular) {
          r_.Note(beside +
                  " is beside the configuration: run the check in that directory, "
                  "where the BBS starts the door");
        }
      }
    }
  }

  void CheckItems() {
    int announced = 0;
    try {
      std::vector<std::string> lines = SplitTextLines(d_.files.ReadAll("subscrib.lst"));
      if (lines.empty()) {
        r_.Error("subscrib.lst is empty: error 62 (Input Past End) at the item question");
        return;
      }
      announced = NumericValue16(lines.front());
      ReadItemList(od_);
    } catch (const DosError& e) {
      if (e.number == 62) {
        r_.Error("subscrib.lst: announces " + std::to_string(announced) +
                 " items and ends before the last one: " + Failure(e) + " at the item question");
      } else {
        r_.Error(std::string("subscrib.lst: ") + (Unreadable(e) ? "cannot be read, " : "") +
                 Failure(e) + " at the item question");
      }
      return;
    }
    if (announced > kMaxItems) {
      r_.Warn("subscrib.lst announces " + std::to_string(announced) + " items; the door offers " +
              "the first " + std::to_string(kMaxItems));
    }
    if (od_.os.ItemCount < 1) {
      r_.Error("subscrib.lst offers no item: a caller can never get past the item question");
      return;
    }
    r_.Ok("subscrib.lst: " + std::to_string(od_.os.ItemCount) + " items");
    for (size_t i = 0; i < od_.os.items.size(); ++i) {
      const Item& it = od_.os.items[i];
      r_.Note("item " + std::to_string(i + 1) + ": " + Quote(TrimBlanks(it.ItemName)) + " at " +
              Quote(TrimBlanks(it.ItemPrice)));
    }
  }

  void CheckOrderFiles() {
    FileFacts dir = probe_.Probe(".");
    CheckOrderFile("BBSTALLY.TLY", "ledger", dir, true, false);
    CheckOrderFile("lastcall.tly", "notification", dir, true, true);
    CheckOrderFile("GATEWR.ERR", "error log", dir, false, false);
  }

  // A file an order writes: `card` when it holds card numbers (it must be
  // private), `replaced` when it is written to a temporary file beside it and
  // renamed (the directory must take new files even when it exists).
  void CheckOrderFile(const char* name, const char* what, const FileFacts& dir, bool card,
                      bool replaced) {
    std::string head = std::string(what) + " " + name;
    std::string path;
    try {
      path = d_.files.ResolveForWrite(name);
    } catch (const DosError& e) {
      r_.Error(head + ": " + Failure(e));
      return;
    }
    FileFacts f = probe_.Probe(path);
    auto problem = [&](const std::string& text) {
      // The error log failing costs a line of it, not an order.
      card ? r_.Error(head + ": " + text) : r_.Warn(head + ": " + text);
    };
    if (!f.exists) {
      if (dir.writable) {
        r_.Ok(head + ": not there yet; the door creates it" + (card ? " (mode 0600)" : ""));
      } else {
        problem("not there, and the directory " + req_.directory +
                " is not writable by this account: the door cannot create it");
      }
      return;
    }
    if (card) {
      // The door's own rule for card data, so the check and the door agree.
      if (std::string why = CardFileRefusalAt(path); !why.empty()) {
        r_.Error(head + ": " + path + " " + why + ": the door refuses to write card numbers into it");
        return;
      }
    }
    if (!f.regular) {
      problem(path + " is not a regular file");
      return;
    }
    bool sound = true;
    if (!f.writable) {
      problem(path + " is not writable by this account");
      sound = false;
    } else if (replaced && !dir.writable) {
      problem("the directory " + req_.directory +
              " is not writable by this account: the door "
              "cannot replace it");
      sound = false;
    }
    if (card && (f.mode & 077) != 0) {
      r_.Error(head + ": mode " + Octal(f.mode) + ", " +
               ((f.mode & 044) ? "others can read it" : "others can write it") +
               ", and it holds card numbers: chmod 600 " + path);
      sound = false;
    }
    if (f.link) r_.Note(head + ": " + path + " is a symbolic link; the door writes through it");
    if (sound) r_.Ok(head + ": writable" + (card ? ", mode " + Octal(f.mode) : ""));
  }

  // What a door killed while recording left under its temporary names.
  void CheckLeftovers() {
    for (const std::string& line : RecordLeftovers(d_)) {
      r_.Warn("left over by a door killed while recording: " + line);
    }
  }

  // Whether orders are sealed, read as start-up reads the recipients file.
  void CheckSealing() {
    std::optional<std::vector<seal::PublicKey>> keys;
    try {
      keys = ReadRecipients(d_);
    } catch (const DosError& e) {
      r_.Error(e.detail + ": the door ends at start, " + Failure(e));
      return;
    }
    if (!keys) {
      r_.Warn(std::string("card numbers are stored in the clear in BBSTALLY.TLY and "
                          "lastcall.tly: to seal them, make a key on your own computer "
                          "(age-keygen -o orders.key) and put its public age1... line into ") +
              kRecipientsFile + " here");
      return;
    }
    const size_t n = keys->size();
    r_.Ok("card numbers are sealed to " + std::to_string(n) +
          (n == 1 ? " recipient" : " recipients") + " of " +
          d_.files.Resolve(RecipientsFileName(d_)).value_or(RecipientsFileName(d_)) +
          ": each order goes whole into " + kSealedDir +
          "/, the ledger and the notification keep them masked");
    CheckClearNumbers();
    // The start-up's own judgement of the folder, looking only.
    try {
      FolderReport folder = d_.files.PrepareFolder(kSealedDir, kSealedDirMode, true);
      const std::string dir = d_.files.ResolveForWrite(kSealedDir);
      if (folder.narrowedFrom != 0) {
        r_.Warn(dir + " has mode " + Octal(folder.narrowedFrom) + ": the door narrows it to " +
                Octal(folder.narrowedFrom & kSealedDirMode) + " at start");
      }
    } catch (const DosError& e) {
      r_.Error(e.detail + ": the door ends at start, " + Failure(e));
    }
  }

  // With sealing on, whole card numbers of orders taken before it was on.
  void CheckClearNumbers() {
    size_t lines = 0;
    bool notice = false;
    try {
      if (std::optional<std::string> ledger = d_.files.Resolve("BBSTALLY.TLY")) {
        constexpr size_t kChunk = 64 * 1024;
        const uint64_t size = d_.files.Size(*ledger);
        std::string carry;
        for (uint64_t at = 0; at < size; at += kChunk) {
          std::string chunk = carry + d_.files.ReadAt(*ledger, at, kChunk);
          seal::Wipe(carry);
          size_t start = 0;
          for (size_t nl; (nl = chunk.find('\n', start)) != std::string::npos; start = nl + 1) {
            lines += LedgerLineIsClear(std::string_view(chunk).substr(start, nl + 1 - start));
          }
          carry = chunk.substr(start);
          seal::Wipe(chunk);
        }
        lines += LedgerLineIsClear(carry);
        seal::Wipe(carry);
      }
      if (d_.files.Resolve("lastcall.tly")) {
        std::string text = d_.files.ReadAll("lastcall.tly");
        notice = NoticeIsClear(text);
        seal::Wipe(text);
      }
    } catch (const DosError&) {
      return;  // the order files' own lines above say why they cannot be read
    }
    if (lines > 0) {
      r_.Error("the ledger BBSTALLY.TLY still holds " + std::to_string(lines) +
               (lines == 1 ? " card number" : " card numbers") +
               " in the clear, from before sealing: tallimar --seal-ledger seals " +
               (lines == 1 ? "it" : "them") + " and masks the ledger");
    }
    if (notice) {
      r_.Error(
          "the notification lastcall.tly still holds a card number in the clear: "
          "tallimar --seal-ledger seals and masks it");
    }
  }

  // Whether each order is handed to a command, read as start-up reads the
  // delivery file; nothing is run.
  void CheckDelivery() {
    std::optional<DeliveryCommand> command;
    try {
      command = ReadDelivery(d_);
    } catch (const DosError& e) {
      r_.Error(e.detail + ": the door ends at start, " + Failure(e));
      return;
    }
    if (!command) {
      r_.Note(std::string("no delivery command: orders stay in the files here; to have each "
                          "one handed to a command (mail to you), put its line into ") +
              kDeliverFile + " here");
      return;
    }
    r_.Ok("each recorded order is delivered: " + ShownCommand(command->program, command->words) +
          " (" + command->file + " line " + std::to_string(command->line) +
          "), with no shell, the notification on its input; nothing is run now, "
          "tallimar --deliver-test runs it once");
    bool sealing = false;
    try {
      sealing = ReadRecipients(d_).has_value();
    } catch (const DosError&) {
      sealing = true;  // reported above
    }
    if (!sealing) {
      r_.Warn(
          "the delivery command reads each whole card number on its input, as "
          "lastcall.tly holds it: with sealing on it gets the masked notification and "
          "the sealed record");
    }
  }

  void CheckEnvironment() {
    std::set<std::string> names(req_.environmentNames.begin(), req_.environmentNames.end());
    for (const std::string& name : names) {
      if (!name.starts_with("GATEWRIGHT_")) continue;
      std::string value = d_.env.Get(name).value_or("");
      std::string head = name + "=" + value + ": ";
      std::string rest = name.substr(11);
      if (rest == "CONSOLE") {
        if (value.empty()) {
          r_.Note(head + "empty, the same as unset");
        } else if (value == "none") {
          r_.Note(head + "no sysop console");
        } else if (!probe_.Probe(value).exists) {
          r_.Warn(head + "no such terminal: the door runs without a console");
        } else {
          r_.Note(head + "the sysop's screen and keys are on this terminal");
        }
      } else if (rest == "TELNET") {
        if (value == "1") {
          r_.Note(head +
                  "the door speaks telnet itself: only for a raw telnet socket handed "
                  "straight to it, never under a BBS that relays the call");
        } else {
          r_.Warn(head + "only 1 switches telnet on; this value does nothing");
        }
      } else if (rest.starts_with("COM") && rest.size() > 3 &&
                 rest.find_first_not_of("0123456789", 3) == std::string::npos) {
        try {
          const LinkAddress link = ParseLinkAddress(value);
          const std::string port = rest.substr(3);
          // The door opens a device path as it stands: one that is not there
          // ends the call with error 68 as surely as a malformed value.
          if (link.kind == LinkAddress::Kind::kDevice && !probe_.Probe(link.path).exists) {
            r_.Error(head + "no such device: error 68 when the door opens port " + port);
          } else {
            r_.Note(head + "port " + port + " without /FD is this connection");
          }
        } catch (const DosError&) {
          r_.Error(head +
                   "not a device path, fd:N or tcp:HOST:PORT: error 68 when the door "
                   "opens port " +
                   rest.substr(3));
        }
      } else if (rest.starts_with("DRIVE_") && rest.size() == 7) {
        FileFacts f = probe_.Probe(value);
        if (f.directory) {
          r_.Note(head + "drive " + rest.substr(6) + ": in paths stands for this directory");
        } else {
          r_.Warn(head + "drive " + rest.substr(6) + ": stands for a directory that is not there");
        }
      } else if (rest == "CHARSET") {
        const std::string v = UpperAscii(TrimBlanks(value));
        if (v == "CP437") {
          r_.Note(head + "every caller gets CP437, its terminal not asked");
        } else if (v == "UTF-8" || v == "UTF8") {
          r_.Note(head + "every caller gets UTF-8, its terminal not asked");
        } else if (v.empty() || v == "AUTO") {
          r_.Note(head + "each caller's terminal is asked whether it shows UTF-8");
        } else {
          r_.Warn(head + "not auto, cp437 or utf-8: each caller's terminal is asked, as with auto");
        }
      } else if (rest == "RECIPIENTS") {
        r_.Note(head + "the recipients file that orders are sealed to, in place of " +
                kRecipientsFile);
      } else if (rest == "DELIVER") {
        r_.Note(head + "the delivery file, in place of " + std::string(kDeliverFile));
      } else if (rest == "DELIVER_TIMEOUT_MS") {
        r_.Warn(head + "for tests only: the delivery command is ended after " +
                std::to_string(DeliveryLimitMs(d_.env)) + " ms, not 60 s");
      } else if (rest == "DEBUG_LOG") {
        r_.Note(head +
                "the file for the debug log (mode 0600; never what the caller types); "
                "leave it unset in normal use");
      } else {
        r_.Warn(head + "not a setting the door knows; it does nothing");
      }
    }
    for (const char* name : {"PCBDRIVE", "PCBDIR", "PCBNODE", "WCNODEID", "PCBDAT", "IRQ"}) {
      if (std::optional<std::string> v = d_.env.Get(name)) {
        bool fromNode = req_.node && IsNodeToken(name);
        r_.Note(std::string(name) + "=" + *v + (fromNode ? " (--node)" : ""));
      }
    }
  }

  Door& d_;
  OrderDoor od_{d_};  // the order's state the readers fill
  FileProbe& probe_;
  const CheckRequest& req_;
  Report r_;
  size_t configLines_ = 0;
  std::string line1_, bbsName_, sysopFirst_, sysopLast_;
  bool hasNodeToken_ = false;
  int kind_ = 0;
};

}  // namespace

std::optional<std::string> NodeEnvironment::Get(std::string_view name) const {
  if (node_ && (name == "PCBNODE" || name == "WCNODEID")) return std::to_string(*node_);
  return base_.Get(name);
}

std::vector<Finding> CheckSetup(Door& d, FileProbe& probe, const CheckRequest& req) {
  return Checker(d, probe, req).Run();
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
