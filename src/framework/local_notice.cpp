#include "framework/local_notice.h"

namespace tallimar {

void LocalNotice(Door& d, std::string_view line) {
  d.screen.Write(line);
  d.screen.LineEnd();
}

}  // namespace tallimar
