// Start-up and the record step against what the door's folder holds: exec to
// the first byte, and P to "recorded", with sealing on, in an empty folder,
// with 100,000 sealed records in sealed/, and with 100,000 other files in
// the door's folder.
#pragma once

#include <string>
#include <vector>

namespace bench {

struct FolderFigures {
  std::string name;       ///< what the folder holds
  double first_byte_ms = 0;
  double p_to_recorded_ms = 0;
};

/// The three folders' figures, the empty one first: medians of `runs`
/// starts and of `orders` orders each, the door at `door`.
std::vector<FolderFigures> MeasureFolders(const std::string& door, const std::string& examples,
                                          int runs, int orders);

}  // namespace bench
