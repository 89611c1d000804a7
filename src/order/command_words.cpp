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

}  // namespace

CommandWords SplitCommandWords(std::string_view line) {
  CommandWords out;
  auto refuse = [&](size_t at, std::string why) {
    out.words.clear();
    out.fault = std::move(why);
    out.column = at + 1;
    return out;
  };
  std::string word;
  bool inWord = false;
  // The unquoted characters of the word so far, for the NAME=value test.
  bool plainSoFar = true;
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    const auto u = static_cast<unsigned char>(c);
    if ((u < 0x20 && c != '\t') || u == 0x7F) return refuse(i, "a control character");
    if (Blank(c)) {
      if (inWord) out.words.push_back(word);
      word.clear();
      inWord = false;
      plainSoFar = true;
      ++i;
      continue;
    }
    if (!inWord && (c == '#' || c == '~')) {
      return refuse(i, Shown(c) + " at the start of a word means something to a shell; quote it");
    }
    inWord = true;
    if (c == '\'') {
      const size_t end = line.find('\'', i + 1);
      if (end == std::string_view::npos) return refuse(i, "a ' that is never closed");
      word.append(line.substr(i + 1, end - i - 1));
      plainSoFar = false;
      i = end + 1;
      continue;
    }
    if (c == '"') {
      size_t j = i + 1;
      for (;; ++j) {
        if (j >= line.size()) return refuse(i, "a \" that is never closed");
        const char q = line[j];
        if (q == '"') break;
        if (q == '\\' && j + 1 < line.size() && std::strchr("\"\\$`", line[j + 1]) != nullptr) {
          word += line[++j];
          continue;
        }
        if (q == '$' || q == '`') {
          return refuse(j, Shown(q) +
                               " inside double quotes is expanded by a shell, and here nothing "
                               "is: use single quotes, or a script");
        }
        const auto qu = static_cast<unsigned char>(q);
        if ((qu < 0x20 && q != '\t') || qu == 0x7F) return refuse(j, "a control character");
        word += q;
      }
      plainSoFar = false;
      i = j + 1;
      continue;
    }
    if (c == '\\') {
      if (i + 1 >= line.size()) return refuse(i, "a \\ at the end of the line");
      word += line[i + 1];
      plainSoFar = false;
      i += 2;
      continue;
    }
    if (ShellSyntax(c)) {
      return refuse(i, Shown(c) +
                           " is shell syntax, and the command runs with no shell: quote it, "
                           "or put the command into a script");
    }
    if (c == '=' && out.words.empty() && plainSoFar && !word.empty() && NameStart(word[0])) {
      bool name = true;
      for (char n : word) name = name && NameChar(n);
      if (name) {
        return refuse(i,
                      "NAME=value before a command sets a variable in a shell, and here "
                      "nothing does: put it into a script");
      }
    }
    word += c;
    ++i;
  }
  if (inWord) out.words.push_back(word);
  if (out.words.empty()) {
    out.fault = "no command";
    out.column = 0;
  }
  return out;
}

}  // namespace tallimar
