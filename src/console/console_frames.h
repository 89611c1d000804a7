// What an attach program sends the door over the console socket: short
// frames of a kind byte, a length byte and up to 255 bytes. The door sends
// back plain terminal bytes, so only this direction is framed: it carries the
// window size beside the keys, and a key byte can never pass for a size.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace gatewright::console_frames {

enum Kind : char {
  kAttach = 'A',   // first frame of a console: rows and columns of its window
  kList = 'L',     // first frame of a query: the door answers one line and closes
  kKeys = 'K',     // bytes the sysop typed, as the terminal sent them
  kWindow = 'W',   // the window changed size: rows and columns
  kNoColor = 'N',  // the attached terminal is drawn without colour (its NO_COLOR)
  kTaken = 'T',    // from a newer door on the same node: it has taken the socket's name
};

struct Frame {
  Kind kind{};
  std::string payload;
};

/// One frame; `payload` is cut at 255 bytes.
std::string Encode(Kind kind, std::string_view payload = {});
/// A window size as a frame payload (rows, then columns, two bytes each, high first).
std::string SizePayload(int rows, int cols);
/// Rows and columns from a size payload; false when it is not one.
bool ParseSize(std::string_view payload, int& rows, int& cols);
/// Every frame of the keys in `keys`, 255 bytes at most each.
std::string EncodeKeys(std::string_view keys);

/// Collects bytes as they arrive and gives whole frames back.
class Reader {
 public:
  void Feed(std::string_view bytes) { buf_.append(bytes); }
  /// The next whole frame; false when none is complete yet.
  bool Next(Frame& out);
  /// Bytes not yet given back as frames.
  std::string_view Rest() const { return buf_; }
  /// A kind byte that is none of ours was seen: the peer does not speak this.
  bool Garbled() const { return garbled_; }

 private:
  std::string buf_;
  bool garbled_ = false;
};

}  // namespace gatewright::console_frames
