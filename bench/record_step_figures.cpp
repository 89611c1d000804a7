#include "record_step_figures.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "door.h"
#include "door_end.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_environment.h"
#include "fakes/fake_keyboard.h"
#include "fakes/fake_serial_kit.h"
#include "fakes/fake_shell.h"
#include "fakes/fake_terminal.h"
#include "fakes/fake_waiter.h"
#include "order/steps.h"
#include "platform/posix_file_service.h"
#include "pty_session.h"
#include "seal/age_keys.h"

namespace bench {

namespace {

namespace fs = std::filesystem;
using namespace tallimar;
using namespace gatewright;

void FillOrder(OrderDoor& od) {
  Door& d = od.door;
  Order& o = od.os.order;
  o.CardType = "VISA";
  o.CardNumber = "4111-1111-2222-3333";
  o.CardDigits = "4111111122223333";
  o.ExpiryText = "12/28";
  o.ExpiryMMYY = "1228";
  o.HolderName = "ADA PUBLIC";
  o.Phone = "(555)123-0100";
  o.Street = "1 MAIN ST";
  o.City = "SPRINGFIELD";
  o.State = "IL";
  o.Zip = "62701";
  o.Country = "USA";
  o.ItemChoice = 1;
  o.OrderItem = "Silver      ";
  od.os.items = {Item{"Silver      ", "", "", "", "", " $29.95"}};
  od.os.ItemCount = 1;
  od.os.settings.LedgerTag = "BENCH";
  d.rec.SysopFirstName = "Mara";
  d.rec.NodeNumber = 1;
}

// One RecordStep, from its start to the exit it ends with, in microseconds.
double RecordOnce(const std::vector<seal::PublicKey>& recipients) {
  FakeClock clock;
  FakeEnvironment env;
  PosixFileService files(env);
  ConsoleScreen screen;
  FakeTerminal terminal;
  FakeKeyboard keyboard{clock};
  FakeSerialKit comm{clock};
  FakeWaiter waiter{clock, comm, keyboard};
  FakeShell shell;
  const DebugLog log;
  Door d(Platform{clock, files, env, screen, terminal, keyboard, comm, waiter, shell, log});
  OrderDoor od{d};
  int16_t status = 0;
  comm.ComOpen(1, status, 0, 0, 0, 3, 1);
  d.rec.LocalDisplay = -1;
  FillOrder(od);
  od.os.Recipients = recipients;
  const int64_t start = NowUs();
  try {
    RecordStep(od);
  } catch (const DoorEnd&) {
  }
  return double(NowUs() - start);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

RecordStepFigures MeasureRecordStep(int runs) {
  char tmpl[] = "/tmp/tallimar-bench-record-XXXXXX";
  if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
  const fs::path before = fs::current_path();
  fs::current_path(tmpl);
  const std::vector<seal::PublicKey> recipients = {seal::NewIdentity().pub};
  std::vector<double> clear, sealed;
  RecordOnce({});  // the first run makes the files
  RecordOnce(recipients);
  for (int i = 0; i < runs; ++i) {
    clear.push_back(RecordOnce({}));
    sealed.push_back(RecordOnce(recipients));
  }
  fs::current_path(before);
  fs::remove_all(tmpl);
  return RecordStepFigures{Median(clear) / 1000.0, Median(sealed) / 1000.0};
}

}  // namespace bench
