/*
 * Feeds SplitCommandWords whole command lines and checks the three results it gives: the words, a
 * fault text and the column of the fault. Plain words, quotes and backslashes are split as a shell
 * splits them, while anything a shell would expand, redirect or chain is refused. A line therefore
 * ends in one of two ways, with words and an empty fault, or with a fault and no words. A blank
 * line counts as a fault too.
 */
#include "order/command_words.h"

#include <gtest/gtest.h>

namespace tallimar {
namespace {

TEST(SplitCommandWords, PlainWordsAndQuotesAsAShellSplitsThem) {
  struct Case {
    const char* line;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {"/usr/bin/mail sysop", {"/usr/bin/mail", "sysop"}},
      {"  a\t b  ", {"a", "b"}},
      {"'one word' 'it''s'", {"one word", "its"}},
      {"'$HOME; `x` | <y>'", {"$HOME; `x` | <y>"}},
      {R"("a \"b\" \$c \`d\` \\ \n")", {R"(a "b" $c `d` \ \n)"}},
      {R"(back\ slash \$x \;)", {"back slash", "$x", ";"}},
      {"'' \"\" x", {"", "", "x"}},
      {"a#b c~d e=f", {"a#b", "c~d", "e=f"}},
      {"\"NAME=value\" cmd", {"NAME=value", "cmd"}},
      {"cmd NAME=value", {"cmd", "NAME=value"}},
      {"ü-tool --ärger", {"ü-tool", "--ärger"}},
      {"-sOrder\\ from\\ Tallimar e", {"-sOrder from Tallimar", "e"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    CommandWords w = SplitCommandWords(c.line);
    EXPECT_EQ(w.fault, "");
    EXPECT_EQ(w.words, c.words);
  }
}

TEST(SplitCommandWords, ShellSyntaxIsRefusedAtItsColumn) {
  using namespace std::string_view_literals;
  // Columns count from 1 and point at the offending character: in "mail $USER" the "$" is the
  // sixth. For a quote that is never closed, it is the opening quote's column.
  struct Case {
    // A string_view carries its length, so the cases with a NUL inside reach the splitter whole; a
    // plain C string would end at the NUL.
    std::string_view line;
    size_t column;
    const char* says;
  };
  const Case cases[] = {
      {"mail $USER", 6, "\"$\" is shell syntax"},
      {"mail `id`", 6, "\"`\" is shell syntax"},
      {"a; b", 2, "\";\""},
      {"a && b", 3, "\"&\""},
      {"a | b", 3, "\"|\""},
      {"a > f", 3, "\">\""},
      {"a < f", 3, "\"<\""},
      {"a (b)", 3, "\"(\""},
      {"rm *.age", 4, "\"*\""},
      {"ls ?", 4, "\"?\""},
      {"ls [ab]", 4, "\"[\""},
      {"echo {a,b}", 6, "\"{\""},
      {"! a", 1, "\"!\""},
      {"a #comment", 3, "\"#\" at the start of a word"},
      {"cat ~/x", 5, "\"~\" at the start of a word"},
      {"LANG=C mail", 5, "NAME=value"},
      {R"(mail "$HOME")", 7, "inside double quotes"},
      {R"(mail "`id`")", 7, "inside double quotes"},
      {"mail 'open", 6, "never closed"},
      {"mail \"open", 6, "never closed"},
      {"mail x\\", 7, "at the end of the line"},
      {"mail \x01", 6, "a control character"},
      {"mail \"\x7f\"", 7, "a control character"},
      // Quoted or after a backslash as unquoted: the command would get less
      // than the line shows (a NUL ends its word), or the terminal a control.
      {"mail 'a\0b'"sv, 8, "a control character"},
      {"mail a\\\0b"sv, 8, "a control character"},
      {"mail \"a\0b\""sv, 8, "a control character"},
      {"mail \"a\\\0b\""sv, 9, "a control character"},
      {"mail '\x1b[2J'", 7, "a control character"},
      {"mail \"\a\"", 7, "a control character"},
      {"mail \\\x07", 7, "a control character"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.line)));
    CommandWords w = SplitCommandWords(c.line);
    // Words read before the fault are dropped as well: "mail $USER" must not leave a runnable
    // "mail" behind.
    EXPECT_TRUE(w.words.empty());
    EXPECT_EQ(w.column, c.column);
    EXPECT_NE(w.fault.find(c.says), std::string::npos) << w.fault;
  }
}

TEST(SplitCommandWords, ABlankLineIsNoCommand) {
  // No words alone would not tell a blank line from a good one, so the fault text is checked too.
  // An empty quoted word, by contrast, counts as a word.
  for (const char* line : {"", "   ", "\t"}) {
    CommandWords w = SplitCommandWords(line);
    EXPECT_TRUE(w.words.empty());
    EXPECT_EQ(w.fault, "no command");
  }
}

}  // namespace
}  // namespace tallimar
