#include "order/screens.h"

#include "order_fixture.h"
#include "platform/text_lines.h"

namespace tallimar {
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
  ReadScreens(d);
  EXPECT_EQ(d.os.IntroScreen.front(), "line 1");
  EXPECT_EQ(d.os.IntroScreen.back(), "line 22");
  EXPECT_EQ(d.os.ItemScreen.front(), "line 23");
  EXPECT_EQ(d.os.FormScreen.front(), "line 45");
  EXPECT_EQ(d.os.FormScreen.back(), "line 66");
  EXPECT_EQ(d.os.FormScreen.size(), 22u);
}

TEST_F(ScreensTest, ShortOrMissingFilesFail) {
  t.files.Put("tallimar.scr", Lines(65, "line "));
  EXPECT_EQ(ErrorOf([&] { ReadScreens(d); }), 62);
  t.files.files.erase("tallimar.scr");
  EXPECT_EQ(ErrorOf([&] { ReadScreens(d); }), 53);
  t.files.files.erase("subscrib.lst");
  EXPECT_EQ(ErrorOf([&] { ReadItemList(d); }), 53);
  PutItems(3, 2);  // announces more than it holds
  EXPECT_EQ(ErrorOf([&] { ReadItemList(d); }), 62);
  t.files.Put("subscrib.lst", "");
  EXPECT_EQ(ErrorOf([&] { ReadItemList(d); }), 62);
}

TEST_F(ScreensTest, ItemListCutsFieldsAndKeepsTenItems) {
  PutItems(12);
  ReadItemList(d);
  EXPECT_EQ(d.os.ItemCount, 10);
  EXPECT_EQ(d.os.items.size(), 10u);
  EXPECT_EQ(d.os.items[9].ItemName, "Item 10");

  t.files.Put("subscrib.lst",
              "1\r\nA name of 15 ch\r\ninfo that is long\r\n2\r\n3\r\n4\r\n$1234.567\r\n");
  ReadItemList(d);
  ASSERT_EQ(d.os.ItemCount, 1);
  EXPECT_EQ(d.os.items[0].ItemName, "A name of 15");
  EXPECT_EQ(d.os.items[0].ItemInfo1, "info that");
  EXPECT_EQ(d.os.items[0].ItemPrice, "$1234.5");

  t.files.Put("subscrib.lst", "0\r\n");
  ReadItemList(d);
  EXPECT_EQ(d.os.ItemCount, 0);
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
  d.os.settings.MerchantName.clear();
  d.rec.BbsDisplayName = "Cove BBS";  // start-up's trimmed line 2
  ReadDoorSettings(d);
  EXPECT_EQ(d.os.settings.MerchantName, "Cove BBS");
  EXPECT_FALSE(d.config);  // closed
  EXPECT_EQ(d.os.settings.VisaOffered, "y");
  EXPECT_EQ(d.os.settings.MasterCardOffered, "Y");
  EXPECT_EQ(d.os.settings.JcbOffered, "Y");
  EXPECT_EQ(d.os.settings.LedgerTag, "TAG 23");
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
    ReadDoorSettings(rig.d);
    EXPECT_EQ(rig.d.os.settings.VisaOffered, "Y ");
    EXPECT_EQ(rig.d.os.settings.LedgerTag, "TAG 23");
    EXPECT_EQ(rig.d.rec.SysopFirstName, "M");
    EXPECT_EQ(rig.d.rec.SysopName, "M Q");
    // A LOCAL run's BBS name is "Local"; the charge still comes from the board.
    EXPECT_EQ(rig.d.os.settings.MerchantName, "Cove BBS");
    EXPECT_FALSE(rig.d.config);
  }
}

TEST_F(ScreensTest, MissingOrShortConfigurationFails) {
  d.ConfigPath = "nowhere.cfg";
  d.config.reset();
  EXPECT_EQ(ErrorOf([&] { ReadDoorSettings(d); }), 53);
  t.files.Put("short.cfg", JoinCrLf({"DOOR.SYS", "BBS", "M", "Q", "1", "2"}));
  d.ConfigPath = "short.cfg";
  EXPECT_EQ(ErrorOf([&] { ReadDoorSettings(d); }), 62);
}

}  // namespace
}  // namespace tallimar
