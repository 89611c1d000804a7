// The setup check's drop-file part: the drop file read through the door's
// own reader, the names in it and the file's write-back.
#include "app/checker.h"
#include "dropfile/GETSYS.h"

namespace tallimar::setup_check {
using namespace gatewright;

void Checker::CheckDropFile() {
  std::string upper = UpperAscii(TrimBlanks(line1_));
  bool judged = CheckTokens(upper);
  std::string path = ExpandDropFilePath(d_, line1_);
  d_.rec.DropFilePath = path;
  std::string forNode = req_.node ? " for node " + std::to_string(*req_.node) : std::string();
  kind_ = DropFileKindFor(path);
  if (req_.node && !hasNodeToken_ && !IsAnotherNodesFolder(path)) {
    r_.Warn(
        "line 1 does not change with the node: every node would read this one drop file, "
        "and its caller; use %PCBNODE% in it, or give each node a configuration of its own");
  }
  if (kind_ == DropKind::kNone) {
    r_.Error("line 1: drop file " + Quote(path) + " ends in none of " +
             std::string(kKnownDropFileNames) +
             ": the door ends at start with \"Configuration error!\"");
    return;
  }
  // Without a node the substituted path would be no node's: the line as written.
  const DropKindFacts& facts = *FactsOf(kind_);
  r_.Ok("drop file" + forNode + ": " + (judged ? path : upper) + ", read as " +
        std::string(facts.name) + ", " + std::string(facts.check_note));
  if (!judged) {
    SkipGtuserLines();
    return;
  }
  std::optional<std::string> found = d_.files.Resolve(path);
  const bool relative = IsRelativePath(path);
  if (relative) WarnRelative(path, found.has_value());
  if (found) {
    FileFacts f = probe_.Probe(*found);
    if (!f.regular) {
      r_.Error("drop file " + *found + " is not a regular file");
      SkipGtuserLines();
      return;
    }
    r_.Note("drop file is there now: " + *found);
    ReadDropFileNow(*found);
    CheckWriteBack(*found, f);
    return;
  }
  SkipGtuserLines();
  CheckAbsentDropFile(upper, path, forNode, relative);
}

bool Checker::IsRelativePath(const std::string& path) {
  return !path.empty() && path[0] != '/' && path[0] != '\\' &&
         !(path.size() >= 2 && path[1] == ':');
}

void Checker::WarnRelative(const std::string& path, bool found) {
  std::string text = "line 1 is relative: it is found from the door's directory " + req_.directory;
  // A BBS's own relative node path ("../node1/") means its control
  // directory, not the door's.
  const std::string remedy = path.starts_with("..")
                                 ? "a BBS's relative node path needs its absolute form here"
                                 : "give the drop file's absolute path";
  if (found) {
    r_.Warn(text + (path.starts_with("..") ? "; " : ", not where the BBS writes it: ") + remedy);
    return;
  }
  // The door looks for it from the directory the BBS starts it in, which
  // the check takes to be this one: outside a call nothing tells the two
  // cases apart, so the consequence is said whole.
  r_.Warn(text + ", where " + path +
          " is no file: every call ends with error 53 (File not found) unless the BBS starts "
          "the door in the folder where it writes the drop file (the launch recipes say "
          "which boards do); " +
          remedy);
}

// A node's folder in a path as boards name them: "node2", "temp2" or
// "temp/2"; the last one wins. 0 when the path names none.
int Checker::NodeOfFolder(const std::string& path) {
  int node = 0;
  std::string previous;
  size_t start = 0;
  for (size_t cut = path.find_first_of("/\\"); cut != std::string::npos;
       start = cut + 1, cut = path.find_first_of("/\\", start)) {
    const std::string name = UpperAscii(path.substr(start, cut - start));
    std::string digits;
    if (name.size() > 4 && (name.starts_with("NODE") || name.starts_with("TEMP"))) {
      digits = name.substr(4);
    } else if (previous == "TEMP") {
      digits = name;
    }
    previous = name;
    if (digits.empty() || digits.size() > 5 ||
        digits.find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
    node = std::stoi(digits);
  }
  return node;
}

// Line 1 fixed to one node's folder while the check is for another node:
// that node's callers would start as the other's caller and be written back
// over it.
bool Checker::IsAnotherNodesFolder(const std::string& path) {
  const int named = NodeOfFolder(path);
  if (named == 0 || named == *req_.node) return false;
  const std::string node = std::to_string(*req_.node);
  const std::string folder = BeforeLastName(path);
  r_.Error("line 1 names node " + std::to_string(named) + "'s folder " + folder + " (drop file " +
           path + "), not node " + node + "'s: node " + node + " would read node " +
           std::to_string(named) + "'s caller" +
           (WriteBackOf(kind_) != WriteBack::kNone ? " and write back over that drop file" : "") +
           "; use %PCBNODE% in place of the node's number, or give node " + node +
           " a configuration of its own");
  return true;
}

void Checker::CheckAbsentDropFile(const std::string& upper, const std::string& path,
                                  const std::string& forNode, bool relative) {
  try {
    std::string target = d_.files.ResolveForWrite(path);
    // A relative line 1's consequence is said already.
    if (!relative) {
      r_.Note("drop file is not there now (" + target +
              "): the BBS writes it when a caller starts the door");
    }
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
std::string Checker::BeforeLastName(const std::string& path) {
  const size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

// Of line 1's absolute path only the last directory, the one named after
// the node, is missing: some boards make it the first time the node runs a
// door. (A relative line 1 is warned of already, and wrong anyway.)
bool Checker::OnlyNodeDirectoryMissing(const std::string& upperLine, const std::string& path) {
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

// The framework reads lines 5 and 6 for GTUSER.BBS before its reader runs.
void Checker::SkipGtuserLines() {
  if (kind_ != DropKind::kGtuserBbs || !d_.config) return;
  d_.config->next = std::min(d_.config->next + 2, d_.config->lines.size());
}

void Checker::ReadDropFileNow(const std::string& file) {
  try {
    RunDropFileReader(d_, kind_);
  } catch (const DosError& e) {
    if (!ExplainUsersFile(e)) {
      const std::string& what = e.failed.empty() ? e.detail : e.failed;
      r_.Error("drop file " + file + ": the door cannot read it, " + Failure(e) +
               (what.empty() ? "" : " (" + what + ")") + " at start");
    }
    return;
  } catch (const DoorEnd&) {
    r_.Error("drop file " + file + ": the door ends at start reading it");
    return;
  }
  dropFileRead_ = true;
  const CallerRecord& c = d_.rec;
  r_.Ok("drop file read: caller " + Quote(c.UserName) + ", node " + std::to_string(c.NodeNumber) +
        ", " + std::to_string(c.TimeLeftAtEntry) + " minutes left");
  for (const char* example : kExampleCallers) {
    if (UpperAscii(TrimBlanks(c.UserName)) != example) continue;
    r_.Warn("the drop file is the example shipped with the door (its caller is " + Quote(example) +
            "): every caller would start as this example caller, and the door would write "
            "back over it; line 1 must name the file the BBS writes for each call");
  }
  if (kind_ == DropKind::kDoor32Sys) {
    r_.Note("DOOR32.SYS: comm type " + std::to_string(c.Door32CommType) + ", handle " +
            std::to_string(c.Door32Handle) +
            "; with /FD the caller is on standard input and output whatever these say, "
            "without it the handle must be a socket or terminal the door inherits");
  }
}

// PCBOARD.SYS and USERS.SYS lead to the caller's record through line 29 of
// PCBOARD.DAT, the users file's path: a failure there is named by that line,
// with what to change. False when the failure lies elsewhere.
bool Checker::ExplainUsersFile(const DosError& e) {
  if (kind_ != DropKind::kPcboardSys && kind_ != DropKind::kUsersSys) return false;
  const std::string dat = PcboardDatPath(d_, d_.rec);
  const std::string head =
      std::string(FactsOf(kind_)->name) + " needs " + dat + " (line 29: the users file's path): ";
  std::vector<std::string> lines;
  try {
    lines = SplitTextLines(d_.files.ReadAll(dat));
  } catch (const DosError& de) {
    r_.Error(head + "cannot be read, " + Failure(de) + " at start");
    return true;
  }
  if (lines.size() < 29) {
    r_.Error(head + "it has " + std::to_string(lines.size()) + " lines, " + Failure(e) +
             " at start");
    return true;
  }
  const std::string users = lines[28];
  if (d_.files.Resolve(users)) return false;
  std::string text = "users file " + Quote(users) + ", line 29 of " + dat +
                     ", is not there: " + Failure(e) + " at start";
  if (IsRelativePath(users)) {
    text += "; the path is relative, found from the door's directory " + req_.directory +
            ": make line 29 the users file's absolute path";
    // The shipped example keeps its users file beside PCBOARD.DAT.
    const size_t cut = users.find_last_of("/\\");
    const std::string beside =
        BeforeLastName(dat) + "/" + (cut == std::string::npos ? users : users.substr(cut + 1));
    if (!BeforeLastName(dat).empty() && d_.files.Resolve(beside)) {
      text += " (a file of that name is beside " + dat + ": " + beside + ")";
    }
  }
  r_.Error(text);
  return true;
}

void Checker::CheckWriteBack(const std::string& file, const FileFacts& f) {
  if (WriteBackOf(kind_) == WriteBack::kNone) return;
  std::string dir = DirectoryOf(file);
  FileFacts df = probe_.Probe(dir);
  if (f.exists && !f.writable) {
    r_.Error("drop file " + file +
             " cannot be written by this account: the write-back at "
             "exit fails");
  } else if (WriteBackOf(kind_) == WriteBack::kReplacedWhole && df.exists && !df.writable) {
    r_.Error("drop-file directory " + dir +
             " is not writable by this account: the write-back "
             "at exit fails");
  }
}

void Checker::CheckNames() {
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

}  // namespace tallimar::setup_check
