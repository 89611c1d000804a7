#include "framework/local_notice.h"

namespace gatewright {

void LocalNotice(Door& d, std::string_view line) {
  d.screen.Write(line);
  d.screen.LineEnd();
}

}  // namespace gatewright
