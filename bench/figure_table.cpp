/*
 * Collects benchmark rows, prints them as one fixed-width table and gives a single verdict over
 * them. It also holds a raw-mode echo loop to run at the far end of a pseudo-terminal.
 */
#include "figure_table.h"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace bench {

void FigureTable::Add(std::string figure, std::string value, std::string floor, std::string target,
                      bool ok) {
  rows_.push_back({std::move(figure), std::move(value), std::move(floor), std::move(target), ok});
}

void FigureTable::Print() const {
  std::printf("\n%-50s %-13s %-10s %-22s %s\n", "figure", "door", "floor", "target", "ok");
  std::printf("%s\n", std::string(102, '-').c_str());
  for (const Figure& r : rows_) {
    std::printf("%-50s %-13s %-10s %-22s %s\n", r.figure.c_str(), r.value.c_str(), r.floor.c_str(),
                r.target.c_str(), r.ok ? "yes" : "NO");
  }
}

bool FigureTable::AllOk() const {
  // True for a table with no rows, since nothing in it has missed.
  return std::all_of(rows_.begin(), rows_.end(), [](const Figure& r) { return r.ok; });
}

std::string Fmt(const char* format, double value) {
  char buf[64];
  // Text past 63 characters is cut off, not overrun.
  std::snprintf(buf, sizeof buf, format, value);
  return buf;
}

int EchoFloor() {
  termios t{};
  tcgetattr(0, &t);
  cfmakeraw(&t);
  // Raw mode turns off line buffering and the terminal's own echo, so each key arrives at once and
  // comes back exactly once.
  tcsetattr(0, TCSANOW, &t);
  // Tell the bench the line is raw now; keys sent earlier would be echoed by the line discipline.
  if (write(1, "R", 1) != 1) return 1;
  char c;
  while (read(0, &c, 1) == 1) {
    if (write(1, &c, 1) != 1) break;
  }
  return 0;
}

}  // namespace bench
