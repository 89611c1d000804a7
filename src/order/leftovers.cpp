#include "order/leftovers.h"

#include "display/DISPLAY.h"
#include "order/clear_numbers.h"
#include "order/ledger_records.h"
#include "order/sealing.h"
#include "platform/debug_log.h"
#include "seal/secret.h"
#include "text/dos_error.h"
#include "text/text_util.h"

namespace tallimar {
using namespace gatewright;

namespace {

constexpr const char* kLedger = "BBSTALLY.TLY";

constexpr const char* kNotice = "lastcall.tly";

bool IsLedger(std::string_view meant) {
  return UpperAscii(meant) == kLedger;
}
// What a rewrite or a replace killed before its rename left: the new ledger
// of --seal-ledger, its masked notification, or a door's new notification.
bool IsReplacement(std::string_view meant) {
  const std::string upper = UpperAscii(meant);
  return upper == "BBSTALLY.TLY.NEW" || upper == "LASTCALL.TLY.NEW" || upper == "LASTCALL.TLY";
}
bool IsDoorFile(std::string_view meant) {
  return IsLedger(meant) || IsReplacement(meant);
}
// In the door's folder of temporaries every file is a temporary of the
// file service's; beside the files, only the door's own names are.
bool InTemporaries(const Leftover& l) {
  return l.path.find(std::string("/") + kTemporariesFolder + "/") != std::string::npos ||
         l.path.starts_with(std::string(kTemporariesFolder) + "/");
}
bool Any(std::string_view) {
  return true;
}
// A temporary of another file (a drop file written back) whose writer was
// killed before its rename: the file is as it was.
bool IsOtherReplacement(const Leftover& l) {
  return !IsDoorFile(l.meant.substr(l.meant.rfind('/') + 1)) && InTemporaries(l);
}

// "YYYYMMDD HH:MM:SS" of the notification's order time, "" when it has none.
std::string OrderTimeOf(std::string_view notice) {
  constexpr std::string_view kField = "Time & Date Ordered: ";
  const size_t at = notice.find(kField);
  if (at == std::string_view::npos || notice.size() < at + kField.size() + 19) return "";
  const std::string_view t = notice.substr(at + kField.size(), 19);  // HH:MM:SS MM-DD-YYYY
  return std::string(t.substr(15, 4)) + std::string(t.substr(9, 2)) + std::string(t.substr(12, 2)) +
         " " + std::string(t.substr(0, 8));
}
bool IsSealedRecord(std::string_view meant) {
  return meant.ends_with(".age");
}

// `e` in the error log, whose line field names the file.
void LogLeftover(Door& d, const DosError& e) {
  try {
    d.files.AppendLocked("GATEWR.ERR", ErrorLogLine(e, d.clock.DateText(), d.clock.TimeText()),
                         0644, Narrowing::kKeep);
  } catch (const DosError& failure) {
    d.log.Write("GATEWR.ERR could not be written: " + failure.detail);
  }
}

// The leftover is named in the error log, and stays for the sysop.
void LogKept(Door& d, const Leftover& l) {
  const DosError e{62, 0, l.path + " is left over from a door killed while recording",
                   "left over " + l.path};
  d.log.Write(e.detail + "; it stays for the sysop");
  LogLeftover(d, e);
}

// What a sealed record still marked as being recorded says: its door ended
// after it was in place and before its ledger line was surely written.
std::string UnledgeredText(const Leftover& l) {
  return l.meant + " was sealed by a door that ended before its ledger line was written: " +
         "the order may be in no ledger line (tallimar --unseal shows it)";
}

bool Empty(const Leftover& l) {
  return l.size == 0;
}
// Larger than the door reads whole: its bytes were not read.
bool Large(const Leftover& l) {
  return l.size > l.bytes.size();
}

// Whole ledger lines go to the end of the ledger, unless they are its end
// already (a door killed after appending them, before removing the leftover).
LeftoverFate SettleLedgerLines(Door& d, const Leftover& l) {
  if (Empty(l)) {
    return l.ageSeconds > kEmptyLeftoverSeconds ? LeftoverFate::kRemove : LeftoverFate::kKeep;
  }
  if (Large(l) || !l.bytes.ends_with("\r\n")) {
    LogKept(d, l);
    return LeftoverFate::kKeep;
  }
  try {
    if (std::optional<std::string> ledger = d.files.Resolve(kLedger)) {
      const uint64_t size = d.files.Size(*ledger);
      if (size >= l.bytes.size() &&
          d.files.ReadAt(*ledger, size - l.bytes.size(), l.bytes.size()) == l.bytes) {
        return LeftoverFate::kRemove;
      }
    }
    d.files.AppendLocked(kLedger, l.bytes, 0600, Narrowing::kToCreateMode);
  } catch (const DosError& e) {
    d.log.Write("the leftover " + l.path + " could not be appended to the ledger: " + e.detail);
    LogKept(d, l);
    return LeftoverFate::kKeep;
  }
  d.log.Write("the leftover " + l.path + " is appended to the ledger");
  return LeftoverFate::kRemove;
}

// A replacement killed before its rename: the file it was to replace is as
// it was, so a new ledger or masked notification of --seal-ledger goes (a
// rerun makes it again); a door's new notification is put in place unless
// the one there now is of a later order.
LeftoverFate SettleReplacement(Door& d, const Leftover& l) {
  if (Empty(l)) {
    return l.ageSeconds > kEmptyLeftoverSeconds ? LeftoverFate::kRemove : LeftoverFate::kKeep;
  }
  // Whatever its size: a ledger rewritten whole may be far larger than a text file.
  if (UpperAscii(l.meant.substr(l.meant.rfind('/') + 1)) != "LASTCALL.TLY") {
    d.log.Write("the leftover " + l.path + " is removed: the file it was to replace is as it was");
    return LeftoverFate::kRemove;
  }
  if (Large(l)) {
    LogKept(d, l);
    return LeftoverFate::kKeep;
  }
  try {
    std::string now = d.files.Resolve(kNotice) ? d.files.ReadAll(kNotice) : std::string();
    const bool newer = !now.empty() && OrderTimeOf(now) > OrderTimeOf(l.bytes);
    seal::Wipe(now);
    if (!newer) d.files.ReplaceLocked(kNotice, l.bytes, 0600);
    d.log.Write("the leftover " + l.path +
                (newer ? " is removed: a later notification is in place"
                       : " is put in place as " + l.meant));
  } catch (const DosError& e) {
    d.log.Write("the leftover " + l.path + " could not be put in place: " + e.detail);
    LogKept(d, l);
    return LeftoverFate::kKeep;
  }
  return LeftoverFate::kRemove;
}

LeftoverFate SettleSealedRecord(Door& d, LedgerJudge& judge, const Leftover& l) {
  if (Empty(l)) {
    return l.ageSeconds > kEmptyLeftoverSeconds ? LeftoverFate::kRemove : LeftoverFate::kKeep;
  }
  std::optional<LedgerBinding> binding = LedgerRecordBinding(l.meant);
  if (l.linked && !binding) {
    // Named once, then its mark goes: the record itself stays in place.
    const DosError e{62, 0, UnledgeredText(l), "sealed " + l.meant};
    d.log.Write(e.detail);
    LogLeftover(d, e);
    return LeftoverFate::kRemove;
  }
  if (binding) {
    // A record of --seal-ledger belongs only if the ledger was masked after it.
    LeftoverFate fate = LeftoverFate::kKeep;
    try {
      fate = judge.Fate(*binding);
    } catch (const DosError& e) {
      d.log.Write("the ledger could not be read for the leftover " + l.path + ": " + e.detail);
    }
    if (fate == LeftoverFate::kRemove) {
      d.log.Write("the leftover " + l.path + " is removed: the ledger it was made from is clear");
      return fate;
    }
    if (fate == LeftoverFate::kKeep) {
      LogKept(d, l);
      return fate;
    }
  }
  d.log.Write("the leftover " + l.path + " is linked in as " + l.meant);
  if (!binding) {
    // A door seals the order before it writes the ledger line: one killed
    // before linking its record in wrote none.
    const DosError e{62, 0, UnledgeredText(l), "sealed " + l.meant};
    LogLeftover(d, e);
  }
  return LeftoverFate::kLinkInPlace;
}

// What the next start does with a sealed record left over, for the sysop.
std::string SealedRecordLine(LedgerJudge& judge, const Leftover& l) {
  if (Empty(l)) return l.path + " is empty: the next door start removes it";
  std::optional<LedgerBinding> binding = LedgerRecordBinding(l.meant);
  if (l.linked && !binding) return UnledgeredText(l);
  LeftoverFate fate = LeftoverFate::kLinkInPlace;
  if (binding) {
    try {
      fate = judge.Fate(*binding);
    } catch (const DosError&) {
      fate = LeftoverFate::kKeep;
    }
  }
  switch (fate) {
    case LeftoverFate::kLinkInPlace:
      return l.path + " is a sealed record: the next door start links it in as " + l.meant +
             (binding ? "" : "; its order is in no ledger line (tallimar --unseal shows it)");
    case LeftoverFate::kRemove:
      return l.path + " is a sealed record of ledger lines still clear: the next door start " +
             "removes it, and tallimar --seal-ledger seals them again";
    case LeftoverFate::kKeep:
      break;
  }
  return l.path + " is a sealed record of a ledger that has changed since: see to it by hand";
}

// Whether the leftover holds a whole card number; one too large to read
// whole is read a piece at a time, each piece overlapping the last by more
// than a ledger line.
bool HoldsWholeNumber(Door& d, const Leftover& l) {
  if (!Large(l)) return NoticeIsClear(l.bytes) || HoldsClearLedgerLine(l.bytes);
  constexpr size_t kPiece = 1024 * 1024;
  constexpr size_t kOverlap = 4096;
  try {
    for (uint64_t at = 0; at < l.size; at += kPiece - kOverlap) {
      seal::SecretText piece(d.files.ReadAt(l.path, at, kPiece));
      // A piece may begin inside a line: only whole lines after its first end count.
      std::string_view text = piece.str();
      if (at != 0) text.remove_prefix(std::min(text.size(), text.find('\n') + 1));
      if (HoldsClearLedgerLine(text)) return true;
    }
  } catch (const DosError& e) {
    d.log.Write("the leftover " + l.path + " could not be read: " + e.detail);
    return true;  // unread, so counted as holding one
  }
  return false;
}

}  // namespace

void SweepRecordLeftovers(Door& d) {
  d.files.SweepLeftovers(
      ".", Any,
      [&](const Leftover& l) {
        const std::string name = l.meant.substr(l.meant.rfind('/') + 1);
        if (!IsDoorFile(name)) {
          if (!IsOtherReplacement(l) || (Empty(l) && l.ageSeconds <= kEmptyLeftoverSeconds)) {
            return LeftoverFate::kKeep;
          }
          d.log.Write("the leftover " + l.path +
                      " is removed: the file it was to replace is as it was");
          return LeftoverFate::kRemove;
        }
        return IsLedger(name) ? SettleLedgerLines(d, l) : SettleReplacement(d, l);
      },
      FolderVisit::kChange);
  LedgerJudge judge(d.files);
  d.files.SweepLeftovers(
      kSealedDir, IsSealedRecord,
      [&](const Leftover& l) { return SettleSealedRecord(d, judge, l); }, FolderVisit::kChange);
}

std::vector<LeftoverLine> RecordLeftovers(Door& d) {
  std::vector<LeftoverLine> lines;
  LedgerJudge judge(d.files);
  d.files.SweepLeftovers(
      ".", Any,
      [&](const Leftover& l) {
        const std::string name = l.meant.substr(l.meant.rfind('/') + 1);
        if (!IsDoorFile(name)) {
          if (IsOtherReplacement(l)) {
            lines.push_back({l.path + " is a replacement of " + name +
                                 " never renamed in: the next door start removes it",
                             HoldsWholeNumber(d, l)});
          }
          return LeftoverFate::kKeep;
        }
        const bool whole = HoldsWholeNumber(d, l);
        std::string text;
        if (Empty(l)) {
          text = l.path + " holds nothing: the next door start removes it";
        } else if (IsLedger(name)) {
          text = l.path + (!Large(l) && l.bytes.ends_with("\r\n")
                               ? " holds whole ledger lines: the next door start appends them "
                                 "to the ledger"
                               : " holds part of a ledger line: see to it by hand");
        } else if (UpperAscii(name) == "LASTCALL.TLY") {
          text = l.path +
                 " is a notification not put in place: the next door start puts it in "
                 "place, unless a later one is there";
        } else {
          text = l.path + " is a replacement of " + name.substr(0, name.size() - 4) +
                 " never renamed in: the next door start removes it";
        }
        lines.push_back({text, whole});
        return LeftoverFate::kKeep;
      },
      FolderVisit::kLookOnly);
  d.files.SweepLeftovers(
      kSealedDir, IsSealedRecord,
      [&](const Leftover& l) {
        lines.push_back({SealedRecordLine(judge, l), false});
        return LeftoverFate::kKeep;
      },
      FolderVisit::kLookOnly);
  return lines;
}

}  // namespace tallimar
