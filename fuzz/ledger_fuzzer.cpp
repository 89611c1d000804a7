// --seal-ledger's reading of a ledger fed any bytes: the first byte chooses
// where the ledger is cut into two pieces, the rest is the ledger. The lines
// must be the same however it is cut, the masked ledger as long as the clear
// one with every line end kept, and no whole number left in it.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "order/clear_numbers.h"
#include "order/ledger_records.h"

namespace {

using namespace tallimar;

struct Read {
  std::string masked;
  std::vector<std::string> clear;
  LedgerBinding binding;
};

Read Mask(std::string_view ledger, size_t cut) {
  Read r;
  LedgerMasker masker;
  auto out = [&](std::string_view bytes) { r.masked += bytes; };
  auto clear = [&](std::string_view line) { r.clear.emplace_back(line); };
  masker.Feed(ledger.substr(0, cut), false, out, clear);
  masker.Feed(ledger.substr(cut), true, out, clear);
  if (masker.ClearLines() != r.clear.size()) std::abort();
  r.binding = masker.Binding();
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string_view ledger(reinterpret_cast<const char*>(data + 1), size - 1);
  const size_t cut = ledger.empty() ? 0 : data[0] % (ledger.size() + 1);
  const Read whole = Mask(ledger, ledger.size());
  const Read split = Mask(ledger, cut);
  if (split.masked != whole.masked || split.clear != whole.clear ||
      !(split.binding == whole.binding)) {
    std::abort();
  }
  if (whole.masked.size() != ledger.size()) std::abort();
  // Every whole number was found: the masked ledger read again holds none,
  // and is its own binding's text.
  const Read again = Mask(whole.masked, cut);
  if (!again.clear.empty() || again.masked != whole.masked) std::abort();
  // The clear lines' text is in the ledger as it was.
  for (const std::string& line : whole.clear) {
    if (!LedgerLineIsClear(line) || ledger.find(line) == std::string_view::npos) std::abort();
  }
  return 0;
}
