// The telnet layer for a raw telnet socket handed straight to the door.
// Incoming: negotiation and other commands are taken out of the stream, an
// escaped 0xFF becomes one data byte, and the two forms of the Enter key
// (CR LF, CR NUL) become one CR. Outgoing: 0xFF is doubled. The decoder keeps
// its state between calls, so bytes may arrive split anywhere.
//
// Options: the door sends 8-bit CP437, so it takes BINARY both ways; it
// echoes and suppresses go-ahead, and asks the client to suppress go-ahead.
// Each side of each option is on, off or asked for (RFC 1143, without its
// queue: the door never changes its mind), and a request is answered only
// when it changes that state, so two ends never answer each other for ever.
#pragma once

#include <string>
#include <string_view>

namespace gatewright {

/// The opening offers: the door echoes, suppresses go-ahead and sends binary,
/// and asks the client to suppress go-ahead and send binary too, so a plain
/// client types in character mode and takes 8-bit bytes.
std::string_view TelnetOffers();

/// Appends `bytes` to `out` with every 0xFF doubled.
void TelnetEscape(std::string_view bytes, std::string& out);

/// The decoder of one connection, whose offers (TelnetOffers) were sent first.
class TelnetDecoder {
 public:
  TelnetDecoder();
  /// Appends the caller's data bytes of `in` to `data`, and to `replies` the
  /// answers to the client's requests: agreement to an option the door
  /// speaks, refusal of one it does not.
  void Feed(std::string_view in, std::string& data, std::string& replies);

 private:
  enum class State { kData, kAfterCr, kIac, kOption, kSub, kSubIac };
  /// One side of one option.
  enum class Side : unsigned char { kOff, kOn, kAsked };
  void Command(unsigned char verb, unsigned char option, std::string& replies);
  // One byte of the stream: data, or a step through a command.
  void Take(char ch, std::string& data, std::string& replies);
  // The byte after IAC: an escaped IAC (data), a negotiation, a subnegotiation or a command.
  void AfterIac(char ch, std::string& data);

  State state_ = State::kData;
  unsigned char verb_ = 0;
  Side us_[256];    // the door's side (WILL / WONT)
  Side them_[256];  // the client's side (DO / DONT)
};

}  // namespace gatewright
