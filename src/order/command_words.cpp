#include "order/command_words.h"

#include <cstring>

namespace tallimar {

namespace {

bool Blank(char c) {
  return c == ' ' || c == '\t';
}

// Characters a shell gives a meaning wherever they stand unquoted.
bool ShellSyntax(char c) {
  return c != '\0' && std::strchr("$`;&|<>()*?[{}!", c) != nullptr;
}

bool NameStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool NameChar(char c) {
  return NameStart(c) || (c >= '0' && c <= '9');
}

std::string Shown(char c) {
  if (c == '\t') return "a tab";
  return std::string("\"") + c + "\"";
}

// A byte no command word may hold, quoted or not: the command would get
// something other than the line shows (a NUL ends the word it is in, and
// ESC or BEL act on the terminal the line is shown on).
bool Control(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u < 0x20 && c != '\t') || u == 0x7F;
}

// The line taken a word at a time; the first fault ends it.
class WordSplitter {
 public:
  explicit WordSplitter(std::string_view line) : line_(line) {}

  CommandWords Run() {
    while (i_ < line_.size() && out_.fault.empty()) Step();
    if (!out_.fault.empty()) return out_;
    if (in_word_) out_.words.push_back(word_);
    if (out_.words.empty()) {
      out_.fault = "no command";
      out_.column = 0;
    }
    return out_;
  }

 private:
  void Refuse(size_t at, std::string why) {
    out_.words.clear();
    out_.fault = std::move(why);
    out_.column = at + 1;
  }

  void Step() {
    const char c = line_[i_];
    if (Control(c)) return Refuse(i_, "a control character");
    if (Blank(c)) return EndWord();
    if (!in_word_ && (c == '#' || c == '~')) {
      return Refuse(i_, Shown(c) + " at the start of a word means something to a shell; quote it");
    }
    in_word_ = true;
    if (c == '\'') return Single();
    if (c == '"') return Double();
    if (c == '\\') return Backslash();
    Plain(c);
  }

  void EndWord() {
    if (in_word_) out_.words.push_back(word_);
    word_.clear();
    in_word_ = false;
    plain_so_far_ = true;
    ++i_;
  }

  void Single() {
    const size_t end = line_.find('\'', i_ + 1);
    if (end == std::string_view::npos) return Refuse(i_, "a ' that is never closed");
    for (size_t j = i_ + 1; j < end; ++j) {
      if (Control(line_[j])) return Refuse(j, "a control character");
    }
    word_.append(line_.substr(i_ + 1, end - i_ - 1));
    plain_so_far_ = false;
    i_ = end + 1;
  }

  void Double() {
    size_t j = i_ + 1;
    for (;; ++j) {
      if (j >= line_.size()) return Refuse(i_, "a \" that is never closed");
      const char q = line_[j];
      if (q == '"') break;
      // strchr would find the NUL that ends its set: a NUL is no escape.
      if (q == '\\' && j + 1 < line_.size() && line_[j + 1] != '\0' &&
          std::strchr("\"\\$`", line_[j + 1]) != nullptr) {
        word_ += line_[++j];
        continue;
      }
      if (q == '$' || q == '`') {
        return Refuse(j, Shown(q) +
                             " inside double quotes is expanded by a shell, and here nothing "
                             "is: use single quotes, or a script");
      }
      if (Control(q)) return Refuse(j, "a control character");
      word_ += q;
    }
    plain_so_far_ = false;
    i_ = j + 1;
  }

  void Backslash() {
    if (i_ + 1 >= line_.size()) return Refuse(i_, "a \\ at the end of the line");
    if (Control(line_[i_ + 1])) return Refuse(i_ + 1, "a control character");
    word_ += line_[i_ + 1];
    plain_so_far_ = false;
    i_ += 2;
  }

  void Plain(char c) {
    if (ShellSyntax(c)) {
      return Refuse(i_, Shown(c) +
                            " is shell syntax, and the command runs with no shell: quote it, "
                            "or put the command into a script");
    }
    if (c == '=' && out_.words.empty() && plain_so_far_ && !word_.empty() && NameStart(word_[0])) {
      bool name = true;
      for (char n : word_) name = name && NameChar(n);
      if (name) {
        return Refuse(i_,
                      "NAME=value before a command sets a variable in a shell, and here "
                      "nothing does: put it into a script");
      }
    }
    word_ += c;
    ++i_;
  }

  std::string_view line_;
  CommandWords out_;
  std::string word_;
  bool in_word_ = false;
  // The unquoted characters of the word so far, for the NAME=value test.
  bool plain_so_far_ = true;
  size_t i_ = 0;
};

}  // namespace

CommandWords SplitCommandWords(std::string_view line) {
  return WordSplitter(line).Run();
}

}  // namespace tallimar
