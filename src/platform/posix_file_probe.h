// FileProbe on Linux: lstat and stat for the kind and mode, faccessat with
// the effective ids for what this account may do.
#pragma once

#include "platform/file_probe.h"

namespace gatewright {

class PosixFileProbe : public FileProbe {
 public:
  FileFacts Probe(const std::string& path) override;
};

}  // namespace gatewright
