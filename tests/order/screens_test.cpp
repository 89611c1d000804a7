#include "order/screens.h"

#include <regex>

#include "order_fixture.h"
#include "text/dos_error.h"
#include "text/text_lines.h"

namespace tallimar {
using namespace gatewright;
namespace {

using ScreensTest = OrderTest;

std::string Lines(int n, const std::string& stem) {
  std::vector<std::string> lines;
  for (int i = 1; i <= n; ++i) lines.push_back(stem + std::to_string(i));
  return JoinCrLf(lines);
}

int ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const DosError& e) {
    return e.number;
  }
  return 0;
}

TEST_F(ScreensTest, SixtySixLinesMakeThreeScreens) {
  t.files.Put("tallimar.scr", Lines(70, "line "));
  ReadScreens(od);
  EXPECT_EQ(od.os.IntroScreen.front(), "line 1");
  EXPECT_EQ(od.os.IntroScreen.back(), "line 22");
  EXPECT_EQ(od.os.ItemScreen.front(), "line 23");
  EXPECT_EQ(od.os.FormScreen.front(), "line 45");
  EXPECT_EQ(od.os.FormScreen.back(), "line 66");
  EXPECT_EQ(od.os.FormScreen.size(), 22u);
}

TEST_F(ScreensTest, ShortOrMissingFilesFail) {
  t.files.Put("tallimar.scr", Lines(65, "line "));
  EXPECT_EQ(ErrorOf([&] { ReadScreens(od); }), 62);
  t.files.files.erase("tallimar.scr");
  EXPECT_EQ(ErrorOf([&] { ReadScreens(od); }), 53);
  t.files.files.erase("subscrib.lst");
  EXPECT_EQ(ErrorOf([&] { ReadItemList(od); }), 53);
  PutItems(3, 2);  // announces more than it holds
  EXPECT_EQ(ErrorOf([&] { ReadItemList(od); }), 62);
  t.files.Put("subscrib.lst", "");
  EXPECT_EQ(ErrorOf([&] { ReadItemList(od); }), 62);
}

TEST_F(ScreensTest, ItemListCutsFieldsAndKeepsTenItems) {
  PutItems(12);
  ReadItemList(od);
  EXPECT_EQ(od.os.ItemCount, 10);
  EXPECT_EQ(od.os.items.size(), 10u);
  EXPECT_EQ(od.os.items[9].ItemName, "Item 10");

  t.files.Put("subscrib.lst",
              "1\r\nA name of 15 ch\r\ninfo that is long\r\n2\r\n3\r\n4\r\n$1234.567\r\n");
  ReadItemList(od);
  ASSERT_EQ(od.os.ItemCount, 1);
  EXPECT_EQ(od.os.items[0].ItemName, "A name of 15");
  EXPECT_EQ(od.os.items[0].ItemInfo1, "info that");
  EXPECT_EQ(od.os.items[0].ItemPrice, "$1234.5");

  t.files.Put("subscrib.lst", "0\r\n");
  ReadItemList(od);
  EXPECT_EQ(od.os.ItemCount, 0);
}

std::string Settings(const std::vector<std::string>& framework, const char* visa) {
  std::vector<std::string> lines = framework;
  for (int i = 1; i <= 23; ++i) {
    lines.push_back(i == 15              ? visa
                    : i >= 16 && i <= 18 ? "Y"
                    : i == 23            ? "TAG 23"
                                         : "s" + std::to_string(i));
  }
  return JoinCrLf(lines);
}

TEST_F(ScreensTest, SettingsReadFromTheOpenConfigurationFile) {
  d.config = ConfigInput{SplitTextLines(Settings({"DOOR.SYS", "BBS", "Mara", "Quill"}, "y")), 4};
  od.os.settings.MerchantName.clear();
  d.rec.BbsDisplayName = "Cove BBS";  // start-up's trimmed line 2
  ReadDoorSettings(od);
  EXPECT_EQ(od.os.settings.MerchantName, "Cove BBS");
  EXPECT_FALSE(d.config);  // closed
  EXPECT_EQ(od.os.settings.VisaOffered, "y");
  EXPECT_EQ(od.os.settings.MasterCardOffered, "Y");
  EXPECT_EQ(od.os.settings.JcbOffered, "Y");
  EXPECT_EQ(od.os.settings.LedgerTag, "TAG 23");
}

TEST_F(ScreensTest, LocalRunOpensTheNamedConfigurationFile) {
  struct Case {
    const char* name;
    std::vector<std::string> framework;
  };
  for (const Case& c :
       {Case{"four framework lines", {"C:\\BBS\\DOOR.SYS", " Cove BBS ", "M", "Q"}},
        Case{"six for GTUSER.BBS", {" c:\\gt\\gtuser.bbs ", " Cove BBS ", "M", "Q", "2", "3"}}}) {
    SCOPED_TRACE(c.name);
    OrderRig rig;
    rig.d.ConfigPath = "tallimar.cfg";
    rig.d.config.reset();
    rig.d.rec.SysopFirstName.clear();  // a LOCAL start-up reads no sysop name
    rig.t.files.Put("tallimar.cfg", Settings(c.framework, "Y "));
    ReadDoorSettings(rig.od);
    EXPECT_EQ(rig.od.os.settings.VisaOffered, "Y ");
    EXPECT_EQ(rig.od.os.settings.LedgerTag, "TAG 23");
    EXPECT_EQ(rig.d.rec.SysopFirstName, "M");
    EXPECT_EQ(rig.d.rec.SysopName, "M Q");
    // A LOCAL run's BBS name is "Local"; the charge still comes from the board.
    EXPECT_EQ(rig.od.os.settings.MerchantName, "Cove BBS");
    EXPECT_FALSE(rig.d.config);
  }
}

// The documents' text with every run of blanks and line ends made one blank,
// so a phrase may wrap anywhere.
std::string Document(const std::string& relative) {
  return std::regex_replace(SourceTreeFile(relative), std::regex(R"(\s+)"), " ");
}

TEST_F(ScreensTest, TheDocumentsGiveTheLineNumbersTheReaderUses) {
  // What the reader takes from a configuration whose every line says its number.
  struct Read {
    std::string visa, jcb, tag;
  };
  auto read = [](const char* dropFile) {
    OrderRig rig;
    rig.d.ConfigPath = "tallimar.cfg";
    rig.d.config.reset();
    std::vector<std::string> lines{dropFile, "BBS", "M", "Q"};
    for (int i = 5; i <= 40; ++i) lines.push_back(std::to_string(i));
    rig.t.files.Put("tallimar.cfg", JoinCrLf(lines));
    ReadDoorSettings(rig.od);
    const DoorSettings& s = rig.od.os.settings;
    EXPECT_EQ(s.MasterCardOffered, std::to_string(std::stoi(s.VisaOffered) + 1));
    EXPECT_EQ(s.AmexOffered, std::to_string(std::stoi(s.VisaOffered) + 2));
    return Read{s.VisaOffered, s.JcbOffered, s.LedgerTag};
  };
  const Read plain = read("DOOR.SYS");
  const Read gtuser = read("GTUSER.BBS");

  // Each phrase: its document, the pattern whose groups are line numbers, and
  // what each group must be.
  struct Phrase {
    const char* document;
    const char* pattern;
    std::vector<std::string> numbers;
  };
  const Phrase phrases[] = {
      {"README.md", R"(lines (\d+) to (\d+) say `Y` for VISA)", {plain.visa, plain.jcb}},
      {"README.md", R"(line (\d+) is the tag)", {plain.tag}},
      {"README.md",
       R"(they are lines (\d+) to (\d+) and (\d+)\.)",
       {gtuser.visa, gtuser.jcb, gtuser.tag}},
      {"docs/tallimar.1", R"(lines (\d+) to (\d+) say "Y" for each card)", {plain.visa, plain.jcb}},
      {"docs/tallimar.1", R"(line (\d+) is the tag)", {plain.tag}},
      {"docs/tallimar.1",
       R"(the cards on lines (\d+) to (\d+), the tag on line (\d+))",
       {gtuser.visa, gtuser.jcb, gtuser.tag}},
      {"docs/tallimar.1", R"(edit lines 2 to 4 and (\d+) of)", {plain.tag}},
      {"docs/launch/generic.md", R"(\| (\d+) \| the ledger tag)", {plain.tag}},
      {"docs/launch/generic.md", R"(Lines (\d+) to (\d+) say `Y`)", {plain.visa, plain.jcb}},
  };
  for (const Phrase& p : phrases) {
    SCOPED_TRACE(std::string(p.document) + ": " + p.pattern);
    const std::string text = Document(p.document);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(text, m, std::regex(p.pattern))) << "the phrase is gone";
    for (size_t i = 0; i < p.numbers.size(); ++i) EXPECT_EQ(m[i + 1].str(), p.numbers[i]);
  }
}

TEST_F(ScreensTest, MissingOrShortConfigurationFails) {
  d.ConfigPath = "nowhere.cfg";
  d.config.reset();
  EXPECT_EQ(ErrorOf([&] { ReadDoorSettings(od); }), 53);
  t.files.Put("short.cfg", JoinCrLf({"DOOR.SYS", "BBS", "M", "Q", "1", "2"}));
  d.ConfigPath = "short.cfg";
  EXPECT_EQ(ErrorOf([&] { ReadDoorSettings(od); }), 62);
}

}  // namespace
}  // namespace tallimar
