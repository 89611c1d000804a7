#include "comm/telnet.h"

namespace gatewright {
namespace {

constexpr unsigned char kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251;
constexpr unsigned char kSb = 250, kSe = 240;
constexpr unsigned char kBinary = 0, kEcho = 1, kSuppressGoAhead = 3;

// What each side may do: the door echoes, sends binary and suppresses
// go-ahead; the client may send binary and suppress go-ahead, but not echo.
bool WeSpeak(unsigned char option) {
  return option == kBinary || option == kEcho || option == kSuppressGoAhead;
}
bool TheyMay(unsigned char option) {
  return option == kBinary || option == kSuppressGoAhead;
}
constexpr char kCr = '\r', kLf = '\n', kNul = '\0';

std::string Triple(unsigned char verb, unsigned char option) {
  return {char(kIac), char(verb), char(option)};
}

}  // namespace

std::string_view TelnetOffers() {
  static const std::string offers = Triple(kWill, kEcho) + Triple(kWill, kSuppressGoAhead) +
                                    Triple(kDo, kSuppressGoAhead) + Triple(kWill, kBinary) +
                                    Triple(kDo, kBinary);
  return offers;
}

void TelnetEscape(std::string_view bytes, std::string& out) {
  for (char c : bytes) {
    out += c;
    if (static_cast<unsigned char>(c) == kIac) out += c;
  }
}

TelnetDecoder::TelnetDecoder() {
  for (Side& s : us_) s = Side::kOff;
  for (Side& s : them_) s = Side::kOff;
  // The offers went out before anything came in.
  us_[kEcho] = us_[kSuppressGoAhead] = us_[kBinary] = Side::kAsked;
  them_[kSuppressGoAhead] = them_[kBinary] = Side::kAsked;
}

void TelnetDecoder::Command(unsigned char verb, unsigned char option, std::string& replies) {
  const bool on = verb == kDo || verb == kWill;
  const bool ourSide = verb == kDo || verb == kDont;
  Side& side = ourSide ? us_[option] : them_[option];
  const bool allowed = ourSide ? WeSpeak(option) : TheyMay(option);
  const unsigned char yes = ourSide ? kWill : kDo, no = ourSide ? kWont : kDont;
  if (on) {
    // An answer to our own offer needs no reply; a request is agreed to when
    // the door speaks the option, else refused.
    if (side == Side::kAsked) {
      side = allowed ? Side::kOn : Side::kOff;
      if (!allowed) replies += Triple(no, option);
    } else if (side == Side::kOff) {
      if (allowed) side = Side::kOn;
      replies += Triple(allowed ? yes : no, option);
    }
  } else {
    // A refusal of our offer is taken as it is; switching an option off that
    // was on is confirmed once.
    if (side == Side::kOn) replies += Triple(no, option);
    side = Side::kOff;
  }
}

void TelnetDecoder::Feed(std::string_view in, std::string& data, std::string& replies) {
  for (char ch : in) Take(ch, data, replies);
}

void TelnetDecoder::Take(char ch, std::string& data, std::string& replies) {
  auto b = static_cast<unsigned char>(ch);
  switch (state_) {
    case State::kAfterCr:
      state_ = State::kData;
      if (ch == kLf || ch == kNul) break;  // the Enter key's second byte
      [[fallthrough]];
    case State::kData:
      if (b == kIac) {
        state_ = State::kIac;
      } else {
        data += ch;
        if (ch == kCr) state_ = State::kAfterCr;
      }
      break;
    case State::kIac:
      AfterIac(ch, data);
      break;
    case State::kOption:
      Command(verb_, b, replies);
      state_ = State::kData;
      break;
    case State::kSub:
      if (b == kIac) state_ = State::kSubIac;
      break;
    case State::kSubIac:
      state_ = b == kSe ? State::kData : State::kSub;
      break;
  }
}

void TelnetDecoder::AfterIac(char ch, std::string& data) {
  auto b = static_cast<unsigned char>(ch);
  if (b == kIac) {
    data += ch;
    state_ = State::kData;
  } else if (b >= kWill && b <= kDont) {
    verb_ = b;
    state_ = State::kOption;
  } else if (b == kSb) {
    state_ = State::kSub;
  } else {
    state_ = State::kData;  // a two-byte command: dropped
  }
}

}  // namespace gatewright
