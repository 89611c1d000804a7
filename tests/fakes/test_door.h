// A Door wired to fakes, as every unit test above the platform layer uses it.
#pragma once

#include <optional>
#include <utility>

#include "door.h"
#include "door_end.h"
#include "fake_clock.h"
#include "fake_environment.h"
#include "fake_file_service.h"
#include "fake_keyboard.h"
#include "fake_serial_kit.h"
#include "fake_shell.h"
#include "fake_terminal.h"
#include "fake_waiter.h"

namespace gatewright {

struct TestDoor {
  FakeClock clock;
  FakeFileService files;
  FakeEnvironment env;
  ConsoleScreen screen;
  FakeTerminal terminal;
  FakeKeyboard keyboard{clock};
  FakeSerialKit comm{clock};
  FakeWaiter waiter{clock, comm, keyboard};
  FakeShell shell;
  /// Off until a test opens it on a file of its own.
  DebugLog log;
  Door door{Platform{clock, files, env, screen, terminal, keyboard, comm, waiter, shell, log}};

  /// A remote caller with ANSI and colour, shown locally, port open.
  /// A local-only text is on the local screen now (such texts never go to
  /// standard error, so the screen is where they are seen).
  bool ScreenShows(const std::string& text) {
    for (int row = 1; row <= ConsoleScreen::kRows; ++row) {
      if (screen.RowText(row).find(text) != std::string::npos) return true;
    }
    return false;
  }

  void MakeRemote() {
    door.rec.LocalMode = 0;
    door.rec.LocalDisplay = -1;
    door.rec.AnsiOn = -1;
    door.rec.ColorOn = -1;
    door.rec.BaudRate = "38400";
    int16_t status = 0;
    comm.ComOpen(1, status, 0, 0, 0, 3, 1);
  }

  /// Runs `f`; the exit code when it ended the program, nullopt when it returned.
  template <class F>
  std::optional<int> Run(F&& f) {
    try {
      std::forward<F>(f)();
      return std::nullopt;
    } catch (const DoorEnd& e) {
      return e.code;
    }
  }
};

}  // namespace gatewright
