#include "console/attach_filter.h"

#include <algorithm>

namespace gatewright {

namespace {

// Longer than any sequence the renderer writes ("\x1b[0;5;97;47m").
constexpr size_t kMaxSequence = 32;

bool Digits(std::string_view params) {
  return std::all_of(params.begin(), params.end(),
                     [](char c) { return (c >= '0' && c <= '9') || c == ';'; });
}

// A whole CSI sequence ("\x1b[" params final) of the renderer's repertoire.
bool Allowed(std::string_view seq) {
  const char final = seq.back();
  const std::string_view params = seq.substr(2, seq.size() - 3);
  if (final == 'h' || final == 'l') return params == "?25";
  return std::string_view("mABCDEFGHdfJK").find(final) != std::string_view::npos && Digits(params);
}

void AppendUtf8(char32_t cp, std::string& out) {
  if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  }
  out += static_cast<char>(0x80 | (cp & 0x3F));
}

}  // namespace

void AttachFilter::Ground(unsigned char c, std::string& out) {
  state_ = State::kGround;
  if ((c >= 0x20 && c < 0x7f) || c == '\r' || c == '\n' || c == '\a' || c == '\b' || c == '\t') {
    out += static_cast<char>(c);
  } else if (c == 0x1b) {
    state_ = State::kEsc;
    seq_ = "\x1b";
  } else if (c >= 0xC2 && c <= 0xF4) {
    state_ = State::kUtf8;
    need_ = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
    point_ = c & (c >= 0xF0 ? 0x07 : c >= 0xE0 ? 0x0F : 0x1F);
    seq_.assign(1, static_cast<char>(c));
  }
  // Any other byte (a C0 or C1 control, DEL, a stray UTF-8 byte) is dropped.
}

void AttachFilter::Escape(unsigned char c, std::string& out) {
  if (c == '[') {
    seq_ += static_cast<char>(c);
    state_ = State::kCsi;
  } else if (c == ']' || c == 'P' || c == 'X' || c == '^' || c == '_') {
    state_ = State::kString;  // OSC, DCS, SOS, PM, APC: dropped to their end
  } else if (c >= 0x20 && c <= 0x2f) {
    state_ = State::kEscMore;  // an escape with intermediates, such as a charset
  } else if (c >= 0x30 && c < 0x7f) {
    state_ = State::kGround;  // a two-byte escape (a reset, a saved cursor): dropped
  } else {
    Ground(c, out);
  }
}

void AttachFilter::EscapeMore(unsigned char c, std::string& out) {
  if (c >= 0x30 && c < 0x7f) {
    state_ = State::kGround;
  } else if (c < 0x20 || c > 0x2f) {
    Ground(c, out);
  }
}

void AttachFilter::Csi(unsigned char c, std::string& out) {
  if (c >= 0x40 && c < 0x7f) {
    seq_ += static_cast<char>(c);
    if (state_ == State::kCsi && Allowed(seq_)) out += seq_;
    state_ = State::kGround;
  } else if (c >= 0x20 && c <= 0x3f) {
    if (state_ == State::kCsi) seq_ += static_cast<char>(c);
    if (seq_.size() > kMaxSequence) state_ = State::kCsiDrop;
  } else {
    Ground(c, out);  // a sequence broken off: dropped
  }
}

void AttachFilter::String(unsigned char c) {
  if (c == 0x07) state_ = State::kGround;
  if (c == 0x1b) state_ = State::kStringEsc;
}

void AttachFilter::StringEscape(unsigned char c) {
  state_ = c == '\\' ? State::kGround : c == 0x1b ? State::kStringEsc : State::kString;
}

void AttachFilter::Glyph(unsigned char c, std::string& out) {
  if ((c & 0xC0) != 0x80) {
    Ground(c, out);  // a glyph broken off: dropped
    return;
  }
  seq_ += static_cast<char>(c);
  point_ = (point_ << 6) | (c & 0x3F);
  if (--need_ > 0) return;
  state_ = State::kGround;
  const size_t length = point_ < 0x800 ? 2u : point_ < 0x10000 ? 3u : 4u;
  // Overlong forms, surrogates and C1 controls as code points stay out.
  if (point_ >= 0xA0 && point_ <= 0x10FFFF && !(point_ >= 0xD800 && point_ <= 0xDFFF) &&
      seq_.size() == length) {
    AppendUtf8(point_, out);
  }
}

std::string AttachFilter::Pass(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    switch (state_) {
      case State::kGround:
        Ground(c, out);
        break;
      case State::kEsc:
        Escape(c, out);
        break;
      case State::kEscMore:
        EscapeMore(c, out);
        break;
      case State::kCsi:
      case State::kCsiDrop:
        Csi(c, out);
        break;
      case State::kString:
        String(c);
        break;
      case State::kStringEsc:
        StringEscape(c);
        break;
      case State::kUtf8:
        Glyph(c, out);
        break;
    }
  }
  return out;
}

}  // namespace gatewright
