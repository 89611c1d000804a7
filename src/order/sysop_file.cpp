#include "order/sysop_file.h"

#include "text/dos_error.h"

namespace tallimar {
using namespace gatewright;

std::optional<SysopFile> ReadSysopFile(FileService& files, const Environment& env,
                                       std::string_view name, Spelling spelling,
                                       std::string_view variable, std::string_view what) {
  const std::optional<std::string> set = env.Get(variable);
  const bool named = set && !set->empty();
  const std::string file = named ? *set : std::string(name);
  std::optional<std::string> text;
  try {
    text = files.ReadGuarded(file, named ? Spelling::kAnyCase : spelling);
  } catch (const DosError& e) {
    throw DosError{e.number, 0, std::string(what) + ": " + e.detail,
                   e.failed.empty() ? "read " + file : e.failed};
  }
  if (!text) {
    // A sysop who names a file means it to be used: a missing one is no
    // reason to go on as if there were none.
    if (named) {
      throw DosError{
          53, 0, std::string(what) + " " + file + " (" + std::string(variable) + ") is not there",
          "find " + file};
    }
    return std::nullopt;
  }
  return SysopFile{files.Resolve(file).value_or(file), std::move(*text)};
}

}  // namespace tallimar
