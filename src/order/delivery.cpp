/*
 * Turns one line of a sysop's file into a command and hands it the recorded orders. LoadDelivery
 * runs first and keeps what ReadDelivery returns in the order state; without it StartDelivery does
 * nothing. For an order, StartDelivery has DeliveryJob build input, limits and environment from
 * that command, the order state and the DeliveredOrder, then passes the job on with four strings
 * that identify the order. DeliveryEnded gets those strings back by position and logs how the
 * command ended. A bad file throws DosError at start-up, while a failed delivery is just logged.
 */
#include "order/delivery.h"

#include <cerrno>

#include "display/DISPLAY.h"
#include "order/clear_numbers.h"
#include "order/command_words.h"
#include "order/order_settings.h"
#include "order/sysop_file.h"
#include "platform/debug_log.h"
#include "platform/posix_file_service.h"
#include "platform/system_log.h"
#include "text/dos_error.h"
#include "text/text_lines.h"
#include "text/text_util.h"

namespace tallimar {
using namespace gatewright;

namespace {

// An empty path, or one from the root, comes back unchanged, and so does a relative one when the
// door's directory is not known.
std::string Absolute(const Door& d, const std::string& path) {
  if (path.empty() || path.starts_with("/") || d.DoorDirectory.empty()) return path;
  return d.DoorDirectory + "/" + path;
}

// A value an environment can carry: no NUL byte.
std::string EnvValue(std::string value) {
  // Environment entries end at their first NUL, so one left inside would cut the value short
  // there.
  std::erase(value, '\0');
  return value;
}

// Picks the error number for the GATEWR.ERR entry; an end that is neither a timeout nor a failed
// start, such as a failing exit, falls to 57.
int DosNumberOf(const CommandEnd& end) {
  switch (end.kind) {
    case CommandEnd::Kind::kTimedOut:
      return 24;  // Device Timeout
    case CommandEnd::Kind::kNotStarted:
      return DosErrorNumber(end.code);
    default:
      return 57;  // Device I/O Error
  }
}

}  // namespace

std::string DeliverFileName(const Door& d) {
  // A variable that is set but empty counts as not set.
  std::optional<std::string> named = d.env.Get(kDeliverSetting.name);
  return named && !named->empty() ? *named : std::string(kDeliverFile);
}

std::optional<std::string> OtherSpellingOfDeliverFile(Door& d) {
  const std::optional<std::string> named = d.env.Get(kDeliverSetting.name);
  if (named && !named->empty()) return std::nullopt;
  std::optional<std::string> found = d.files.Resolve(kDeliverFile);
  // The exact spelling is the one ReadDelivery opens itself, so there is nothing to report for it.
  if (!found || *found == kDeliverFile) return std::nullopt;
  return found;
}

std::optional<DeliveryCommand> ReadDelivery(OrderDoor& od) {
  Door& d = od.door;
  // The rules of the recipients file: only a name that is not there at all
  // means no delivery; one that is there and cannot be read is a fault. The
  // file is looked for by its own spelling only: most boards have none, and
  // a search for another spelling would read the door's folder at every
  // start, however many files it holds (--check names a file of another
  // spelling, which the door leaves alone).
  std::optional<SysopFile> file = ReadSysopFile(d.files, d.env, kDeliverFile, Spelling::kAsGiven,
                                                kDeliverSetting.name, "delivery file");
  if (!file) return std::nullopt;
  const std::string text = std::move(file->text);
  const std::string found = file->path;
  DeliveryCommand command;
  command.file = found;
  const std::vector<std::string> lines = SplitTextLines(text);
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string line = TrimBlanks(lines[i]);
    if (line.empty() || line.starts_with("#")) continue;
    const std::string where = found + " line " + std::to_string(i + 1);
    // The line number doubles as the "already have one" mark: it stays 0 until a command is taken,
    // which works because lines count from 1.
    if (command.line != 0) {
      throw DosError{2, 0,
                     "delivery file " + where +
                         ": a second command; the file holds one command "
                         "line (line " +
                         std::to_string(command.line) + ")"};
    }
    // The untrimmed line is split, so a fault's column counts from the line's real start,
    // indentation included.
    CommandWords split = SplitCommandWords(lines[i]);
    if (!split.fault.empty()) {
      throw DosError{2, 0,
                     "delivery file " + where +
                         (split.column ? ", column " + std::to_string(split.column) : "") + ": " +
                         split.fault};
    }
    command.line = int(i + 1);
    command.words = std::move(split.words);
  }
  if (command.line == 0) {
    throw DosError{2, 0, "delivery file " + found + ": no command line in it"};
  }
  // With no starter there is nothing to search with, so the program stays as the sysop wrote it.
  if (od.commands == nullptr) {
    command.program = command.words[0];
    return command;
  }
  // DeliveryJob falls back to the same default PATH, so the lookup and the running command agree;
  // a PATH that is set but empty is used as it is.
  ProgramLookup program =
      od.commands->FindProgram(command.words[0], d.env.Get("PATH").value_or(kDefaultPath));
  if (!program.path) {
    throw DosError{program.dosError, 0,
                   "delivery file " + found + " line " + std::to_string(command.line) +
                       ": the program cannot be run: " + program.why};
  }
  command.program = *program.path;
  return command;
}

std::string ShownCommand(const std::string& program, const std::vector<std::string>& words) {
  auto quoted = [](const std::string& w) {
    // An empty word must be quoted, or it would vanish from the shown line.
    if (!w.empty() && w.find_first_of(" \t'\"\\$`;&|<>()*?[]{}!#~=") == std::string::npos) return w;
    std::string q = "'";
    // A single quote cannot stand inside single quotes: the quotes are closed, an escaped one
    // added, and opened again, so it's shows as 'it'\''s'.
    for (char c : w) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
  };
  std::string text = quoted(program);
  // Word 0 is the program as written; the found path has already taken its place.
  for (size_t i = 1; i < words.size(); ++i) text += " " + quoted(words[i]);
  return text;
}

void LoadDelivery(OrderDoor& od) {
  od.os.Delivery = ReadDelivery(od);
  if (od.os.Delivery) {
    od.door.log.Write("delivery on: " + od.os.Delivery->program + " (" + od.os.Delivery->file +
                      " line " + std::to_string(od.os.Delivery->line) + ")");
  }
}

int64_t DeliveryLimitMs(const Environment& env) {
  const std::string text = TrimBlanks(env.Get(kDeliverTimeoutSetting.name).value_or(""));
  // At most five digits keeps the conversion below from overflowing, and the digit test refuses
  // signs and fractions: "-5" gives the default limit.
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
    return kCommandLimitMs;
  const int64_t ms = std::stoll(text);
  // Only ever shorter: the setting is for tests, not a way to keep commands longer.
  return ms >= 1 && ms < kCommandLimitMs ? ms : kCommandLimitMs;
}

std::string IsoTimeOf(const RecordTime& at) {
  // The cuts below rely on these lengths; a date or time of another length is passed on as it
  // stands.
  if (at.date.size() != 10 || at.time.size() != 8) return at.date + " " + at.time;
  return at.date.substr(6, 4) + "-" + at.date.substr(0, 2) + "-" + at.date.substr(3, 2) + "T" +
         at.time;
}

// Works on text, so no rounding can creep in: "$1,234.5" becomes whole "1234" and part "5", padded
// to "50", giving "123450".
std::string CentsOf(const std::string& price) {
  std::string text = TrimBlanks(price);
  if (text.starts_with("$")) text = TrimBlanks(text.substr(1));
  std::erase(text, ',');
  const size_t point = text.find('.');
  std::string whole = text.substr(0, point);
  std::string part = point == std::string::npos ? "" : text.substr(point + 1);
  auto digits = [](const std::string& s) {
    // An empty text passes too, which lets "25." and ".5" through as 2500 and 50.
    return s.find_first_not_of("0123456789") == std::string::npos;
  };
  // A second point ends up in the part and is refused there. Fifteen whole digits make at most 17
  // digits of cents, which fit a signed 64-bit number.
  if ((whole.empty() && part.empty()) || !digits(whole) || !digits(part) || part.size() > 2 ||
      whole.size() > 15)
    return "";
  part.resize(2, '0');
  std::string cents = (whole.empty() ? "0" : whole) + part;
  // "0.05" is "005" here and becomes "5"; all zeros become a single "0".
  const size_t lead = cents.find_first_not_of('0');
  return lead == std::string::npos ? "0" : cents.substr(lead);
}

DetachedCommand DeliveryJob(OrderDoor& od, const DeliveryCommand& command,
                            const DeliveredOrder& order) {
  Door& d = od.door;
  DetachedCommand job;
  job.program = command.program;
  job.args = command.words;
  // Masked whatever the notification holds: a command that must have the
  // whole number (sealing off) reads the file TALLIMAR_NOTIFICATION names.
  job.input = MaskNotice(order.notice);
  job.limitMs = DeliveryLimitMs(d.env);
  // A shortened limit shortens the grace time too, so the grace never exceeds the limit.
  job.graceMs = std::min(kCommandGraceMs, job.limitMs);
  // A variable the door lacks is left out, not passed as empty.
  for (const std::string& name : kDeliveryPassedVariables) {
    if (std::optional<std::string> v = d.env.Get(name)) job.environment.push_back(name + "=" + *v);
  }
  if (!d.env.Get("PATH")) job.environment.push_back(std::string("PATH=") + kDefaultPath);
  const Order& o = od.os.order;
  auto set = [&](const HandedVariable& v, const std::string& value) {
    job.environment.push_back(std::string(v.name) + "=" + EnvValue(value));
  };
  set(kNodeHanded, std::to_string(d.rec.NodeNumber));
  set(kTimeHanded, IsoTimeOf(order.at));
  set(kItemHanded, TrimBlanks(o.OrderItem));
  set(kAmountHanded, CentsOf(o.PriceText));
  set(kMaskedNumberHanded, order.maskedNumber);
  // With sealing off the variable is absent, so a command can test for its presence.
  if (!order.sealedPath.empty()) {
    set(kSealedHanded,
        Absolute(d, d.files.Resolve(order.sealedPath).value_or(order.sealedPath)));
  }
  set(kLedgerHanded, Absolute(d, d.files.Resolve("BBSTALLY.TLY").value_or("BBSTALLY.TLY")));
  // The notification's letters are CP437 bytes, as every file of the door
  // holds them; a command that mails or shows them converts from this.
  set(kCharsetHanded, "CP437");
  set(kNotificationHanded,
      !order.noticePath.empty()
          ? order.noticePath
          : Absolute(d, d.files.Resolve("lastcall.tly").value_or("lastcall.tly")));
  if (order.test) set(kTestHanded, "1");
  return job;
}

std::string DeliveryFailureText(int node, const RecordTime& at, const std::string& program,
                                const CommandEnd& end) {
  return "delivery of the order of node " + std::to_string(node) + " at " + at.date + " " +
         at.time + " failed: " + program + " " + end.Describe() +
         "; the order is kept in the files";
}

void DeliveryEnded(const CommandEnd& end, const std::vector<std::string>& about,
                   CardFileWriter& files, Clock& clock, const DebugLog& log) {
  // The entries are read by position, so their order must match the list StartDelivery passes.
  if (about.size() != 4) return;
  const std::string& node = about[0];
  // The time goes in first here, although the date comes first in the list.
  const RecordTime at{about[2], about[1]};
  const std::string& program = about[3];
  if (end.Succeeded()) {
    log.Write("delivery of the order of node " + node + " at " + at.date + " " + at.time +
              ": done");
    return;
  }
  // The node must be a decimal number, or the conversion throws; StartDelivery writes it with
  // to_string.
  const std::string text = DeliveryFailureText(std::stoi(node), at, program, end);
  log.Write(text);
  SystemLogError(text);
  const DosError e{DosNumberOf(end), 0, text,
                   "delivery of node " + node + "'s order of " + at.date + " " + at.time};
  // The debug log and system log already have the failure by now, so an error file that cannot be
  // written does not lose it.
  try {
    // Masked order facts go into it: kept to the door's account, as card files are.
    files.AppendLocked("GATEWR.ERR", ErrorLogLine(e, clock.DateText(), clock.TimeText()), 0600,
                       Narrowing::kToCreateMode);
  } catch (const DosError& failure) {
    log.Write("GATEWR.ERR could not be written: " + failure.detail);
  }
}

void StartDelivery(OrderDoor& od, const DeliveredOrder& order) {
  Door& d = od.door;
  if (!od.os.Delivery || od.commands == nullptr) return;
  // Item and price are taken from the order state, so it must still hold this order when the job
  // is built.
  const DetachedCommand job = DeliveryJob(od, *od.os.Delivery, order);
  const int node = d.rec.NodeNumber;
  d.log.Write("delivery of the order of node " + std::to_string(node) + " at " + order.at.date +
              " " + order.at.time + ": starting " + job.program);
  od.commands->Start(job, {std::to_string(node), order.at.date, order.at.time, job.program});
}

}  // namespace tallimar
