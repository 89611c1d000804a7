// tallimar --attach [NODE] and tallimar --attach --list: the sysop's side of
// the console socket. The terminal it runs in becomes the door's console: it
// is put into raw mode (and restored on every way out), its window size goes
// to the door at once and on every SIGWINCH, the sysop's keys go to the door
// as typed and the door's screen comes back as terminal bytes. Ctrl-] lets
// go without touching the call, as does the end of this program.
#pragma once

#include <string>
#include <vector>

#include "platform/environment.h"

namespace tallimar {
using namespace gatewright;

/// The detach key of an attached console (Ctrl-]).
inline constexpr char kDetachKey = 0x1d;

/// Runs the attach program; `args` are the words after "--attach". Returns
/// the exit status: 0 after a detach or the door's end, 1 when there is
/// nothing to attach to or the terminal cannot be used, 2 for a word it does
/// not take.
int AttachMain(const std::vector<std::string>& args, const Environment& env);

}  // namespace tallimar
