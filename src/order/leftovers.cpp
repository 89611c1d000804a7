#include "order/leftovers.h"

#include "display/DISPLAY.h"
#include "order/ledger_records.h"
#include "order/sealing.h"
#include "platform/debug_log.h"
#include "text/dos_error.h"
#include "text/text_util.h"

namespace tallimar {

namespace {

constexpr const char* kLedger = "BBSTALLY.TLY";

bool IsLedger(std::string_view meant) {
  return UpperAscii(meant) == kLedger;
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
      ".", IsLedger, [&](const Leftover& l) { return SettleLedgerLines(d, l); }, false);
  LedgerJudge judge(d.files);
  d.files.SweepLeftovers(
      kSealedDir, IsSealedRecord,
      [&](const Leftover& l) { return SettleSealedRecord(d, judge, l); }, false);
}

std::vector<std::string> RecordLeftovers(Door& d) {
  std::vector<std::string> lines;
  LedgerJudge judge(d.files);
  d.files.SweepLeftovers(
      ".", IsLedger,
      [&](const Leftover& l) {
        lines.push_back(l.path + " holds " +
                        (l.bytes.ends_with("\r\n") ? "whole ledger lines: the next door start "
                                                     "appends them to the ledger"
                         : l.bytes.empty()         ? "nothing: the next door start removes it"
                                                   : "part of a ledger line: see to it by hand"));
        return LeftoverFate::kKeep;
      },
      true);
  d.files.SweepLeftovers(
      kSealedDir, IsSealedRecord,
      [&](const Leftover& l) {
        lines.push_back(SealedRecordLine(judge, l));
        return LeftoverFate::kKeep;
      },
      true);
  return lines;
}

}  // namespace tallimar
