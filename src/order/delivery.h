// Each recorded order handed to a command of the sysop's ("tallimar.deliver"
// in the door's directory, or the file GATEWRIGHT_DELIVER names): one command
// line, read at start-up under the rules of the recipients file and split as
// command_words.h says. Once the sealed record, the ledger line and the
// notification are written, the command is started with no shell, the
// notification with the card number masked on its standard input (sealing
// on or off, so no command mails or posts a whole number by accident), the
// notification file's path and the order's facts in TALLIMAR_* variables, under a supervisor that logs a failure; the caller is not kept
// waiting for it, and nothing it does changes the files, which stay the record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "door.h"
#include "order/delivery_command.h"
#include "order/order_door.h"
#include "order/record.h"
#include "platform/command_starter.h"

namespace tallimar {
using namespace gatewright;

/// The default delivery file, in the door's directory.
inline constexpr const char* kDeliverFile = "tallimar.deliver";

/// The variables of the door's own environment that the command gets too;
/// nothing else of it does.
inline const std::vector<std::string> kDeliveryPassedVariables = {
    "PATH", "HOME", "USER", "LOGNAME", "LANG", "LC_ALL", "LC_CTYPE", "TZ", "TMPDIR"};
/// PATH for the command when the door has none.
inline constexpr const char* kDefaultPath = "/usr/local/bin:/usr/bin:/bin";

/// GATEWRIGHT_DELIVER when set and not empty, else "tallimar.deliver".
std::string DeliverFileName(const Door& d);
/// The delivery command; nullopt when delivery is off (no file). A file that
/// is there but unfit (as for the recipients file: not a regular file, open to
/// others, another account's, unreadable), one that is named and missing, and
/// a line that cannot be run (shell syntax, a program not found or not
/// executable, no command or more than one) throw DosError naming the file
/// and the line. `od.commands` finds the program.
std::optional<DeliveryCommand> ReadDelivery(OrderDoor& od);
/// With delivery off and no file named by GATEWRIGHT_DELIVER: the one file in
/// the door's directory whose name is "tallimar.deliver" in another case,
/// which the door does not read (it looks for that spelling only). Reads the
/// directory whole, so it is for --check and --deliver-test, never a start.
std::optional<std::string> OtherSpellingOfDeliverFile(Door& d);
/// The file run and its arguments after it, each quoted where a shell would
/// need it: what the sysop reads as the command that runs.
std::string ShownCommand(const std::string& program, const std::vector<std::string>& words);
/// Reads the delivery command into the door's order state, before the first question.
void LoadDelivery(OrderDoor& od);

/// One recorded order, as the delivery command is told of it.
struct DeliveredOrder {
  RecordTime at;
  std::string notice;        // the notification as "lastcall.tly" holds it
  std::string maskedNumber;  // the card number masked
  std::string sealedPath;    // the sealed record, "" when sealing is off
  bool test = false;         // the sample order of --deliver-test
  std::string noticePath = {};  // the notification's file when it is not lastcall.tly (the sample's)
};

/// The command's time limit: 60 s, or less where GATEWRIGHT_DELIVER_TIMEOUT_MS
/// (for tests) says so.
int64_t DeliveryLimitMs(const Environment& env);
/// "2026-12-22T12:00:05" of a record's MM-DD-YYYY date and HH:MM:SS time.
std::string IsoTimeOf(const RecordTime& at);
/// The price in cents ("$25.00" and "25" are "2500"), "" when it is no amount.
std::string CentsOf(const std::string& price);
/// The file run, its words, its whole environment and its input for `order`.
DetachedCommand DeliveryJob(OrderDoor& od, const DeliveryCommand& command,
                            const DeliveredOrder& order);
/// Starts the delivery of a recorded order when delivery is on; returns at once.
void StartDelivery(OrderDoor& od, const DeliveredOrder& order);
/// The supervisor's end of a delivery (a CommandEnded): a failure logged in
/// the system log, the debug log and GATEWR.ERR. `about` is what
/// StartDelivery told it: the node, the order's date and time, the program.
void DeliveryEnded(const CommandEnd& end, const std::vector<std::string>& about,
                   CardFileWriter& files, Clock& clock, const DebugLog& log);
/// The one line that a failed delivery leaves in the system log and in
/// "GATEWR.ERR" (through the error log's line), naming the node and the order's time.
std::string DeliveryFailureText(int node, const RecordTime& at, const std::string& program,
                                const CommandEnd& end);

}  // namespace tallimar
