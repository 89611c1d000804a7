// What the attach program lets through from a console socket to the sysop's
// terminal: only what the door's own console renderer sends. Printable text,
// the UTF-8 glyphs of CP437 (no C1 control as a code point), CR, LF, bell,
// backspace and tab; SGR, the cursor moves and erasures (CSI A-H, d, f, J,
// K) and the cursor's showing and hiding (CSI ?25h/l). Every other escape
// sequence (OSC such as a title or the clipboard, DCS, screen switches, the
// terminal's reports, resets) and every other control byte is dropped whole,
// so a listener that took the socket's place can only draw on the screen.
#pragma once

#include <string>
#include <string_view>

namespace gatewright {

class AttachFilter {
 public:
  /// What of `bytes` may reach the terminal; a sequence split between two
  /// reads is judged whole, when its end comes.
  std::string Pass(std::string_view bytes);

 private:
  enum class State { kGround, kEsc, kEscMore, kCsi, kCsiDrop, kString, kStringEsc, kUtf8 };
  // One byte in each state; each sets the next state.
  void Ground(unsigned char c, std::string& out);
  void Escape(unsigned char c, std::string& out);
  void EscapeMore(unsigned char c, std::string& out);
  void Csi(unsigned char c, std::string& out);
  void String(unsigned char c);
  void StringEscape(unsigned char c);
  void Glyph(unsigned char c, std::string& out);

  State state_ = State::kGround;
  std::string seq_;     // the sequence or glyph so far
  int need_ = 0;        // continuation bytes a glyph still needs
  char32_t point_ = 0;  // its code point so far
};

}  // namespace gatewright
