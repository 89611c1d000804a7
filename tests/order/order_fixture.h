// A door wired to fakes with a remote caller and an order dialogue ready to
// run one step: all four cards offered, blank screens, a small item list.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "fakes/test_door.h"
#include "order/order_door.h"
#include "order/steps.h"

namespace tallimar {
using namespace gatewright;

/// A file of the source tree, whole: under TALLIMAR_SOURCE_DIR, else the
/// tree this file lies in.
inline std::string SourceTreeFile(const std::string& relative) {
  const char* env = std::getenv("TALLIMAR_SOURCE_DIR");
  std::string root =
      env ? env : std::string(__FILE__).substr(0, std::string(__FILE__).rfind("/tests/"));
  std::ifstream in(root + "/" + relative, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

/// The screen cells of a row from `col` on, `n` of them (to the row's end when n is 0).
inline std::string Cells(const ConsoleScreen& s, int row, int col, size_t n = 0) {
  std::string text = s.RowText(row).substr(col - 1);
  return n ? text.substr(0, n) : text;
}

/// The result of one step: the state it hands on to, or the exit code it ended with.
struct StepResult {
  std::optional<Step> next;
  std::optional<int> exitCode;
};

/// One door with its fakes; a table case makes its own.
class OrderRig {
 public:
  TestDoor t;
  Door& d = t.door;
  OrderDoor od{d};

  OrderRig() {
    t.MakeRemote();
    // Plenty of time, and a keyboard watch that never fires before the
    // dialogue's own 380-second time-outs.
    d.StartMono = d.LastKeyMono = t.clock.MonotonicMs();
    d.rec.TimeLeftAtEntry = 999;
    d.rec.TimeLeft = 999;
    d.KeyboardTimeoutSecs = 32000;
    d.rec.DropFileKind = DropKind::kDoorSys;
    d.rec.DropFilePath = "DOOR.SYS";
    d.rec.SysopFirstName = "Mara";
    t.files.Put("DOOR.SYS", std::string(52 * 3, '\n'));
    DoorSettings& s = od.os.settings;
    s.VisaOffered = s.MasterCardOffered = s.AmexOffered = s.JcbOffered = "Y";
    s.LedgerTag = "CORVANTH";
    s.MerchantName = "Harbor Lights BBS";
    od.os.IntroScreen = od.os.ItemScreen = od.os.FormScreen = std::vector<std::string>(22, "");
    PutItems(3);
  }

  /// A "subscrib.lst" announcing `count` items and holding `held` of them.
  void PutItems(int count, int held = -1) {
    if (held < 0) held = count;
    std::string data = std::to_string(count) + "\r\n";
    for (int i = 1; i <= held; ++i) {
      data += "Item " + std::to_string(i) + "\r\nA" + std::to_string(i) + "\r\nB\r\nC\r\nD\r\n$" +
              std::to_string(i) + ".95\r\n";
    }
    t.files.Put("subscrib.lst", data);
  }

  /// The caller types `text` (an answer that ends by itself, or one ending in "\r").
  void Type(const std::string& text) { t.comm.Type(text); }
  /// The caller types nothing for `seconds`.
  void Silent(int seconds) { t.comm.Idle(seconds * 1000LL); }

  template <class F>
  StepResult RunStep(F step) {
    StepResult r;
    r.exitCode = t.Run([&] { r.next = step(od); });
    return r;
  }

  /// True when the drop file was written back (the way ExitDoor ends).
  bool WroteBack() {
    for (const std::string& e : t.files.log) {
      if (e.find("DOOR.SYS") != std::string::npos && e.rfind("read", 0) != 0) return true;
    }
    return false;
  }
  /// How often the caller was sent `text`.
  int SentCount(const std::string& text) {
    int n = 0;
    for (size_t p = t.comm.sent.find(text); p != std::string::npos;
         p = t.comm.sent.find(text, p + 1)) {
      ++n;
    }
    return n;
  }
  std::string Cells(int row, int col, size_t n = 0) {
    return tallimar::Cells(d.screen, row, col, n);
  }

  Order& o() { return od.os.order; }
  void Offer(const char* visa, const char* master, const char* amex, const char* jcb) {
    DoorSettings& s = od.os.settings;
    s.VisaOffered = visa;
    s.MasterCardOffered = master;
    s.AmexOffered = amex;
    s.JcbOffered = jcb;
  }
  /// A VISA with 16 digits, as the card step leaves it.
  void ChooseVisa16() {
    o().CardType = "VISA";
    o().CardMask = "(XXXX-XXXX-XXXX-XXXX)";
    o().GroupLen1 = o().GroupLen2 = o().GroupLen3 = o().GroupLen4 = 4;
    o().CardPrefix = "4";
  }
};

class OrderTest : public ::testing::Test, public OrderRig {};

}  // namespace tallimar
