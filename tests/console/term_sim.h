// A small independent terminal for reading the console renderer's output back
// into cells: enough of ANSI for what the renderer sends, with xterm's
// pending wrap at the last column.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "console/console_screen.h"
#include "text/cp437.h"

namespace gatewright {

class TermSim {
 public:
  TermSim() {
    for (int b = 1; b < 256; ++b) glyphs_[std::string(Cp437ToUtf8(uint8_t(b)))] = uint8_t(b);
    cells_.fill(Cell{' ', 0x07});
  }

  void Feed(const std::string& s) {
    size_t i = 0;
    while (i < s.size()) {
      const auto b = static_cast<unsigned char>(s[i]);
      if (b == 0x1B) {
        ASSERT_LT(i + 1, s.size());
        ASSERT_EQ(s[i + 1], '[');
        size_t j = i + 2;
        while (j < s.size() && !(s[j] >= 0x40 && s[j] <= 0x7E)) ++j;
        ASSERT_LT(j, s.size()) << "unterminated sequence";
        Csi(s.substr(i + 2, j - i - 2), s[j]);
        i = j + 1;
      } else if (b == '\r') {
        col_ = 1;
        ++i;
      } else if (b == '\n') {
        row_ = std::min(row_ + 1, 25);
        ++i;
      } else if (b == '\a') {
        ++bells;
        ++i;
      } else {
        size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : 3;
        auto it = glyphs_.find(s.substr(i, len));
        ASSERT_NE(it, glyphs_.end()) << "not a CP437 glyph at " << i;
        Put(it->second);
        i += len;
      }
    }
  }

  ScreenImage cells() const { return cells_; }
  int row() const { return row_; }
  int col() const { return col_; }
  bool cursor_visible = true;
  int bells = 0;

 private:
  void Put(uint8_t ch) {
    if (col_ > 80) {  // pending wrap
      col_ = 1;
      row_ = std::min(row_ + 1, 25);
    }
    cells_[(row_ - 1) * 80 + (col_ - 1)] = Cell{ch, attr_};
    ++col_;
  }
  void Csi(const std::string& params, char final_byte) {
    if (params == "?25") {
      if (final_byte == 'l' || final_byte == 'h') {
        cursor_visible = final_byte == 'h';
      } else {
        ADD_FAILURE() << "unexpected private sequence";
      }
      return;
    }
    std::vector<int> p;
    int v = 0;
    bool any = false;
    for (char c : params) {
      if (c == ';') {
        p.push_back(any ? v : 0);
        v = 0;
        any = false;
      } else {
        v = v * 10 + (c - '0');
        any = true;
      }
    }
    p.push_back(any ? v : 0);
    auto arg = [&](size_t k) { return k < p.size() && p[k] > 0 ? p[k] : 1; };
    static constexpr int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    switch (final_byte) {
      case 'H':
        row_ = arg(0);
        col_ = arg(1);
        break;
      case 'C':
        col_ = std::min(col_ + arg(0), 80);
        break;
      case 'J':
        ASSERT_EQ(p[0], 2);
        cells_.fill(Cell{' ', attr_});
        break;
      case 'm':
        for (int x : p) {
          if (x == 0)
            attr_ = 0x07;
          else if (x == 5)
            attr_ |= 0x80;
          else if (x >= 30 && x <= 37)
            attr_ = uint8_t((attr_ & 0xF0) | kAnsiToPc[x - 30]);
          else if (x >= 90 && x <= 97)
            attr_ = uint8_t((attr_ & 0xF0) | 8 | kAnsiToPc[x - 90]);
          else if (x >= 40 && x <= 47)
            attr_ = uint8_t((attr_ & 0x8F) | kAnsiToPc[x - 40] << 4);
          else
            ADD_FAILURE() << "unexpected SGR " << x;
        }
        break;
      default:
        ADD_FAILURE() << "unexpected sequence " << params << final_byte;
    }
  }

  std::map<std::string, uint8_t> glyphs_;
  ScreenImage cells_{};
  int row_ = 1, col_ = 1;
  uint8_t attr_ = 0x07;
};

inline void ExpectMirrors(const TermSim& term, const ConsoleScreen& screen) {
  ASSERT_EQ(term.cells(), screen.Save());
  ASSERT_EQ(term.cursor_visible, screen.CursorVisible());
  if (screen.CursorVisible()) {
    EXPECT_EQ(term.row(), screen.CursorRow());
    EXPECT_EQ(term.col(), screen.CursorCol());
  }
}

}  // namespace gatewright
