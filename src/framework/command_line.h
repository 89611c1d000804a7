// The command line: the configuration path and the switch words after it.
// Switches count only as whole words after the path, in any case, so a path
// such as /usr/local/... or /srv/fdoors never switches anything on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/environment.h"

namespace gatewright {

/// What the command line asks for.
struct CommandLine {
  std::string configPath;  // the first argument, blanks trimmed
  bool local = false;      // the word "LOCAL"
  bool fossil = false;     // the word "/FD"
  bool irqWord = false;    // a word that starts with "/" or "*"
  bool irqFromEnv = false; // a switch word holding "%IRQ%"
  std::string irqDigits;   // the two characters after the first word's "/"
};

/// Splits the arguments after the program name into the path and the switches.
CommandLine ParseCommandLine(const std::vector<std::string>& args);
/// The first switch word that starts with "-": no switch of the door does,
/// so it is a mistyped option. Empty when there is none.
std::string StrayOptionWord(const std::vector<std::string>& args);
/// The IRQ the command line gives: the IRQ variable for "%IRQ%", else the
/// number after the first slash word, else 0.
int16_t CommandLineIrq(const CommandLine& cl, const Environment& env);

}  // namespace gatewright
