#include "order/screens.h"

#include <algorithm>
#include <string_view>

#include "framework/drop_file_choice.h"
#include "framework/startup.h"
#include "text/dos_error.h"
#include "text/numeric.h"
#include "text/text_lines.h"
#include "text/text_util.h"

namespace tallimar {
using namespace gatewright;

namespace {

std::vector<std::string> ReadLines(FileReader& files, std::string_view path) {
  return SplitTextLines(files.ReadAll(path));
}

// A local run has no configuration file open: the door's settings still live
// in the file named on the command line, behind the framework's own lines
// (six of them when the drop file is GTUSER.BBS, else four).
void OpenConfigForSettings(OrderDoor& od) {
  Door& d = od.door;
  std::string path = TrimBlanks(d.ConfigPath);
  if (path.empty() && !d.args.empty()) path = TrimBlanks(d.args.front());
  if (path.empty()) throw DosError{53, 0, "no configuration file named"};
  std::vector<std::string> lines = ReadLines(d.files, path);
  std::string dropFile = ExpandDropFilePath(d, lines.empty() ? std::string() : lines.front());
  size_t framework = DropFileKindFor(dropFile) == DropKind::kGtuserBbs ? 6 : 4;
  // Start-up read none of these lines, so the notification would greet nobody:
  // the sysop's name comes from lines 3 and 4 as in a remote call.
  if (d.rec.SysopFirstName.empty() && lines.size() >= 4) {
    d.rec.SysopFirstName = TrimBlanks(lines[2]);
    d.rec.SysopLastName = TrimBlanks(lines[3]);
    d.rec.SysopName = d.rec.SysopFirstName + " " + d.rec.SysopLastName;
  }
  if (lines.size() >= 2) od.os.settings.MerchantName = TrimBlanks(lines[1]);
  d.config = ConfigInput{lines, std::min(framework, lines.size())};
}

}  // namespace

void ReadDoorSettings(OrderDoor& od) {
  Door& d = od.door;
  if (!d.config) OpenConfigForSettings(od);
  std::vector<std::string> lines;
  for (int i = 0; i < kDoorSettingLines; ++i) lines.push_back(ReadConfigLine(d));
  CloseConfig(d);
  DoorSettings& s = od.os.settings;
  s.VisaOffered = lines[14];
  s.MasterCardOffered = lines[15];
  s.AmexOffered = lines[16];
  s.JcbOffered = lines[17];
  s.LedgerTag = lines[22];
  // A remote run has read line 2 at start-up, for the farewell.
  if (s.MerchantName.empty()) s.MerchantName = TrimBlanks(d.rec.BbsDisplayName);
  if (s.MerchantName.empty()) s.MerchantName = "this BBS";
}

void ReadScreens(OrderDoor& od) {
  Door& d = od.door;
  std::vector<std::string> lines = ReadLines(d.files, "tallimar.scr");
  if (lines.size() < 3 * kScreenLines) {
    // The first line that is missing is the one that failed.
    throw DosError{62, int(lines.size()) + 1,
                   "tallimar.scr holds " + std::to_string(lines.size()) + " lines; it needs " +
                       std::to_string(3 * kScreenLines)};
  }
  auto screen = [&](int n) {
    auto first = lines.begin() + n * kScreenLines;
    return std::vector<std::string>(first, first + kScreenLines);
  };
  od.os.IntroScreen = screen(0);
  od.os.ItemScreen = screen(1);
  od.os.FormScreen = screen(2);
}

void ReadItemList(OrderDoor& od) {
  Door& d = od.door;
  std::vector<std::string> lines = ReadLines(d.files, "subscrib.lst");
  if (lines.empty()) throw DosError{62, 1, "subscrib.lst is empty"};
  // The list has room for ten items; a longer announcement keeps its first ten.
  int count = std::clamp<int>(NumericValue16(lines.front()), 0, kMaxItems);
  if (lines.size() < 1 + 6 * static_cast<size_t>(count)) {
    throw DosError{62, int(lines.size()) + 1, "subscrib.lst ends before its last item"};
  }
  std::vector<Item> items;
  for (int i = 0; i < count; ++i) {
    const std::string* f = &lines[1 + 6 * i];
    items.push_back(Item{f[0].substr(0, 12), f[1].substr(0, 9), f[2].substr(0, 9),
                         f[3].substr(0, 9), f[4].substr(0, 9), f[5].substr(0, 7)});
  }
  od.os.items = std::move(items);
  od.os.ItemCount = static_cast<int16_t>(count);
}

}  // namespace tallimar
