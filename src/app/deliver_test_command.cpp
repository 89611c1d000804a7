#include "app/deliver_test_command.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "app/inert_services.h"
#include "console/console_screen.h"
#include "order/delivery.h"
#include "order/order_settings.h"
#include "order/record.h"
#include "order/sealing.h"
#include "platform/posix_clock.h"
#include "platform/posix_command_starter.h"
#include "platform/posix_environment.h"
#include "platform/posix_file_service.h"
#include "seal/age_seal.h"
#include "seal/card_mask.h"
#include "seal/seal_error.h"
#include "text/dos_error.h"
#include "text/visible_text.h"

namespace tallimar {
using namespace gatewright;

namespace {

void Say(const std::string& line) {
  std::fputs(("tallimar --deliver-test: " + VisibleText(line, LocaleCharset(PosixEnvironment())) + "\n").c_str(), stdout);
  std::fflush(stdout);
}

// The sample order: invented, and with the public test card number.
void FillSampleOrder(OrderDoor& od) {
  Door& d = od.door;
  d.rec.NodeNumber = 1;
  d.rec.SysopFirstName = "Sysop";
  od.os.settings.LedgerTag = "TEST";
  od.os.settings.MerchantName = "this board";
  Order& o = od.os.order;
  o.CardType = "VISA";
  o.CardNumber = "4111-1111-1111-1111";
  o.CardDigits = "4111111111111111";
  o.ExpiryText = "12/30";
  o.ExpiryMMYY = "1230";
  // A letter beyond ASCII, in CP437 as a caller's order holds it (\x9a is
  // U umlaut): a command that cannot carry such letters fails here, not at
  // the first real caller with an accent.
  o.HolderName = "TEST ORDER M\x9aLLER";
  o.Phone = "(555) 555-0100";
  o.Street = "1 SAMPLE STREET";
  o.City = "TESTVILLE";
  o.State = "TS";
  o.Zip = "00000";
  o.Country = "NOWHERE";
  o.OrderItem = "Test item";
  o.PriceText = "$1.00";
  o.LedgerAmount = LedgerAmountOf(o.PriceText);
}

// A scratch folder for the sample's sealed record, never the door's sealed/:
// --unseal would take a sample there for an order.
std::string MakeScratchDir() {
  const char* tmp = getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tallimar-deliver-test-XXXXXX";
  if (!mkdtemp(pattern.data())) return "";
  return pattern;
}

// Why there is nothing to run, naming a file of another spelling, which the
// door does not read.
void SayDeliveryIsOff(Door& d) {
  const std::optional<std::string> other = OtherSpellingOfDeliverFile(d);
  Say("delivery is off: no " + DeliverFileName(d) + " here" +
      (other ? " (" + *other + " is not read: the name is " + kDeliverFile + ", spelled so)"
             : std::string()));
}

}  // namespace

int RunDeliverTestCommand(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::fputs("usage: tallimar --deliver-test   (in the door's directory)\n", stderr);
    return 2;
  }
  PosixClock clock;
  PosixEnvironment env;
  // Off: the trial run's command and its outcome go to standard error.
  const DebugLog log;
  PosixFileService files(env, log);
  ConsoleScreen screen;
  NoTerminal terminal;
  NoConnection line;
  PosixCommandStarter starter(log);
  Door d(Platform{clock, files, env, screen, terminal, terminal, line, line, line, log});
  OrderDoor od{d, {}, &starter};
  if (char dir[4096]; getcwd(dir, sizeof dir)) d.DoorDirectory = dir;

  std::optional<DeliveryCommand> command;
  std::optional<std::vector<seal::PublicKey>> keys;
  try {
    command = ReadDelivery(od);
    if (command) keys = ReadRecipients(d);
  } catch (const DosError& e) {
    Say(e.detail + ": a door would end at start with this");
    return 1;
  }
  if (!command) {
    SayDeliveryIsOff(d);
    return 1;
  }
  FillSampleOrder(od);
  const RecordTime at = RecordTimeNow(d);
  const bool sealing = keys && !keys->empty();
  const Order& o = od.os.order;
  const std::string masked = seal::MaskCardNumber(o.CardNumber);
  const std::string notice = NotificationText(od, at, sealing ? masked : o.CardNumber);
  // The sample's files go into a scratch folder, never the door's own.
  std::string scratch = MakeScratchDir(), sealed;
  if (scratch.empty()) {
    Say("no folder for the sample's files could be made in TMPDIR");
    return 1;
  }
  const std::string noticePath = scratch + "/lastcall.tly";
  auto removeScratch = [&] {
    if (!sealed.empty()) unlink(sealed.c_str());
    unlink(noticePath.c_str());
    rmdir(scratch.c_str());
  };
  try {
    files.CreateNew(noticePath, notice, 0600, 0700);
    if (sealing) {
      sealed = scratch + "/" +
               SealedRecordPath(at.date, at.time, 1).substr(std::string(kSealedDir).size() + 1);
      files.CreateNew(
          sealed,
          seal::SealAge(LedgerLine(od, at, o.CardDigits) + NotificationText(od, at, o.CardNumber),
                        *keys),
          0600, 0700);
    }
  } catch (const DosError& e) {
    Say("the sample's files could not be written: " + e.detail);
    removeScratch();
    return 1;
  } catch (const seal::SealError& e) {
    Say(std::string("the sample could not be sealed: ") + e.what());
    removeScratch();
    return 1;
  }
  const DetachedCommand job =
      DeliveryJob(od, *command, DeliveredOrder{at, notice, masked, sealed, true, noticePath});
  Say("running " + ShownCommand(job.program, job.args) + " (" + command->file + " line " +
      std::to_string(command->line) + ") with a sample order, " + std::string(kTestHanded.name) + "=1" +
      (sealing ? ", its sealed record " + sealed : ""));
  const CommandEnd end = starter.Run(job);
  removeScratch();
  Say("the delivery command " + end.Describe());
  if (end.interruptedBy != 0) return 128 + end.interruptedBy;
  return end.Succeeded() ? 0 : 1;
}

}  // namespace tallimar
