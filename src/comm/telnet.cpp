#include "comm/telnet.h"

namespace tallimar {
namespace {

constexpr unsigned char kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251;
constexpr unsigned char kSb = 250, kSe = 240;
constexpr unsigned char kEcho = 1, kSuppressGoAhead = 3;
constexpr char kCr = '\r', kLf = '\n', kNul = '\0';

std::string Triple(unsigned char verb, unsigned char option) {
  return {char(kIac), char(verb), char(option)};
}

}  // namespace

std::string_view TelnetOffers() {
  static const std::string offers =
      Triple(kWill, kEcho) + Triple(kWill, kSuppressGoAhead) + Triple(kDo, kSuppressGoAhead);
  return offers;
}

void TelnetEscape(std::string_view bytes, std::string& out) {
  for (char c : bytes) {
    out += c;
    if (static_cast<unsigned char>(c) == kIac) out += c;
  }
}

void TelnetDecoder::Command(unsigned char verb, unsigned char option, std::string& replies) {
  // Answers to our own offers need no reply, and neither does any WONT or
  // DONT; every other request is refused, which cannot start a loop because
  // a refusal is never answered.
  bool ours = option == kEcho || option == kSuppressGoAhead;
  if (verb == kDo && !ours) replies += Triple(kWont, option);
  if (verb == kWill && option != kSuppressGoAhead) replies += Triple(kDont, option);
}

void TelnetDecoder::Feed(std::string_view in, std::string& data, std::string& replies) {
  for (char ch : in) {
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
}

}  // namespace tallimar
