// A door on fakes, started as the framework leaves it after start-up, for the
// tests of the input loop, the sysop keys, the watches and the ways out.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "door_end.h"
#include "fakes/test_door.h"
#include "framework/input.h"
#include "framework/watches.h"

namespace gatewright {

class FrameworkTest : public ::testing::Test {
 protected:
  TestDoor t;
  Door& d = t.door;

  void SetUp() override {
    d.DoorName = "Orvane CC Module";
    d.DoorVersion = "4.0a";
    d.rec.UserName = "Ann Caller";
    d.rec.BbsDisplayName = "Harbour BBS";
    d.rec.NodeNumber = 1;
    d.rec.TimeLeftAtEntry = 60;
    d.rec.TimeLeft = 60;
    d.rec.LogonTimeText = "12:00";
    d.rec.LogonMinute = 720;
    d.rec.DoorStartMinute = 720;
    d.StartMono = t.clock.MonotonicMs();
    d.LastKeyMono = d.StartMono;
    d.rec.DropFileKind = DropKind::kChainTxt;  // written back as nothing, so an end shows no banner
  }

  /// A remote caller with ANSI, shown locally, with the carrier watch armed.
  void Remote() {
    t.MakeRemote();
    ArmCarrierWatch(d);
  }
  /// A local run: no port, the sysop at the keyboard.
  void Local() {
    d.rec.LocalMode = 1;
    d.rec.LocalDisplay = -1;
    d.rec.AnsiOn = -1;
    d.rec.BaudRate = "LOCAL";
  }

  /// GetInput with the door's usual echo; the exit code when it ended the door.
  std::optional<int> Ask(int maxLen, int autoReturn, int timeout = 0, int echo = 1) {
    return t.Run([&] { GetInput(d, maxLen, timeout, 11, 0, autoReturn, "", 7, 0, 0, 0, echo); });
  }
  int64_t Elapsed() { return t.clock.MonotonicMs() - d.StartMono; }
  bool LocalScreenShows(const std::string& text) { return t.ScreenShows(text); }
  int Count(const std::string& hay, const std::string& needle) const {
    int n = 0;
    for (size_t p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1)) ++n;
    return n;
  }
};

}  // namespace gatewright
