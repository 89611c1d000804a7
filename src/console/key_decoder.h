// Decoding of the sysop's keyboard: the bytes that xterm, the Linux console
// and tmux send become the PC key texts the input loop expects, one byte for
// an ordinary key or byte 0 and the scan code for an extended key. One table
// holds every key's name, PC text and terminal sequences, used both ways.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "text/utf8_keys.h"

namespace gatewright {

/// PC key texts of the extended keys the door knows.
namespace keys {
inline constexpr std::string_view kUp{"\0\x48", 2};
inline constexpr std::string_view kDown{"\0\x50", 2};
inline constexpr std::string_view kLeft{"\0\x4B", 2};
inline constexpr std::string_view kRight{"\0\x4D", 2};
inline constexpr std::string_view kHome{"\0\x47", 2};
inline constexpr std::string_view kF3{"\0\x3D", 2};
inline constexpr std::string_view kF4{"\0\x3E", 2};
inline constexpr std::string_view kF5{"\0\x3F", 2};
inline constexpr std::string_view kF6{"\0\x40", 2};
inline constexpr std::string_view kF7{"\0\x41", 2};
inline constexpr std::string_view kF8{"\0\x42", 2};
inline constexpr std::string_view kF9{"\0\x43", 2};
inline constexpr std::string_view kF10{"\0\x44", 2};
inline constexpr std::string_view kAltX{"\0\x2D", 2};
inline constexpr std::string_view kAltN{"\0\x31", 2};
}  // namespace keys

/// A readable name of a PC key text ("F10", "Alt-X", "Enter", "a", "0x01").
std::string KeyName(std::string_view key);
/// The PC key text of a name given by KeyName; "" for an unknown name.
std::string KeyFromName(std::string_view name);

class KeyDecoder {
 public:
  /// How long a lone ESC waits for the rest of a sequence.
  static constexpr int64_t kEscapeDeadlineMs = 40;
  /// Sequences longer than this are not keys; they are dropped.
  static constexpr size_t kMaxSequence = 32;

  enum class Match { kComplete, kPartial, kNotMine };
  /// Looks at bytes that start with ESC: a complete sequence (its length in
  /// `length`, its key in `key`, "" when the sequence is not one we know and
  /// is to be dropped), the start of one, or not a sequence at all (the ESC
  /// stands alone).
  static Match MatchEscape(std::string_view bytes, size_t& length, std::string& key);

  /// A UTF-8 terminal: each UTF-8 sequence is one key, its CP437 letter
  /// (dropped when CP437 has none), and Alt comes as ESC before the key.
  /// Otherwise each byte is a key, and a byte with the meta bit may be Alt.
  void SetUtf8(bool on) {
    utf8_ = on;
    utf8_keys_.Reset();
  }

  /// Bytes read from the terminal at monotonic time `now_ms`.
  void Feed(std::string_view bytes, int64_t now_ms);
  /// The next key, or "" when none is complete yet. A lone ESC becomes 27
  /// once its deadline has passed at `now_ms`; an unfinished sequence is
  /// dropped then.
  std::string Next(int64_t now_ms);
  /// When a half-received sequence must be resolved, or -1 when none waits.
  int64_t PendingDeadlineMs() const;
  /// Forgets whatever was half received.
  void Reset();

 private:
  // Each gives the key to return (or "": wait for more), or nothing when
  // what it took is no key and the next bytes are looked at.
  bool SkipRunawayTail();
  std::optional<std::string> NextPlain();
  std::optional<std::string> NextEscape(int64_t now_ms);

  std::string buffer_;
  int64_t last_feed_ms_ = 0;
  bool after_cr_ = false;    // an LF straight after a CR belongs to the same Enter
  bool discarding_ = false;  // inside the tail of a runaway sequence
  bool utf8_ = false;
  Utf8KeyDecoder utf8_keys_;
};

}  // namespace gatewright
