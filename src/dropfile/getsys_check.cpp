#include "dropfile/getsys_check.h"

#include <string>

#include "dropfile/GETSYS.h"

namespace gatewright {

void CheckDropFileExists(Door& d, std::string_view path, int location) {
  if (d.files.Exists(path)) return;
  throw DropFileFault{DropFileFault::Kind::kMissing, std::string(path), location};
}

void EndPcboardSysError(Door&, std::string_view path) {
  throw DropFileFault{DropFileFault::Kind::kPcboardSysShort, std::string(path), 0};
}

}  // namespace gatewright
