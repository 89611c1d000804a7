// The setup check's configuration part: the framework's lines as start-up
// reads them, the door's settings, the screens, the item list and the
// GATEWRIGHT_ settings of the environment.
#include "app/checker.h"

namespace tallimar::setup_check {

// Lines 1 to 4, as start-up reads them; false when the door would end here.
bool Checker::ReadFramework() {
  std::vector<std::string> lines;
  try {
    // Reading the file and taking lines from it fail separately: this catch means the file could
    // not be read at all, and the next one that it ran out of lines.
    lines = SplitTextLines(d_.files.ReadAll(req_.configPath));
  } catch (const DosError& e) {
    r_.Error("configuration " + req_.configPath + ": cannot be read, " + Failure(e) +
             ": the door ends at start");
    return false;
  }
  configLines_ = lines.size();
  // The position starts at 0 and is shared state: the four reads below move it on, and
  // CheckSettings later carries on from wherever it stands. Reading a line out of order here would
  // shift every later one.
  d_.config = ConfigInput{lines, 0};
  try {
    line1_ = ReadConfigLine(d_);
    bbsName_ = TrimBlanks(ReadConfigLine(d_));
    sysopFirst_ = TrimBlanks(ReadConfigLine(d_));
    sysopLast_ = TrimBlanks(ReadConfigLine(d_));
  } catch (const DosError& e) {
    r_.Error("configuration " + req_.configPath + ": " + std::to_string(lines.size()) +
             " lines; the door needs at least 4 before its 23 settings, " + Failure(e) +
             " at start");
    return false;
  }
  d_.rec.BbsDisplayName = bbsName_;
  d_.rec.SysopFirstName = sysopFirst_;
  d_.rec.SysopLastName = sysopLast_;
  d_.rec.SysopName = sysopFirst_ + " " + sysopLast_;
  r_.Ok("configuration " + req_.configPath + ": " + std::to_string(lines.size()) + " lines");
  return true;
}

// Which node tokens line 1 holds, and whether their variables give a value.
bool Checker::CheckTokens(const std::string& upper) {
  bool known = true;
  for (const char* name : kDropPathTokens) {
    std::string token = std::string("%") + name + "%";
    size_t p = upper.find(token);
    if (p == std::string::npos) continue;
    std::optional<std::string> value = d_.env.Get(name);
    if (value) {
      r_.Note("line 1: " + token + " is " + Quote(*value) +
              (IsNodeToken(name) && req_.node ? " (--node " + std::to_string(*req_.node) + ")"
                                              : std::string()));
    } else if (IsNodeToken(name) && !req_.node) {
      r_.Warn("line 1: " + token + " and " + name +
              " is not set here: give --node N to check the path of node N");
      known = false;
    } else {
      r_.Warn("line 1: " + token + " and " + name + " is not set: the token is removed");
    }
    // The search resumes just past the first hit: a token of 9 characters found at 7 is looked for
    // again from 16. One warning covers any number of repeats.
    if (upper.find(token, p + token.size()) != std::string::npos) {
      r_.Warn("line 1: a second " + token + " stays in the path as it is");
    }
  }
  // Judged by the text alone, whether or not the variable has a value. CheckDropFile uses it to
  // warn that all nodes would share one drop file.
  hasNodeToken_ =
      upper.find("%PCBNODE%") != std::string::npos || upper.find("%WCNODEID%") != std::string::npos;
  return known;
}

// Reads the settings from the shared position, so for GTUSER.BBS it must come after CheckDropFile,
// where the position moves past two more lines.
void Checker::CheckSettings() {
  // Taken before ReadDoorSettings moves the position. It equals the number of lines already used,
  // so it is also the number of the last of them, and the line numbers in the messages are counted
  // from it.
  size_t first = d_.config ? d_.config->next : 0;
  try {
    ReadDoorSettings(od_);
  } catch (const DosError& e) {
    // Both counts are unsigned: 10 lines with 4 used leaves 6, and the test gives 0 where the
    // subtraction would wrap round to a huge number.
    size_t have = configLines_ > first ? configLines_ - first : 0;
    r_.Error("configuration " + req_.configPath + " holds " + std::to_string(have) + " of the " +
             std::to_string(kDoorSettingLines) + " door settings lines after line " +
             std::to_string(first) + ": " + Failure(e) + " at start");
    return;
  }
  const DoorSettings& s = od_.os.settings;
  struct Card {
    const char* name;
    const std::string& value;
  };
  const Card cards[] = {{"VISA", s.VisaOffered},
                        {"MasterCard", s.MasterCardOffered},
                        {"AmEx/Optima", s.AmexOffered},
                        {"JCB", s.JcbOffered}};
  std::string offered;
  for (size_t i = 0; i < 4; ++i) {
    const Card& c = cards[i];
    size_t line = first + 15 + i;
    if (c.value == "Y") {
      offered += (offered.empty() ? "" : ", ") + std::string(c.name);
    } else if (UpperAscii(TrimBlanks(c.value)) == "Y") {
      // Reached by values such as "y" or "Y " that look like a yes but fail the exact comparison
      // above. Any other value counts as a plain no and gets no message.
      r_.Warn("line " + std::to_string(line) + " " + Quote(c.value) + ": " + c.name +
              " is not offered; only a capital Y alone offers it");
    }
  }
  if (offered.empty()) {
    r_.Error("no card is offered (lines " + std::to_string(first + 15) + " to " +
             std::to_string(first + 18) + " of " + req_.configPath + "): a caller can only quit");
  } else {
    r_.Ok("cards offered: " + offered);
  }
  std::string tagLine = "line " + std::to_string(first + kDoorSettingLines) + " (ledger tag)";
  if (TrimBlanks(s.LedgerTag) == kExampleLedgerTag) {
    r_.Warn(tagLine + " is still the example's " + Quote(s.LedgerTag) + ": edit it");
  } else if (s.LedgerTag.empty()) {
    r_.Warn(tagLine + " is empty");
  } else {
    r_.Ok(tagLine + ": " + Quote(s.LedgerTag));
  }
}

void Checker::CheckScreens() {
  try {
    // The door's own reader decides whether the file will do; the second read only counts lines
    // for the message.
    ReadScreens(od_);
    size_t n = SplitTextLines(d_.files.ReadAll("tallimar.scr")).size();
    r_.Ok("tallimar.scr: " + std::to_string(n) + " lines, three screens of " +
          std::to_string(kScreenLines) +
          (n > 3 * kScreenLines ? " (the lines after 66 are not shown)" : ""));
  } catch (const DosError& e) {
    // Error 62 means the file could be read but was too short, so it can be read again here to say
    // how many lines it has.
    if (e.number == 62) {
      size_t n = SplitTextLines(d_.files.ReadAll("tallimar.scr")).size();
      r_.Error("tallimar.scr: " + std::to_string(n) + " lines, the door needs " +
               std::to_string(3 * kScreenLines) + ": " + Failure(e) + " at start");
    } else {
      r_.Error(std::string("tallimar.scr: ") + (Unreadable(e) ? "cannot be read, " : "") +
               Failure(e) + " at start");
      std::string beside = DirectoryOf(req_.configPath) + "/tallimar.scr";
      // Without a slash the configuration lies in the current directory, and the file beside it
      // would be the very one that just failed.
      if (req_.configPath.find('/') != std::string::npos && probe_.Probe(beside).regular) {
        r_.Note(beside +
                " is beside the configuration: run the check in that directory, "
                "where the BBS starts the door");
      }
    }
  }
}

void Checker::CheckItems() {
  // Declared outside the try so that the error 62 message can still give the announced count.
  int announced = 0;
  try {
    std::vector<std::string> lines = SplitTextLines(d_.files.ReadAll("subscrib.lst"));
    // Must come before front(), which is undefined on an empty vector.
    if (lines.empty()) {
      r_.Error("subscrib.lst is empty: error 62 (Input Past End) at the item question");
      return;
    }
    // Set before ReadItemList runs, because that call is what throws when the list ends early.
    announced = NumericValue16(lines.front());
    ReadItemList(od_);
  } catch (const DosError& e) {
    if (e.number == 62) {
      r_.Error("subscrib.lst: announces " + std::to_string(announced) +
               " items and ends before the last one: " + Failure(e) + " at the item question");
    } else {
      r_.Error(std::string("subscrib.lst: ") + (Unreadable(e) ? "cannot be read, " : "") +
               Failure(e) + " at the item question");
    }
    return;
  }
  if (announced > kMaxItems) {
    r_.Warn("subscrib.lst announces " + std::to_string(announced) + " items; the door offers " +
            "the first " + std::to_string(kMaxItems));
  }
  if (od_.os.ItemCount < 1) {
    r_.Error("subscrib.lst offers no item: a caller can never get past the item question");
    return;
  }
  r_.Ok("subscrib.lst: " + std::to_string(od_.os.ItemCount) + " items");
  for (size_t i = 0; i < od_.os.items.size(); ++i) {
    const Item& it = od_.os.items[i];
    r_.Note("item " + std::to_string(i + 1) + ": " + Quote(TrimBlanks(it.ItemName)) + " at " +
            Quote(TrimBlanks(it.ItemPrice)));
  }
}

void Checker::CheckEnvironment() {
  // The set drops duplicate names and sorts the rest, so a setting is reported once and in a
  // steady order.
  std::set<std::string> names(req_.environmentNames.begin(), req_.environmentNames.end());
  for (const std::string& name : names) {
    // Chosen by prefix rather than from the tables, so that a misspelled setting also reaches
    // CheckSetting and is warned of.
    if (name.starts_with("GATEWRIGHT_")) CheckSetting(name);
  }
  for (const char* name : {"PCBDRIVE", "PCBDIR", "PCBNODE", "WCNODEID", "PCBDAT", "IRQ"}) {
    if (std::optional<std::string> v = d_.env.Get(name)) {
      bool fromNode = req_.node && IsNodeToken(name);
      r_.Note(std::string(name) + "=" + *v + (fromNode ? " (--node)" : ""));
    }
  }
}

void Checker::CheckSetting(const std::string& name) {
  const std::string value = d_.env.Get(name).value_or("");
  const std::string head = name + "=" + value + ": ";
  // The framework's table is searched first, so its entry wins if a name fits both. The match also
  // carries the suffix of the name, used below as the drive or the port.
  std::optional<SettingMatch> match = FindSetting(kFrameworkSettings, name);
  if (!match) match = FindSetting(kOrderSettings, name);
  if (!match) {
    r_.Warn(head + "not a setting the door knows; it does nothing");
    return;
  }
  const Setting& s = *match->setting;
  switch (s.form) {
    case SettingForm::kTerminal: CheckTerminalSetting(s, value, head); break;
    case SettingForm::kSwitch:
      if (value == "1") {
        r_.Note(head + std::string(s.help));
      } else {
        r_.Warn(head + "only 1 switches telnet on; this value does nothing");
      }
      break;
    case SettingForm::kLinkAddress: CheckLinkSetting(s, value, head, match->suffix); break;
    case SettingForm::kDirectory:
      if (probe_.Probe(value).directory) {
        r_.Note(head + "drive " + match->suffix + ": " + std::string(s.help));
      } else {
        r_.Warn(head + "drive " + match->suffix + ": stands for a directory that is not there");
      }
      break;
    case SettingForm::kCharset: CheckCharsetSetting(value, head); break;
    case SettingForm::kNodeNumber: CheckNodeSetting(s, value, head); break;
    case SettingForm::kFile:
      r_.Note(head + std::string(s.help) +
              (s.fallback.empty() ? "" : ", in place of " + std::string(s.fallback)));
      break;
    case SettingForm::kMilliseconds:
      // Warns whatever the value is, and shows the limit DeliveryLimitMs works out rather than the
      // raw text.
      r_.Warn(head + "for tests only: the delivery command is ended after " +
              std::to_string(DeliveryLimitMs(d_.env)) + " ms, not 60 s");
      break;
  }
}

void Checker::CheckTerminalSetting(const Setting& s, const std::string& value,
                                   const std::string& head) {
  if (value.empty()) {
    r_.Note(head + "empty, the same as unset");
  } else if (value == "none") {
    r_.Note(head + "no sysop console");
  } else if (!probe_.Probe(value).exists) {
    r_.Warn(head + "no such terminal: the door runs without a console");
  } else {
    r_.Note(head + std::string(s.help));
  }
}

void Checker::CheckLinkSetting(const Setting& s, const std::string& value,
                               const std::string& head, const std::string& port) {
  try {
    // Throws DosError on a malformed value, which the catch below reports with the same error 68
    // as a missing device.
    const LinkAddress link = ParseLinkAddress(value);
    // The door opens a device path as it stands: one that is not there
    // ends the call with error 68 as surely as a malformed value.
    if (link.kind == LinkAddress::Kind::kDevice && !probe_.Probe(link.path).exists) {
      r_.Error(head + "no such device: error 68 when the door opens port " + port);
    } else {
      // A descriptor or a tcp address arrives here on its form alone; only a device path is
      // probed.
      r_.Note(head + "port " + port + " " + std::string(s.help));
    }
  } catch (const DosError&) {
    r_.Error(head +
             "not a device path, fd:N or tcp:HOST:PORT: error 68 when the door "
             "opens port " +
             port);
  }
}

void Checker::CheckCharsetSetting(const std::string& value, const std::string& head) {
  // Trimmed and in capitals, so " utf-8 " and "UTF-8" are the same choice.
  const std::string v = UpperAscii(TrimBlanks(value));
  if (v == "CP437") {
    r_.Note(head + "every caller gets CP437, its terminal not asked");
  } else if (v == "UTF-8" || v == "UTF8") {
    r_.Note(head + "every caller gets UTF-8, its terminal not asked");
  } else if (v.empty() || v == "AUTO") {
    r_.Note(head + "each caller's terminal is asked whether it shows UTF-8");
  } else {
    r_.Warn(head + "not auto, cp437 or utf-8: each caller's terminal is asked, as with auto");
  }
}

void Checker::CheckNodeSetting(const Setting& s, const std::string& value,
                               const std::string& head) {
  // Digits only, so "+5" and " 5" fail, and at most five of them, so the largest value, 99999,
  // fits an int. Leading zeros count towards the five: "000007" is refused.
  const bool number = !value.empty() && value.size() <= 5 &&
                      value.find_first_not_of("0123456789") == std::string::npos;
  // The form is tested first because std::stoi throws on text without digits or on a number too
  // large. "0" and "65536" pass the form and fail the range.
  if (number && std::stoi(value) >= 1 && std::stoi(value) <= 65535) {
    r_.Note(head + std::string(s.help));
  } else {
    r_.Warn(head + "not a node number from 1 to 65535: the door goes on as if it were unset");
  }
}

}  // namespace tallimar::setup_check
