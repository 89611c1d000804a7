#include "display/fatal_report.h"

#include <string>

#include "platform/debug_log.h"
#include "platform/system_log.h"
#include "text/text_util.h"
#include "text/visible_text.h"

namespace gatewright {

namespace {

bool StartsPath(std::string_view text, size_t at) {
  const char c = text[at];
  if (c == '/' || c == '\\') return true;
  // A DOS path with its drive: "C:\PCB\DOOR.SYS".
  return at + 2 < text.size() && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) &&
         text[at + 1] == ':' && (text[at + 2] == '\\' || text[at + 2] == '/');
}

bool EndsPath(std::string_view text, size_t at) {
  const char c = text[at];
  if (c == ' ' || c == '\t' || c == '"' || c == ')') return true;
  // A colon or comma that ends a clause, not one inside a name.
  const bool clause_end = at + 1 >= text.size() || text[at + 1] == ' ';
  return (c == ':' || c == ',') && clause_end;
}

std::string BaseName(std::string_view path) {
  const size_t cut = path.find_last_of("/\\");
  return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

/// What names the file `base`, "" when no namer knows it.
std::string NamerOf(const std::string& base, const std::vector<PathNamer>& namers) {
  for (const PathNamer& n : namers) {
    if (!n.baseName.empty() && UpperAscii(n.baseName) == UpperAscii(base)) return n.namedBy;
  }
  return {};
}

/// Each absolute path of `text` put through `change`, which is told whether
/// more of the clause follows the path.
template <typename Change>
std::string EachPath(std::string_view text, Change change) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    const bool token_start = i == 0 || text[i - 1] == ' ' || text[i - 1] == '"' ||
                             text[i - 1] == '(' || text[i - 1] == '\'';
    if (!token_start || !StartsPath(text, i)) {
      out += text[i++];
      continue;
    }
    size_t end = i;
    while (end < text.size() && !EndsPath(text, end)) ++end;
    const bool more_follows = end < text.size() && text[end] == ' ';
    out += change(text.substr(i, end - i), more_follows);
    i = end;
  }
  return out;
}

std::string Shortened(std::string_view path, std::string_view doorDir,
                      const std::vector<PathNamer>& namers, bool more_follows) {
  if (!doorDir.empty() && doorDir != "/" && path.size() > doorDir.size() + 1 &&
      path.substr(0, doorDir.size()) == doorDir && path[doorDir.size()] == '/') {
    return std::string(path.substr(doorDir.size() + 1));
  }
  // A directory's path may end in its separator.
  while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.remove_suffix(1);
  const std::string base = BaseName(path);
  if (base.empty()) return std::string(path);
  const std::string namer = NamerOf(base, namers);
  if (namer.empty()) return base;
  return base + ", " + namer + (more_follows ? "," : "");
}

}  // namespace

std::string WithoutAbsolutePaths(std::string_view text, std::string_view doorDir,
                                 const std::vector<PathNamer>& namers) {
  return EachPath(text, [&](std::string_view path, bool more_follows) {
    return Shortened(path, doorDir, namers, more_follows);
  });
}

std::string NamedPaths(std::string_view text, const std::vector<PathNamer>& namers) {
  return EachPath(text, [&](std::string_view path, bool more_follows) {
    std::string_view bare = path;
    while (bare.size() > 1 && (bare.back() == '/' || bare.back() == '\\')) bare.remove_suffix(1);
    const std::string namer = NamerOf(BaseName(bare), namers);
    if (namer.empty()) return std::string(path);
    return std::string(path) + ", " + namer + (more_follows ? "," : "");
  });
}

std::string ConfigShownName(const Door& d) {
  return WithoutAbsolutePaths(d.ConfigPath, d.DoorDirectory, {});
}

std::vector<PathNamer> KnownNamers(const Door& d) {
  std::vector<PathNamer> namers;
  if (!d.rec.DropFilePath.empty()) {
    namers.push_back({BaseName(d.rec.DropFilePath), "line 1 of " + ConfigShownName(d)});
  }
  if (!d.ConfigPath.empty()) {
    namers.push_back({BaseName(d.ConfigPath), "named on the command line"});
  }
  return namers;
}

void SendFatalReport(Door& d, const std::string& full) {
  d.log.Write(full);
  const std::string node =
      d.rec.NodeNumber > 0 ? "node " + std::to_string(d.rec.NodeNumber) : "node not yet known";
  SystemLogError(full + " (" + node + ")");
  // CP437 as the console takes every line: it shows them in its own set.
  d.terminal.Report(VisibleText(WithoutAbsolutePaths(full, d.DoorDirectory, KnownNamers(d)),
                                OutputCharset::kCp437));
}

}  // namespace gatewright
