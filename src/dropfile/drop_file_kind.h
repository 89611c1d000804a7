// The kinds of drop file the door reads, and one table of what each kind is:
// the name messages call it by, the end of the path that chooses it, how its
// file goes back at the door's end, the status rows it shows, and what
// --check says of it. Data only, so every room from the display up reads it;
// the readers and writers are bound to the kinds in drop_file_io.h.
#pragma once

#include <cstdint>
#include <string_view>

namespace gatewright {

enum class DropKind : int16_t {
  kNone = 0,  // no drop file read (a local run, or before start-up chose one)
  kPcboardSys = 1,
  kUsersSys = 2,
  kDoorSys = 3,
  kCallinfoBbs = 4,
  kChainTxt = 5,
  kDorinfoDef = 6,
  kSfdoorsDat = 7,
  kUserinfoDat = 8,
  kGtuserBbs = 9,
  kTribbsSys = 10,
  kDoor32Sys = 11,
};

/// How a kind's file is written back at the door's end.
enum class WriteBack {
  kNone,           // left as the BBS wrote it
  kInPlace,        // its records rewritten where they are
  kReplacedWhole,  // the text replaced whole through a temporary file beside it
};

/// The status rows a kind shows: PCBoard's carry the sysop-next flag and the
/// ALT-N / ALT-X legend, the others the time and level keys alone.
enum class StatusRows { kPlain, kPcboard };

struct DropKindFacts {
  DropKind kind;
  std::string_view name;  // as the messages name it
  // The end of the upper-cased path that chooses the kind; DORINFOx.DEF is
  // chosen by "DORINFO" anywhere in the path's last 12 characters.
  std::string_view path_end;
  WriteBack write_back;
  StatusRows status_rows;
  std::string_view check_note;  // what --check says of the kind after its name
};

/// Every kind, in the order a path is tested against them: DOOR32.SYS first,
/// as its end "DOOR32.SYS" is no other kind's.
inline constexpr DropKindFacts kDropKinds[] = {
    {DropKind::kDoor32Sys, "DOOR32.SYS", "DOOR32.SYS", WriteBack::kNone, StatusRows::kPlain,
     "only read"},
    {DropKind::kPcboardSys, "PCBOARD.SYS", "PCBOARD.SYS", WriteBack::kInPlace, StatusRows::kPcboard,
     "written back at exit"},
    {DropKind::kUsersSys, "USERS.SYS", "USERS.SYS", WriteBack::kInPlace, StatusRows::kPcboard,
     "written back at exit"},
    {DropKind::kDoorSys, "DOOR.SYS", "DOOR.SYS", WriteBack::kReplacedWhole, StatusRows::kPlain,
     "written back at exit"},
    {DropKind::kCallinfoBbs, "CALLINFO.BBS", "CALLINFO.BBS", WriteBack::kReplacedWhole,
     StatusRows::kPlain, "written back at exit"},
    {DropKind::kChainTxt, "CHAIN.TXT", "CHAIN.TXT", WriteBack::kNone, StatusRows::kPlain,
     "only read"},
    {DropKind::kDorinfoDef, "DORINFOx.DEF", "DORINFO", WriteBack::kReplacedWhole,
     StatusRows::kPlain, "written back at exit"},
    {DropKind::kSfdoorsDat, "SFDOORS.DAT", "SFDOORS.DAT", WriteBack::kReplacedWhole,
     StatusRows::kPlain, "written back at exit"},
    {DropKind::kUserinfoDat, "USERINFO.DAT", "USERINFO.DAT", WriteBack::kReplacedWhole,
     StatusRows::kPlain, "written back at exit"},
    {DropKind::kGtuserBbs, "GTUSER.BBS", "GTUSER.BBS", WriteBack::kNone, StatusRows::kPlain,
     "only read"},
    {DropKind::kTribbsSys, "TRIBBS.SYS", "TRIBBS.SYS", WriteBack::kReplacedWhole,
     StatusRows::kPlain, "written back at exit"},
};

/// The facts of `kind`; nullptr for kNone and for a value that is no kind.
constexpr const DropKindFacts* FactsOf(DropKind kind) {
  for (const DropKindFacts& f : kDropKinds) {
    if (f.kind == kind) return &f;
  }
  return nullptr;
}

constexpr bool PcboardStatusRows(DropKind kind) {
  const DropKindFacts* f = FactsOf(kind);
  return f != nullptr && f->status_rows == StatusRows::kPcboard;
}

constexpr WriteBack WriteBackOf(DropKind kind) {
  const DropKindFacts* f = FactsOf(kind);
  return f != nullptr ? f->write_back : WriteBack::kNone;
}

}  // namespace gatewright
