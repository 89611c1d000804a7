#include "framework/command_line.h"

#include "text/numeric.h"
#include "text/text_util.h"

namespace gatewright {

namespace {

std::vector<std::string> SwitchWords(const std::vector<std::string>& args) {
  std::vector<std::string> words;
  for (size_t i = 1; i < args.size(); ++i) {
    // A BBS may hand several switches over in one argument.
    for (std::string& w : SplitBlanks(args[i])) words.push_back(UpperAscii(w));
  }
  return words;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine cl;
  if (args.empty()) return cl;
  cl.configPath = TrimBlanks(args[0]);
  bool firstSlash = true;
  for (const std::string& w : SwitchWords(args)) {
    if (w == "LOCAL") cl.local = true;
    if (w == "/FD") cl.fossil = true;
    if (!w.empty() && (w[0] == '/' || w[0] == '*')) {
      cl.irqWord = true;
      if (w.find("%IRQ%") != std::string::npos) cl.irqFromEnv = true;
      // Only the first slash counts: "/FD /5" gives the number of "FD", 0.
      if (w[0] == '/' && firstSlash) {
        cl.irqDigits = w.substr(1, 2);
        firstSlash = false;
      }
    }
  }
  return cl;
}

std::string StrayOptionWord(const std::vector<std::string>& args) {
  for (size_t i = 1; i < args.size(); ++i) {
    for (std::string& w : SplitBlanks(args[i])) {
      if (w.starts_with("-")) return w;  // as typed, to be named back
    }
  }
  return "";
}

int16_t CommandLineIrq(const CommandLine& cl, const Environment& env) {
  if (!cl.irqWord) return 0;
  if (cl.irqFromEnv) return NumericValue16(env.Get("IRQ").value_or(""));
  return NumericValue16(cl.irqDigits);
}

}  // namespace gatewright
