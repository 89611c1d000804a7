#include "seal/secret.h"

#include <sodium.h>

#include "seal/seal_error.h"

namespace tallimar::seal {

void EnsureSodium() {
  // sodium_init is safe to repeat; it answers 1 once it has run.
  if (sodium_init() < 0) throw SealError("the cryptography library cannot start");
}

void WipeBytes(void* p, size_t n) {
  sodium_memzero(p, n);
}

void WipeStackBelow() {
  // Far deeper than any call chain of the key and record routines.
  sodium_stackzero(64 * 1024);
}

void Wipe(std::string& s) {
  // The bytes between size and capacity may hold an older, longer value.
  s.resize(s.capacity());
  sodium_memzero(s.data(), s.size());
  s.clear();
}

}  // namespace tallimar::seal
