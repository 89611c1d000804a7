#include "dropfile/port_text.h"

#include "text/numeric.h"

namespace gatewright {

int16_t PortNumberOf(std::string_view port_text) {
  auto lower = [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); };
  bool com = port_text.size() >= 3 && lower(port_text[0]) == 'c' && lower(port_text[1]) == 'o' &&
             lower(port_text[2]) == 'm';
  return ClampedValue16(com ? port_text.substr(3) : port_text);
}

}  // namespace gatewright
