#include "console/console_frames.h"

namespace gatewright::console_frames {

std::string Encode(Kind kind, std::string_view payload) {
  if (payload.size() > 255) payload = payload.substr(0, 255);
  std::string out;
  out.reserve(2 + payload.size());
  out += char(kind);
  out += char(uint8_t(payload.size()));
  out.append(payload);
  return out;
}

std::string SizePayload(int rows, int cols) {
  auto clamp = [](int v) { return v < 0 ? 0 : v > 0xFFFF ? 0xFFFF : v; };
  rows = clamp(rows);
  cols = clamp(cols);
  std::string p;
  p += char(rows >> 8);
  p += char(rows & 0xFF);
  p += char(cols >> 8);
  p += char(cols & 0xFF);
  return p;
}

bool ParseSize(std::string_view payload, int& rows, int& cols) {
  if (payload.size() != 4) return false;
  auto at = [&](size_t i) { return int(uint8_t(payload[i])); };
  rows = at(0) << 8 | at(1);
  cols = at(2) << 8 | at(3);
  return true;
}

std::string EncodeKeys(std::string_view keys) {
  std::string out;
  while (!keys.empty()) {
    const size_t n = keys.size() < 255 ? keys.size() : 255;
    out += Encode(kKeys, keys.substr(0, n));
    keys.remove_prefix(n);
  }
  return out;
}

bool Reader::Next(Frame& out) {
  if (garbled_ || buf_.size() < 2) return false;
  const char kind = buf_[0];
  if (kind != kAttach && kind != kList && kind != kKeys && kind != kWindow && kind != kNoColor &&
      kind != kTaken) {
    garbled_ = true;
    buf_.clear();
    return false;
  }
  const size_t len = uint8_t(buf_[1]);
  if (buf_.size() < 2 + len) return false;
  out.kind = Kind(kind);
  out.payload.assign(buf_, 2, len);
  buf_.erase(0, 2 + len);
  return true;
}

}  // namespace gatewright::console_frames
