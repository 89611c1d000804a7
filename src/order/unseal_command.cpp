#include "order/unseal_command.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "order/sealing.h"
#include "platform/fd_write.h"
#include "platform/file_service.h"
#include "seal/age_keys.h"
#include "seal/age_open.h"
#include "seal/secret.h"

namespace tallimar {

namespace {

void Say(const std::string& line) {
  WriteAll(2, "tallimar --unseal: " + line + "\n");
}

// A whole regular file, bounded; nullopt with `why` set when it cannot be read.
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
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = std::strerror(errno);
      close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    if (data.size() + static_cast<size_t>(n) > kMaxTextFileBytes) {
      close(fd);
      why = "larger than any sealed record";
      return std::nullopt;
    }
    data.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return data;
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
      leftovers.push_back(n);
    }
  }
  std::sort(leftovers.begin(), leftovers.end());
  closedir(dp);
  std::sort(names.begin(), names.end());
  return names;
}

// The record's ledger lines, each ended by CR LF: its first line, and the
// ledger lines after it (a sealed ledger holds several) up to the
// notification, whose first line is empty.
std::string LedgerLineOf(const std::string& record) {
  std::string lines;
  for (size_t at = 0; at == 0 || (at < record.size() && record[at] == '"');) {
    size_t end = record.find('\n', at);
    std::string line = record.substr(at, end == std::string::npos ? end : end - at);
    if (line.ends_with("\r")) line.pop_back();
    lines += line + "\r\n";
    seal::Wipe(line);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return lines;
}

}  // namespace

int RunUnsealCommand(const std::vector<std::string>& args) {
  if (args.size() < 2 || args.size() > 3 || args[1].empty()) {
    WriteAll(2, "usage: tallimar --unseal IDENTITY [DIR]\n");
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
  int code = 0;
  for (const std::string& name : leftovers) {
    Say(dir + "/" + name +
        ": left over by a door killed while recording; the next door start links it in");
    code = 1;
  }
  for (const std::string& name : *names) {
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
      Say(path + ": cannot be opened: " + seal::FailureText(r.failure) + " (" + r.reason + ")");
      code = 1;
      continue;
    }
    seal::SecretText line(LedgerLineOf(r.plaintext));
    seal::Wipe(r.plaintext);
    if (WriteAll(1, line.str()) != 0) {
      Say(std::string("standard output: ") + std::strerror(errno));
      return 1;
    }
  }
  return code;
}

}  // namespace tallimar
