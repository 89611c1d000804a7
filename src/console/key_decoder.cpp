#include "console/key_decoder.h"

#include <array>
#include <cstdio>

namespace gatewright {

namespace {

using namespace std::string_view_literals;

struct KeyEntry {
  std::string_view name;
  std::string_view key;                       // PC key text
  std::array<std::string_view, 4> sequences;  // what terminals send for it
};

// Arrows and Home in normal and application cursor mode; F1-F4 as xterm
// (SS3), rxvt/VT (CSI n ~) and the Linux console (CSI [ A-E) send them.
const KeyEntry kKeys[] = {
    {"Up", keys::kUp, {"\x1b[A", "\x1bOA"}},
    {"Down", keys::kDown, {"\x1b[B", "\x1bOB"}},
    {"Right", keys::kRight, {"\x1b[C", "\x1bOC"}},
    {"Left", keys::kLeft, {"\x1b[D", "\x1bOD"}},
    {"Home", keys::kHome, {"\x1b[H", "\x1bOH", "\x1b[1~", "\x1b[7~"}},
    {"End", "\0\x4F"sv, {"\x1b[F", "\x1bOF", "\x1b[4~", "\x1b[8~"}},
    {"Insert", "\0\x52"sv, {"\x1b[2~"}},
    {"Delete", "\0\x53"sv, {"\x1b[3~"}},
    {"PgUp", "\0\x49"sv, {"\x1b[5~"}},
    {"PgDn", "\0\x51"sv, {"\x1b[6~"}},
    {"F1", "\0\x3B"sv, {"\x1bOP", "\x1b[11~", "\x1b[[A"}},
    {"F2", "\0\x3C"sv, {"\x1bOQ", "\x1b[12~", "\x1b[[B"}},
    {"F3", keys::kF3, {"\x1bOR", "\x1b[13~", "\x1b[[C"}},
    {"F4", keys::kF4, {"\x1bOS", "\x1b[14~", "\x1b[[D"}},
    {"F5", keys::kF5, {"\x1b[15~", "\x1b[[E"}},
    {"F6", keys::kF6, {"\x1b[17~"}},
    {"F7", keys::kF7, {"\x1b[18~"}},
    {"F8", keys::kF8, {"\x1b[19~"}},
    {"F9", keys::kF9, {"\x1b[20~"}},
    {"F10", keys::kF10, {"\x1b[21~"}},
    // Alt as an ESC prefix (xterm's metaSendsEscape, tmux, the Linux console)
    // or as the meta bit (the byte with 0x80 added).
    {"Alt-X", keys::kAltX, {"\x1bx", "\x1bX", "\xf8"}},
    {"Alt-N", keys::kAltN, {"\x1bn", "\x1bN", "\xee"}},
    {"Enter", "\r"sv, {"\r", "\n", "\x1bOM"}},
    {"Backspace", "\b"sv, {"\x7f", "\b"}},
    {"Esc", "\x1b"sv, {}},
    {"Tab", "\t"sv, {"\t"}},
    {"Space", " "sv, {}},
};

const KeyEntry* BySequence(std::string_view seq) {
  for (const KeyEntry& k : kKeys) {
    for (std::string_view s : k.sequences) {
      if (!s.empty() && s == seq) return &k;
    }
  }
  return nullptr;
}

bool In(unsigned char c, unsigned char lo, unsigned char hi) {
  return c >= lo && c <= hi;
}

// A CSI or SS3 body from `i`: parameter bytes, intermediates, one final byte.
KeyDecoder::Match ScanBody(std::string_view s, size_t i, size_t& length) {
  while (i < s.size() && In(s[i], 0x30, 0x3F)) ++i;
  while (i < s.size() && In(s[i], 0x20, 0x2F)) ++i;
  if (i >= KeyDecoder::kMaxSequence) {
    length = i;  // runaway: drop what came
    return KeyDecoder::Match::kComplete;
  }
  if (i == s.size()) return KeyDecoder::Match::kPartial;
  // A final byte ends it; anything else breaks it off and is read on its own.
  length = In(s[i], 0x40, 0x7E) ? i + 1 : i;
  return KeyDecoder::Match::kComplete;
}

}  // namespace

std::string KeyName(std::string_view key) {
  for (const KeyEntry& k : kKeys) {
    if (k.key == key) return std::string(k.name);
  }
  char buf[16];
  if (key.size() == 1 && In(key[0], 0x21, 0x7E)) return std::string(key);
  if (key.size() == 1) {
    std::snprintf(buf, sizeof buf, "0x%02X", static_cast<unsigned char>(key[0]));
    return buf;
  }
  if (key.size() == 2 && key[0] == '\0') {
    std::snprintf(buf, sizeof buf, "Ext-0x%02X", static_cast<unsigned char>(key[1]));
    return buf;
  }
  return "?";
}

std::string KeyFromName(std::string_view name) {
  for (const KeyEntry& k : kKeys) {
    if (k.name == name) return std::string(k.key);
  }
  if (name.size() == 1 && In(name[0], 0x21, 0x7E)) return std::string(name);
  unsigned v = 0;
  char tail = 0;
  const std::string n(name);
  if (n.size() == 4 && std::sscanf(n.c_str(), "0x%2X%c", &v, &tail) == 1) {
    return std::string(1, char(v));
  }
  if (n.size() == 8 && std::sscanf(n.c_str(), "Ext-0x%2X%c", &v, &tail) == 1) {
    return std::string{'\0', char(v)};
  }
  return "";
}

KeyDecoder::Match KeyDecoder::MatchEscape(std::string_view s, size_t& length, std::string& key) {
  key.clear();
  length = 0;
  if (s.size() < 2) return Match::kPartial;
  const unsigned char c = s[1];
  Match m;
  if (c == '[' && s.size() >= 3 && s[2] == '[') {
    // The Linux console's F1-F5: CSI [ and one letter.
    if (s.size() < 4) return Match::kPartial;
    length = 4;
    m = Match::kComplete;
  } else if (c == '[' || c == 'O') {
    m = ScanBody(s, 2, length);
    if (m == Match::kPartial) return m;
  } else if (In(c, 0x20, 0x7E)) {
    length = 2;  // Alt and a key
    m = Match::kComplete;
  } else {
    return Match::kNotMine;
  }
  if (const KeyEntry* k = BySequence(s.substr(0, length))) key = std::string(k->key);
  return m;
}

void KeyDecoder::Feed(std::string_view bytes, int64_t now_ms) {
  if (bytes.empty()) return;
  buffer_.append(bytes);
  last_feed_ms_ = now_ms;
}

// The rest of a runaway sequence, up to and with its final byte: true when
// a byte of it was taken.
bool KeyDecoder::SkipRunawayTail() {
  const unsigned char b = buffer_[0];
  if (In(b, 0x20, 0x3F)) {
    buffer_.erase(0, 1);
    return true;
  }
  discarding_ = false;
  if (In(b, 0x40, 0x7E)) {
    buffer_.erase(0, 1);
    return true;
  }
  return false;
}

std::optional<std::string> KeyDecoder::NextPlain() {
  const unsigned char b = buffer_[0];
  buffer_.erase(0, 1);
  if (utf8_ && b >= 0x80) {
    after_cr_ = false;
    if (std::optional<uint8_t> letter = utf8_keys_.Feed(b)) return std::string(1, char(*letter));
    return std::nullopt;  // the sequence goes on, or had no CP437 letter
  }
  utf8_keys_.Reset();  // an ASCII byte breaks off a half sequence
  const bool after_cr = after_cr_;
  after_cr_ = b == '\r';
  if (b == '\n' && after_cr) return std::nullopt;
  const KeyEntry* k = BySequence(std::string_view(reinterpret_cast<const char*>(&b), 1));
  return k != nullptr ? std::string(k->key) : std::string(1, char(b));
}

std::optional<std::string> KeyDecoder::NextEscape(int64_t now_ms) {
  after_cr_ = false;
  utf8_keys_.Reset();
  size_t length = 0;
  std::string key;
  switch (MatchEscape(buffer_, length, key)) {
    case Match::kComplete:
      buffer_.erase(0, length);
      if (length >= kMaxSequence) discarding_ = true;
      if (key.empty()) return std::nullopt;  // a sequence of no key we know: dropped whole
      return key;
    case Match::kPartial:
      if (now_ms < PendingDeadlineMs()) return "";
      if (buffer_.size() == 1) {
        buffer_.clear();
        return "\x1b";
      }
      buffer_.clear();  // the rest of a broken sequence never came
      return "";
    case Match::kNotMine:
      buffer_.erase(0, 1);
      return "\x1b";
  }
  return std::nullopt;
}

std::string KeyDecoder::Next(int64_t now_ms) {
  while (!buffer_.empty()) {
    if (discarding_ && SkipRunawayTail()) continue;
    std::optional<std::string> key = buffer_[0] == 0x1B ? NextEscape(now_ms) : NextPlain();
    if (key) return *key;
  }
  return "";
}

int64_t KeyDecoder::PendingDeadlineMs() const {
  if (buffer_.empty()) return -1;
  if (discarding_) return last_feed_ms_;
  size_t length = 0;
  std::string key;
  if (buffer_[0] == 0x1B && MatchEscape(buffer_, length, key) == Match::kPartial) {
    return last_feed_ms_ + kEscapeDeadlineMs;
  }
  return last_feed_ms_;  // a whole key waits: due at once
}

void KeyDecoder::Reset() {
  buffer_.clear();
  utf8_keys_.Reset();
  discarding_ = false;
  after_cr_ = false;
}

}  // namespace gatewright
