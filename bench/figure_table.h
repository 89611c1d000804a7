// The benchmarks' table: each figure beside its floor and its target, in one
// layout; and the echo floor they hold the door's keys against.
#pragma once

#include <string>
#include <vector>

namespace bench {

struct Figure {
  std::string figure, value, floor, target;
  bool ok;
};

class FigureTable {
 public:
  void Add(std::string figure, std::string value, std::string floor, std::string target, bool ok);
  /// The heading and every row, "NO" where a figure misses its target.
  void Print() const;
  bool AllOk() const;

 private:
  std::vector<Figure> rows_;
};

/// One number in a printf format, for a table cell.
std::string Fmt(const char* format, double value);

/// The echo floor, run as the benchmark itself with --echo-floor: its
/// terminal in raw mode, "R" once it is, then every byte sent back.
int EchoFloor();

}  // namespace bench
