#include "text/text_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gatewright {
namespace {

struct Case {
  const char* name;
  std::string data;
  std::vector<std::string> lines;
};

TEST(TextLinesTest, LineEndsOfDosAndLinuxFiles) {
  const Case cases[] = {
      {"empty file", "", {}},
      {"CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"LF", "a\nb\n", {"a", "b"}},
      {"lone CR", "a\rb\r", {"a", "b"}},
      {"CR CR LF is one end", "a\r\r\nb\r\r\n", {"a", "b"}},
      {"mixed", "a\r\nb\nc\rd\r\r\ne", {"a", "b", "c", "d", "e"}},
      {"last line without end", "a\r\nb", {"a", "b"}},
      {"LF CR is two ends", "a\n\rb", {"a", "", "b"}},
      {"CR CR is two ends", "a\r\rb", {"a", "", "b"}},
      {"CR CR CR LF", "a\r\r\r\nb", {"a", "", "b"}},
      {"empty lines kept", "\r\n\r\nx\r\n", {"", "", "x"}},
      {"only a line end", "\r\n", {""}},
      {"trailing Ctrl-Z", "a\r\nb\r\n\x1a", {"a", "b"}},
      {"Ctrl-Z after unended line", "a\x1a", {"a"}},
      {"several Ctrl-Z", "a\r\n\x1a\x1a", {"a"}},
      {"only Ctrl-Z", "\x1a", {}},
      {"inner Ctrl-Z kept", "a\x1a b\r\n", {"a\x1a b"}},
      {"CR at very end", "a\r", {"a"}},
      {"binary bytes kept", std::string("\x00\xff\r\n", 4), {std::string("\x00\xff", 2)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SplitTextLines(c.data), c.lines);
  }
}

TEST(TextLinesTest, JoinEndsEveryLineWithCrLfAndRoundTrips) {
  EXPECT_EQ(JoinCrLf({}), "");
  EXPECT_EQ(JoinCrLf({"a", "", "b"}), "a\r\n\r\nb\r\n");
  std::vector<std::string> lines{"first", "", "  third  "};
  EXPECT_EQ(SplitTextLines(JoinCrLf(lines)), lines);
}

}  // namespace
}  // namespace gatewright
