#include "app/seal_ledger_command.h"

#include <poll.h>

#include "app/clear_numbers.h"
#include "order/sealing.h"
#include "platform/fd_write.h"
#include "platform/posix_clock.h"
#include "platform/posix_environment.h"
#include "platform/posix_file_service.h"
#include "seal/age_seal.h"
#include "seal/seal_error.h"
#include "seal/secret.h"
#include "text/dos_error.h"

namespace tallimar {

namespace {

constexpr const char* kLedger = "BBSTALLY.TLY";
constexpr const char* kNotice = "lastcall.tly";
// Not a node's record: the name's node field says 0.
constexpr int kNoNode = 0;

// The notification's text when it holds a clear number, else "".
std::string ClearNotice(FileService& files) {
  if (!files.Resolve(kNotice)) return "";
  std::string text = files.ReadAll(kNotice);
  if (NoticeIsClear(text)) return text;
  seal::Wipe(text);
  return "";
}

}  // namespace

SealedLedger SealLedger(FileService& files, const Environment& env, Clock& clock) {
  std::optional<std::vector<seal::PublicKey>> keys = ReadRecipients(files, env);
  if (!keys) {
    throw DosError{
        53, 0, std::string("sealing is off: there is no ") + kRecipientsFile + " here to seal to",
        std::string("find ") + kRecipientsFile};
  }
  files.PrepareFolder(kSealedDir, kSealedDirMode, false);
  SealedLedger done;
  seal::SecretText notice(ClearNotice(files));
  if (!files.Resolve(kLedger) && notice.str().empty()) return done;
  auto seal_lines = [&](const std::string& ledger) {
    // Lines as they are, each with its own ending, so the rest stays byte for byte.
    seal::SecretText clear, masked;
    for (size_t at = 0; at < ledger.size();) {
      size_t end = ledger.find('\n', at);
      end = end == std::string::npos ? ledger.size() : end + 1;
      const std::string_view line = std::string_view(ledger).substr(at, end - at);
      if (LedgerLineIsClear(line)) {
        clear.str() += line;
        if (!line.ends_with("\r\n")) clear.str() += "\r\n";
        masked.str() += MaskLedgerLine(line);
        ++done.lines;
      } else {
        masked.str() += line;
      }
      at = end;
    }
    if (done.lines == 0 && notice.str().empty()) return ledger;
    // The record opens with the ledger lines, as every record does, and the
    // notification follows them (it begins with an empty line).
    clear.str() += notice.str();
    try {
      const std::string sealed = seal::SealAge(clear.str(), *keys);
      for (int attempt = 0;; ++attempt) {
        done.record = SealedRecordPath(clock.DateText(), clock.TimeText(), kNoNode);
        try {
          files.CreateNew(done.record, sealed, 0600, kSealedDirMode);
          break;
        } catch (const DosError& e) {
          if (e.number != 58 || attempt == 9) throw;
        }
      }
    } catch (const seal::SealError& e) {
      throw DosError{5, 0, std::string("sealing the ledger: ") + e.what(),
                     std::string("seal ") + kLedger};
    }
    return masked.str();
  };
  if (files.Resolve(kLedger)) {
    files.RewriteLocked(kLedger, seal_lines);
  } else {
    seal_lines("");
  }
  if (!notice.str().empty()) {
    // Masked only if no door has written a newer one meanwhile.
    seal::SecretText now(ClearNotice(files));
    if (now.str() == notice.str()) {
      files.ReplaceWhole(kNotice, MaskNotice(notice.str()), 0600, false);
      done.notice = true;
    }
  }
  return done;
}

int RunSealLedgerCommand(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    WriteAll(2, "usage: tallimar --seal-ledger   (in the door's directory)\n");
    return 2;
  }
  PosixClock clock;
  PosixEnvironment env;
  PosixFileService files(env);
  // A door appending meanwhile holds the ledger's lock for a moment.
  files.SetLockWait(clock, [](int64_t ms, int64_t) {
    poll(nullptr, 0, int(ms));
    return true;
  });
  try {
    SealedLedger done = SealLedger(files, env, clock);
    std::string text = "tallimar --seal-ledger: sealed " + std::to_string(done.lines) +
                       (done.lines == 1 ? " clear ledger line" : " clear ledger lines");
    if (done.notice) text += " and the notification";
    text += done.record.empty() ? "; nothing was in the clear\n"
                                : " into " + done.record + "; they are masked now\n";
    WriteAll(1, text);
    return 0;
  } catch (const DosError& e) {
    WriteAll(2, "tallimar --seal-ledger: " + e.detail + "\n");
    return 1;
  }
}

}  // namespace tallimar
