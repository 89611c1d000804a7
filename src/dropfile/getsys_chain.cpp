// CHAIN.TXT: 29 lines, times in seconds; never written back. The file names
// no node: the node comes from the board's environment, else it is 1.
#include <algorithm>
#include <charconv>
#include <optional>
#include <string>

#include "dropfile/GETSYS.h"
#include "dropfile/line_reader.h"
#include "platform/debug_log.h"
#include "platform/settings.h"

namespace gatewright {
namespace {

constexpr DropKind kKind = DropKind::kChainTxt;
constexpr int kLocation = 130;
constexpr int kLines = 29;
// Lines up to the caller's name and time left: a shorter file is no caller.
constexpr int kNeeded = 16;

/// Whole minutes of a seconds line, the fraction dropped.
int16_t MinutesOfSeconds(DropLines& l, int n) {
  int32_t minutes = l.Int32(n) / 60;
  if (minutes > INT16_MAX) return INT16_MAX;
  if (minutes < INT16_MIN) return INT16_MIN;
  return static_cast<int16_t>(minutes);
}

// The node the board runs the door on: GATEWRIGHT_NODE (set by
// tallimar-wrapper from its -n, or by the sysop), else WWIV_INSTANCE, which
// WWIV sets to its instance number for every program it runs. 0 when neither
// holds a node number from 1 to 65535.
int32_t BoardNode(const Environment& env, const DebugLog& log) {
  for (std::string_view name : {kNodeSetting.name, std::string_view("WWIV_INSTANCE")}) {
    const std::optional<std::string> text = env.Get(name);
    if (!text || text->empty()) continue;
    int32_t v = 0;
    const char* end = text->data() + text->size();
    auto [at, ec] = std::from_chars(text->data(), end, v);
    if (ec == std::errc() && at == end && v >= 1 && v <= 65535) return v;
    log.Write(std::string(name) + " \"" + *text + "\" is not a node number from 1 to 65535");
  }
  return 0;
}

}  // namespace

void ReadChainTxt(Door& d) {
  d.rec.DropFileKind = kKind;
  CheckDropFileExists(d, d.rec.DropFilePath, kLocation);
  AtLocation(kLocation, [&] {
    CallerRecord r = d.rec;
    DropLines l(ReadDropLines(d.files, r.DropFilePath, kLines, true, kNeeded), kKind, r);
    r.UserRecordNumber = l.Int16(1);
    r.UserAlias = l[2];
    r.UserName = l[3];
    r.LastCallDate = l[8];
    r.PageLength = l.Int16(10);
    r.SecurityLevel = l.Int32(11);
    if (l[14].find('1') != std::string::npos) r.ColorOn = -1;
    r.TimeLeftAtEntry = MinutesOfSeconds(l, 16);
    r.BaudLineText = l[20];
    r.BaudRate = l[20].find("KB") != std::string::npos ? "LOCAL" : l[20];
    r.ComPort = l.Int16(21);
    r.BbsName = l[22];
    r.LogonSeconds = l.Int32(24);
    r.MinutesUsed = MinutesOfSeconds(l, 25);
    r.UploadKTotal = l.Int32(26);
    r.Uploads = l.Int32(27);
    r.DownloadKTotal = l.Int32(28);
    r.Downloads = l.Int32(29);
    r.LocalDisplay = -1;
    const int32_t node = BoardNode(d.env, d.log);
    r.NodeNumber = node > 0 ? static_cast<int16_t>(std::min<int32_t>(node, INT16_MAX)) : 1;
    r.NodeNumberRead = node;
    LogonFromClock(d, r);
    d.rec = std::move(r);
  });
}

}  // namespace gatewright
