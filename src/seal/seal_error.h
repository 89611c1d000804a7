// What the sealing room throws: a sealing that cannot be done, or a key that
// cannot be read. The text is for the sysop and never holds a secret.
#pragma once

#include <stdexcept>
#include <string>

namespace tallimar::seal {

struct SealError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace tallimar::seal
