#include "platform/settings.h"

namespace gatewright {

namespace {

bool SuffixFits(SettingSuffix kind, std::string_view rest) {
  switch (kind) {
    case SettingSuffix::kNone: return rest.empty();
    case SettingSuffix::kPortNumber:
      return !rest.empty() && rest.find_first_not_of("0123456789") == std::string_view::npos;
    case SettingSuffix::kDriveLetter: return rest.size() == 1;
  }
  return false;
}

}  // namespace

std::optional<SettingMatch> FindSetting(std::span<const Setting> table,
                                        std::string_view variable) {
  for (const Setting& s : table) {
    if (!variable.starts_with(s.name)) continue;
    const std::string_view rest = variable.substr(s.name.size());
    if (SuffixFits(s.suffix, rest)) return SettingMatch{&s, std::string(rest)};
  }
  return std::nullopt;
}

}  // namespace gatewright
