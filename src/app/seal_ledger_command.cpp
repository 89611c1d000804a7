#include "app/seal_ledger_command.h"

#include <poll.h>

#include <algorithm>

#include "order/clear_numbers.h"
#include "order/ledger_records.h"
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
using namespace gatewright;

namespace {

constexpr const char* kLedger = "BBSTALLY.TLY";
constexpr const char* kNotice = "lastcall.tly";
// Not a node's record: the name's node field says 0.
constexpr int kNoNode = 0;
// The clear text of one record: with the age header of the most recipients
// a recipients file may hold, its record stays well inside what --unseal reads.
constexpr size_t kRecordText = 512 * 1024;
constexpr size_t kPiece = 64 * 1024;

// The notification's text when it holds a clear number, else "".
std::string ClearNotice(FileService& files) {
  if (!files.Resolve(kNotice)) return "";
  std::string text = files.ReadAll(kNotice);
  if (NoticeIsClear(text)) return text;
  seal::Wipe(text);
  return "";
}

std::string Sealed(std::string_view clear, const std::vector<seal::PublicKey>& keys) {
  try {
    return seal::SealAge(clear, keys);
  } catch (const seal::SealError& e) {
    throw DosError{5, 0, std::string("sealing the ledger: ") + e.what(),
                   std::string("seal ") + kLedger};
  }
}

// Ledger records that a run killed on the way left under temporary names:
// linked in when the ledger was masked after them, removed when it is still
// clear (this run seals those lines again), else left for the sysop.
void SettleLedgerRecords(FileService& files, LedgerJudge& judge) {
  files.SweepLeftovers(
      kSealedDir, [](std::string_view meant) { return LedgerRecordBinding(meant).has_value(); },
      [&](const Leftover& l) {
        if (l.bytes.empty()) return LeftoverFate::kKeep;
        return judge.Fate(*LedgerRecordBinding(l.meant));
      },
      FolderVisit::kChange);
}

// The ledger's clear lines sealed into records of at most kRecordText each,
// under temporary names bound to the masked ledger, which is written meanwhile.
class LedgerSealer {
 public:
  LedgerSealer(FileService& files, const std::vector<seal::PublicKey>& keys, Clock& clock,
               const seal::SecretText& notice)
      : files_(files), keys_(keys), date_(clock.DateText()), time_(clock.TimeText()),
        notice_(notice) {
    clear_.str().reserve(kRecordText + kLongestLedgerLine + 2);
  }

  // Two passes under the ledger's lock: the first finds the masked text's
  // binding, which names the records the second writes.
  bool Rewrite(tallimar::Rewrite& rw) {
    LedgerMasker first;
    Pass(rw, first, [](std::string_view) {}, [](std::string_view) {});
    if (first.ClearLines() == 0) return false;
    binding_ = first.Binding();
    LedgerMasker second;
    Pass(rw, second, rw.write, [&](std::string_view line) { Add(line); });
    // The notification goes last, in the record of the last lines.
    if (clear_.str().size() + notice_.str().size() > kRecordText) Flush();
    clear_.str() += notice_.str();
    Flush();
    lines_ = second.ClearLines();
    if (!(second.Binding() == binding_)) {
      throw DosError{75, 0, std::string(kLedger) + " changed while it was sealed",
                     std::string("seal ") + kLedger};
    }
    return true;
  }
  size_t Lines() const { return lines_; }
  const std::vector<std::string>& Records() const { return records_; }
  const LedgerBinding& Binding() const { return binding_; }

 private:
  void Pass(tallimar::Rewrite& rw, LedgerMasker& masker, const LedgerMasker::Out& out,
            const LedgerMasker::Out& clear) {
    for (uint64_t at = 0; at < rw.size || at == 0;) {
      seal::SecretText piece(rw.read(at, kPiece));
      at += std::max<size_t>(piece.str().size(), 1);
      masker.Feed(piece.str(), piece.str().empty() || at >= rw.size, out, clear);
      if (piece.str().empty()) break;
    }
  }
  void Add(std::string_view line) {
    // Each line whole, with the line end the door writes, so --unseal prints it.
    if (clear_.str().size() + line.size() + 2 > kRecordText) Flush();
    clear_.str() += line;
    clear_.str() += "\r\n";
  }
  void Flush() {
    if (clear_.str().empty()) return;
    const std::string path =
        LedgerRecordPath(date_, time_, binding_, static_cast<int>(records_.size()) + 1);
    files_.CreateTemporary(path, Sealed(clear_.str(), keys_), 0600, kSealedDirMode);
    records_.push_back(path);
    seal::Wipe(clear_.str());
    clear_.str().clear();
  }

  FileService& files_;
  const std::vector<seal::PublicKey>& keys_;
  const std::string date_, time_;
  const seal::SecretText& notice_;
  seal::SecretText clear_;
  LedgerBinding binding_;
  size_t lines_ = 0;
  std::vector<std::string> records_;
};

// A clear notification with no clear ledger line: sealed into a record of its own.
std::string SealNoticeAlone(FileService& files, const std::vector<seal::PublicKey>& keys,
                            Clock& clock, const seal::SecretText& notice) {
  const std::string sealed = Sealed(notice.str(), keys);
  for (int attempt = 0;; ++attempt) {
    std::string record = SealedRecordPath(clock.DateText(), clock.TimeText(), kNoNode);
    try {
      files.CreateNew(record, sealed, 0600, kSealedDirMode);
      return record;
    } catch (const DosError& e) {
      if (e.number != 58 || attempt == 9) throw;
    }
  }
}

// Masked under the lock a recording door replaces it under, and only while
// it is still the one that was sealed: a newer order's stays as it is.
bool MaskNoticeIfSame(FileService& files, const seal::SecretText& notice) {
  bool masked = false;
  files.RewriteLocked(kNotice, [&](const std::string& now) {
    if (now != notice.str()) return now;
    masked = true;
    return MaskNotice(now);
  });
  return masked;
}

}  // namespace

SealedLedger SealLedger(FileService& files, const Environment& env, Clock& clock) {
  std::optional<std::vector<seal::PublicKey>> keys = ReadRecipients(files, env);
  if (!keys) {
    throw DosError{
        53, 0, std::string("sealing is off: there is no ") + kRecipientsFile + " here to seal to",
        std::string("find ") + kRecipientsFile};
  }
  files.PrepareFolder(kSealedDir, kSealedDirMode, FolderVisit::kChange);
  // A run killed before is finished first, so its lines are not sealed twice.
  {
    LedgerJudge judge(files);
    SettleLedgerRecords(files, judge);
  }
  SealedLedger done;
  seal::SecretText notice(ClearNotice(files));
  LedgerSealer sealer(files, *keys, clock, notice);
  if (files.Resolve(kLedger)) {
    files.RewriteLockedInPieces(kLedger, [&](Rewrite& rw) { return sealer.Rewrite(rw); });
  }
  files.LetGoOfTemporaries();
  done.lines = sealer.Lines();
  done.records = sealer.Records();
  if (!done.records.empty()) {
    // This run's records: the masked ledger is in place, they belong.
    LedgerJudge judge(files);
    judge.Know(sealer.Binding(), LedgerNow::kMasked);
    SettleLedgerRecords(files, judge);
  }
  if (notice.str().empty()) return done;
  if (done.records.empty()) done.records.push_back(SealNoticeAlone(files, *keys, clock, notice));
  done.notice = MaskNoticeIfSame(files, notice);
  return done;
}

int RunSealLedgerCommand(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    WriteAll(2, "usage: tallimar --seal-ledger   (in the door's directory)\n");
    return 2;
  }
  PosixClock clock;
  PosixEnvironment env;
  // Off: what the command does and why it fails go to its standard output and error.
  const DebugLog log;
  PosixFileService files(env, log);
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
    if (done.records.empty()) {
      text += "; nothing was in the clear\n";
    } else if (done.records.size() == 1) {
      text += " into " + done.records.front() + "; they are masked now\n";
    } else {
      text += " into " + std::to_string(done.records.size()) + " records, " +
              done.records.front() + " to " + done.records.back() + "; they are masked now\n";
    }
    WriteAll(1, text);
    return 0;
  } catch (const DosError& e) {
    WriteAll(2, "tallimar --seal-ledger: " + e.detail + "\n");
    return 1;
  }
}

}  // namespace tallimar
