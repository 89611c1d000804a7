#include "framework/drop_file_choice.h"

#include <string>

#include "dropfile/GETSYS.h"
#include "dropfile/getsys_check.h"
#include "framework/drop_file_fault.h"
#include "framework/startup.h"
#include "text/numeric.h"
#include "text/text_util.h"

namespace gatewright {

namespace {

bool TailIs(std::string_view path, std::string_view name) { return EndsWith(path, name); }

// A missing line, or a value below 1, gives 1.
int16_t LineOrOne(Door& d, std::string* text) {
  if (!d.config || d.config->next >= d.config->lines.size()) return 1;
  std::string line = ReadConfigLine(d);
  if (text) *text = line;
  int16_t v = NumericValue16(line);
  return v < 1 ? int16_t(1) : v;
}

// The reader of `kind` itself.
void ReadByKind(Door& d, DropKind kind);

}  // namespace

DropKind DropFileKindFor(std::string_view configured) {
  // The kind is the name's, whatever case the configuration writes it in.
  const std::string upper = UpperAscii(configured);
  const std::string_view path = upper;
  const std::string_view last12 = path.size() > 12 ? path.substr(path.size() - 12) : path;
  for (const DropKindFacts& f : kDropKinds) {
    const bool chosen = f.kind == DropKind::kDorinfoDef
                            ? last12.find(f.path_end) != std::string_view::npos
                            : TailIs(path, f.path_end);
    if (chosen) return f.kind;
  }
  return DropKind::kNone;
}

void RunDropFileReader(Door& d, DropKind kind) {
  try {
    ReadByKind(d, kind);
  } catch (const DropFileFault& fault) {
    EndForDropFileFault(d, fault);
  }
}

namespace {

void ReadByKind(Door& d, DropKind kind) {
  CallerRecord& r = d.rec;
  if (kind == DropKind::kGtuserBbs) {
    std::string portText;
    r.ComPort = LineOrOne(d, &portText);
    r.ComPortText = portText;
    r.NodeNumber = LineOrOne(d, nullptr);
  }
  ReadDropFile(d, kind);
}

}  // namespace

}  // namespace gatewright
