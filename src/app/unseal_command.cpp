#include "app/unseal_command.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "order/sealing.h"
#include "platform/fd_write.h"
#include "platform/file_service.h"
#include "platform/posix_environment.h"
#include "seal/age_keys.h"
#include "seal/age_open.h"
#include "seal/secret.h"
#include "text/visible_text.h"

namespace tallimar {
using namespace gatewright;

namespace {

// Names, paths and reasons on standard error: a record's name is anyone's
// text, and must not act on the sysop's terminal.
void Say(const std::string& line) {
  WriteAll(2, VisibleText("tallimar --unseal: " + line, LocaleCharset(PosixEnvironment())) + "\n");
}

// A whole regular file, bounded; nullopt with `why` set when it cannot be read.
// The file may be the identity: it is read straight into one buffer, and a
// buffer outgrown is wiped before it is given back.
std::optional<std::string> ReadFile(const std::string& path, std::string& why) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    why = std::strerror(errno);
    return std::nullopt;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    why = "not a regular file";
    return std::nullopt;
  }
  std::string data;
  data.reserve(std::min<size_t>(static_cast<size_t>(st.st_size), kMaxTextFileBytes) + 1);
  for (;;) {
    if (data.size() == data.capacity()) {
      if (data.size() >= kMaxTextFileBytes) {
        close(fd);
        seal::Wipe(data);
        why = "larger than any sealed record";
        return std::nullopt;
      }
      std::string bigger;
      bigger.reserve(std::min<size_t>(data.capacity() * 2, kMaxTextFileBytes + 1));
      bigger = data;
      seal::Wipe(data);
      data.swap(bigger);
    }
    const size_t at = data.size();
    data.resize(data.capacity());
    ssize_t n = read(fd, data.data() + at, data.size() - at);
    data.resize(at + static_cast<size_t>(std::max<ssize_t>(n, 0)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = std::strerror(errno);
      close(fd);
      seal::Wipe(data);
      return std::nullopt;
    }
    if (n == 0) break;
  }
  close(fd);
  if (data.size() > kMaxTextFileBytes) {
    seal::Wipe(data);
    why = "larger than any sealed record";
    return std::nullopt;
  }
  return data;
}

// The temporary names in `folder` of files meant to be `sealed` records (or,
// without it, the door's own files beside the records' folder), as paths.
void LeftoversIn(const std::string& folder, bool sealed, std::vector<std::string>& leftovers) {
  DIR* dp = opendir(folder.c_str());
  if (!dp) return;
  while (dirent* e = readdir(dp)) {
    std::optional<std::string> meant = LeftoverMeantName(e->d_name);
    if (!meant) continue;
    std::string upper = *meant;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const bool door_file = upper.starts_with("BBSTALLY.TLY") || upper.starts_with("LASTCALL.TLY");
    if (sealed ? meant->ends_with(".age") : door_file) {
      leftovers.push_back(folder + "/" + e->d_name);
    }
  }
  closedir(dp);
}

// The leftovers of a door killed while recording, wherever a door keeps
// them: in the records' folder and the door's folder beside it, and in the
// folder of temporaries of each; sorted.
std::vector<std::string> AllLeftovers(const std::string& dir) {
  std::vector<std::string> leftovers;
  const size_t slash = dir.find_last_of('/');
  const std::string door = slash == std::string::npos ? "." : dir.substr(0, slash == 0 ? 1 : slash);
  LeftoversIn(dir + "/" + kTemporariesFolder, true, leftovers);
  LeftoversIn(door + "/" + kTemporariesFolder, false, leftovers);
  LeftoversIn(door, false, leftovers);
  std::sort(leftovers.begin(), leftovers.end());
  return leftovers;
}

// The names of DIR's "*.age" files in byte order, the order of their time
// stamps; nullopt when DIR cannot be read. The temporary names of records a
// killed door did not link in go to `leftovers`.
std::optional<std::vector<std::string>> SealedNames(const std::string& dir,
                                                    std::vector<std::string>& leftovers) {
  DIR* dp = opendir(dir.c_str());
  if (!dp) return std::nullopt;
  std::vector<std::string> names;
  while (dirent* e = readdir(dp)) {
    std::string n = e->d_name;
    if (n.size() > 4 && n.ends_with(".age") && n[0] != '.') names.push_back(n);
    if (std::optional<std::string> meant = LeftoverMeantName(n);
        meant && meant->ends_with(".age")) {
      leftovers.push_back(dir + "/" + n);
    }
  }
  std::sort(leftovers.begin(), leftovers.end());
  closedir(dp);
  std::sort(names.begin(), names.end());
  return names;
}

// The record's ledger lines, shown as visible text and each ended by CR LF:
// its first line, and the ledger lines after it (a sealed ledger holds
// several) up to the notification, whose first line is empty. Built in one
// buffer that wipes itself, reserved whole first so no copy is left behind.
// Its letters are CP437, shown in `shown`.
void LedgerLineOf(const std::string& record, seal::SecretText& out, OutputCharset shown) {
  std::vector<std::string_view> lines;
  size_t bound = 0;
  for (size_t at = 0; at == 0 || (at < record.size() && record[at] == '"');) {
    const size_t end = record.find('\n', at);
    std::string_view line =
        std::string_view(record).substr(at, end == std::string::npos ? end : end - at);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    bound += VisibleTextBound(line) + 2;
    if (end == std::string::npos) break;
    at = end + 1;
  }
  out.str().reserve(bound);
  for (std::string_view line : lines) {
    AppendVisibleCp437(line, out.str(), shown);
    out.str() += "\r\n";
  }
}

}  // namespace

int RunUnsealCommand(const std::vector<std::string>& given) {
  std::vector<std::string> args = given;
  // The ledger's letters in the terminal's character set, or with --cp437
  // as the ledger holds them, for a ledger file restored from the output.
  OutputCharset shown = LocaleCharset(PosixEnvironment());
  if (args.size() > 1 && args[1] == "--cp437") {
    shown = OutputCharset::kCp437;
    args.erase(args.begin() + 1);
  }
  if (args.size() < 2 || args.size() > 3 || args[1].empty()) {
    WriteAll(2, "usage: tallimar --unseal [--cp437] IDENTITY [DIR]\n");
    return 2;
  }
  const std::string& identityPath = args[1];
  const std::string dir = args.size() == 3 ? args[2] : std::string(kSealedDir);

  std::string why;
  std::optional<std::string> keyText = ReadFile(identityPath, why);
  if (!keyText) {
    Say(identityPath + ": cannot be read: " + why);
    return 1;
  }
  seal::IdentityList ids = seal::ParseIdentityFile(*keyText);
  seal::Wipe(*keyText);
  seal::WipeStackBelow();
  if (ids.fault) {
    Say(identityPath + (ids.fault->line ? " line " + std::to_string(ids.fault->line) : "") + ": " +
        ids.fault->why);
    return 1;
  }
  std::vector<std::string> leftovers;
  std::optional<std::vector<std::string>> names = SealedNames(dir, leftovers);
  if (!names) {
    Say(dir + ": cannot be read: " + std::strerror(errno));
    return 1;
  }
  for (const std::string& path : AllLeftovers(dir)) leftovers.push_back(path);
  std::sort(leftovers.begin(), leftovers.end());
  int code = 0;
  for (const std::string& path : leftovers) {
    Say(path + ": left over by a door killed while recording; the next door start settles it " +
        "(tallimar --check says how)");
    // A record not yet in place is one this run could not print.
    if (path.ends_with(".age") || LeftoverMeantName(path.substr(path.rfind('/') + 1))
                                      ->ends_with(".age")) {
      code = 1;
    }
  }
  for (const std::string& name : *names) {
    // Whatever this record's opening and printing left on the stack goes with it.
    struct StackWipe {
      ~StackWipe() { seal::WipeStackBelow(); }
    } stackWipe;
    const std::string path = dir + "/" + name;
    std::optional<std::string> file = ReadFile(path, why);
    if (!file) {
      Say(path + ": cannot be read: " + why);
      code = 1;
      continue;
    }
    seal::OpenResult r = seal::OpenAge(*file, ids.ids);
    if (r.failure != seal::OpenFailure::kNone) {
      seal::Wipe(r.plaintext);
      Say(path + ": cannot be opened: " + seal::FailureText(r.failure) + " (" + r.reason + ")" +
          (r.failure == seal::OpenFailure::kPassphrase ? ": open it with age -d" : ""));
      code = 1;
      continue;
    }
    seal::SecretText line;
    LedgerLineOf(r.plaintext, line, shown);
    seal::Wipe(r.plaintext);
    if (WriteAll(1, line.str()) != 0) {
      Say(std::string("standard output: ") + std::strerror(errno));
      return 1;
    }
  }
  return code;
}

}  // namespace tallimar
