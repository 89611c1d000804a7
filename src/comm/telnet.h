// The telnet layer for a raw telnet socket handed straight to the door.
// Incoming: negotiation and other commands are taken out of the stream, an
// escaped 0xFF becomes one data byte, and the two forms of the Enter key
// (CR LF, CR NUL) become one CR. Outgoing: 0xFF is doubled. The decoder keeps
// its state between calls, so bytes may arrive split anywhere.
#pragma once

#include <string>
#include <string_view>

namespace tallimar {

/// The opening offers: the door echoes and suppresses go-ahead, and asks the
/// client to suppress go-ahead too, so a plain client types in character mode.
std::string_view TelnetOffers();

/// Appends `bytes` to `out` with every 0xFF doubled.
void TelnetEscape(std::string_view bytes, std::string& out);

class TelnetDecoder {
 public:
  /// Appends the caller's data bytes of `in` to `data`, and to `replies` the
  /// refusals of options the door does not speak.
  void Feed(std::string_view in, std::string& data, std::string& replies);

 private:
  enum class State { kData, kAfterCr, kIac, kOption, kSub, kSubIac };
  void Command(unsigned char verb, unsigned char option, std::string& replies);

  State state_ = State::kData;
  unsigned char verb_ = 0;
};

}  // namespace tallimar
