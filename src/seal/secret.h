// Secret bytes (file keys, private keys, the sealed record's text) live in
// buffers that wipe themselves, so no copy outlives its use in freed memory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace tallimar::seal {

/// Starts libsodium once; throws SealError when it cannot start.
void EnsureSodium();

/// Overwrites the whole buffer of `s`, spare capacity included, and empties it.
void Wipe(std::string& s);

/// Zeroes `n` bytes at `p` in a way the compiler keeps.
void WipeBytes(void* p, size_t n);

/// Zeroes the stack below the caller, where the routines it called (the
/// curve arithmetic among them) may have left parts of a key, and the
/// processor's vector registers, which the next call may save there.
void WipeStackBelow();

/// A fixed-size secret that is zeroed when it goes.
template <size_t N>
class SecretBytes {
 public:
  SecretBytes() { data_.fill(0); }
  SecretBytes(const SecretBytes&) = default;
  SecretBytes& operator=(const SecretBytes&) = default;
  ~SecretBytes() { WipeBytes(data_.data(), N); }
  uint8_t* data() { return data_.data(); }
  const uint8_t* data() const { return data_.data(); }
  static constexpr size_t size() { return N; }

 private:
  std::array<uint8_t, N> data_;
};

/// A text that is wiped when it goes (the clear record before it is sealed).
class SecretText {
 public:
  SecretText() = default;
  explicit SecretText(std::string s) : s_(std::move(s)) {}
  SecretText(const SecretText&) = delete;
  SecretText& operator=(const SecretText&) = delete;
  ~SecretText() { Wipe(s_); }
  std::string& str() { return s_; }
  const std::string& str() const { return s_; }

 private:
  std::string s_;
};

}  // namespace tallimar::seal
