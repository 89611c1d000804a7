// The setup check's drop-file part: the drop file read through the door's
// own reader, the names in it and the file's write-back.
#include "app/checker.h"

namespace tallimar::setup_check {

void Checker::CheckDropFile() {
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
  if (!path.empty() && path[0] != '/' && path[0] != '\\' && !(path.size() >= 2 && path[1] == ':')) {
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

void Checker::ReadDropFileNow() {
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
