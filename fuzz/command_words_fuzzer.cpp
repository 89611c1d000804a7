// The delivery file's command line split into words, fed any bytes. A line
// taken gives words with no control byte in them, and those words quoted
// again as a sysop would write them split back into the same words.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "order/command_words.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tallimar;
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const CommandWords w = SplitCommandWords(line);
  if (!w.fault.empty()) {
    if (!w.words.empty() || w.column > size) std::abort();
    return 0;
  }
  if (w.words.empty()) std::abort();
  std::string again;
  for (const std::string& word : w.words) {
    for (char c : word) {
      const auto u = static_cast<unsigned char>(c);
      if ((u < 0x20 && c != '\t') || u == 0x7F) std::abort();
    }
    if (!again.empty()) again += ' ';
    again += '\'';
    for (char c : word) again += c == '\'' ? std::string("'\\''") : std::string(1, c);
    again += '\'';
  }
  if (SplitCommandWords(again).words != w.words) std::abort();
  return 0;
}
