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

// The leftover is named in the error log, whose line field names the file.
void LogKept(Door& d, const Leftover& l) {
  const DosError e{62, 0, l.path + " is left over from a door killed while recording",
                   "left over " + l.path};
  DebugLog(e.detail + "; it stays for the sysop");
  try {
    d.files.AppendLocked("GATEWR.ERR", ErrorLogLine(e, d.clock.DateText(), d.clock.TimeText()),
                         0644, false);
  } catch (const DosError& failure) {
    DebugLog("GATEWR.ERR could not be written: " + failure.detail);
  }
}

// Whole ledger lines go to the end of the ledger, unless they are its end
// already (a door killed after appending them, before removing the leftover).
LeftoverFate SettleLedgerLines(Door& d, const Leftover& l) {
  if (l.bytes.empty()) {
    return l.ageSeconds > kEmptyLeftoverSeconds ? LeftoverFate::kRemove : LeftoverFate::kKeep;
  }
  if (!l.bytes.ends_with("\r\n")) {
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
    d.files.AppendLocked(kLedger, l.bytes, 0600, true);
  } catch (const DosError& e) {
    DebugLog("the leftover " + l.path + " could not be appended to the ledger: " + e.detail);
    LogKept(d, l);
    return LeftoverFate::kKeep;
  }
  DebugLog("the leftover " + l.path + " is appended to the ledger");
  return LeftoverFate::kRemove;
}

// A replacement killed before its rename: the file it was to replace is as
// it was, so a new ledger or masked notification of --seal-ledger goes (a
// rerun makes it again); a door's new notification is put in place unless
// the one there now is of a later order.
LeftoverFate SettleReplacement(Door& d, const Leftover& l) {
  if (l.bytes.empty()) {
    return l.ageSeconds > kEmptyLeftoverSeconds ? LeftoverFate::kRemove : LeftoverFate::kKeep;
  }
  if (UpperAscii(l.meant.substr(l.meant.rfind('/') + 1)) != "LASTCALL.TLY") {
    DebugLog("the leftover " + l.path + " is removed: the file it was to replace is as it was");
    return LeftoverFate::kRemove;
  }
  try {
    std::string now = d.files.Resolve(kNotice) ? d.files.ReadAll(kNotice) : std::string();
    const bool newer = !now.empty() && OrderTimeOf(now) > OrderTimeOf(l.bytes);
    seal::Wipe(now);
    if (!newer) d.files.ReplaceLocked(kNotice, l.bytes, 0600);
    DebugLog("the leftover " + l.path +
             (newer ? " is removed: a later notification is in place"
                    : " is put in place as " + l.meant));
  } catch (const DosError& e) {
    DebugLog("the leftover " + l.path + " could not be put in place: " + e.detail);
    LogKept(d, l);
    return LeftoverFate::kKeep;
  }
  return LeftoverFate::kRemove;
}

LeftoverFate SettleSealedRecord(Door& d, LedgerJudge& judge, const Leftover& l) {
  if (l.bytes.empty()) {
    return l.ageSeconds > kEmptyLeftoverSeconds ? LeftoverFate::kRemove : LeftoverFate::kKeep;
  }
  if (std::optional<LedgerBinding> binding = LedgerRecordBinding(l.meant)) {
    // A record of --seal-ledger belongs only if the ledger was masked after it.
    LeftoverFate fate = LeftoverFate::kKeep;
    try {
      fate = judge.Fate(*binding);
    } catch (const DosError& e) {
      DebugLog("the ledger could not be read for the leftover " + l.path + ": " + e.detail);
    }
    if (fate == LeftoverFate::kRemove) {
      DebugLog("the leftover " + l.path + " is removed: the ledger it was made from is clear");
      return fate;
    }
    if (fate == LeftoverFate::kKeep) {
      LogKept(d, l);
      return fate;
    }
  }
  DebugLog("the leftover " + l.path + " is linked in as " + l.meant);
  return LeftoverFate::kLinkInPlace;
}

// What the next start does with a sealed record left over, for the sysop.
std::string SealedRecordLine(LedgerJudge& judge, const Leftover& l) {
  if (l.bytes.empty()) return l.path + " is empty: the next door start removes it";
  std::optional<LedgerBinding> binding = LedgerRecordBinding(l.meant);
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
      return l.path + " is a sealed record: the next door start links it in as " + l.meant;
    case LeftoverFate::kRemove:
      return l.path + " is a sealed record of ledger lines still clear: the next door start " +
             "removes it, and tallimar --seal-ledger seals them again";
    case LeftoverFate::kKeep:
      break;
  }
  return l.path + " is a sealed record of a ledger that has changed since: see to it by hand";
}

}  // namespace

void SweepRecordLeftovers(Door& d) {
  d.files.SweepLeftovers(
      ".", IsDoorFile,
      [&](const Leftover& l) {
        return IsLedger(l.meant.substr(l.meant.rfind('/') + 1)) ? SettleLedgerLines(d, l)
                                                                : SettleReplacement(d, l);
      },
      false);
  LedgerJudge judge(d.files);
  d.files.SweepLeftovers(
      kSealedDir, IsSealedRecord,
      [&](const Leftover& l) { return SettleSealedRecord(d, judge, l); }, false);
}

std::vector<LeftoverLine> RecordLeftovers(Door& d) {
  std::vector<LeftoverLine> lines;
  LedgerJudge judge(d.files);
  d.files.SweepLeftovers(
      ".", IsDoorFile,
      [&](const Leftover& l) {
        const std::string name = l.meant.substr(l.meant.rfind('/') + 1);
        const bool whole = NoticeIsClear(l.bytes) || HoldsClearLedgerLine(l.bytes);
        std::string text;
        if (l.bytes.empty()) {
          text = l.path + " holds nothing: the next door start removes it";
        } else if (IsLedger(name)) {
          text = l.path + (l.bytes.ends_with("\r\n")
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
      true);
  d.files.SweepLeftovers(
      kSealedDir, IsSealedRecord,
      [&](const Leftover& l) {
        lines.push_back({SealedRecordLine(judge, l), false});
        return LeftoverFate::kKeep;
      },
      true);
  return lines;
}

}  // namespace tallimar
