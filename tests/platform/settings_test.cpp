/*
 * Looks up environment variable names in tables of settings and checks which entry answers and
 * what text is left as the suffix. A plain setting needs its whole name and leaves an empty
 * suffix, while a family such as kPortSetting takes a stem with a fitting suffix. Variable goes
 * the other way and joins the stem and suffix into the name FindSetting would take apart.
 */
#include "platform/settings.h"

#include <gtest/gtest.h>

namespace gatewright {
namespace {

TEST(SettingsTest, FindSettingMatchesWholeNamesAndFamiliesOnly) {
  struct Case {
    const char* variable;
    const Setting* want;  // nullptr: no setting
    const char* suffix;
  };
  // Case counts, and a family's suffix is checked too: COM takes 1 and 12 but neither X nor
  // nothing, and DRIVE_ takes C but not CD.
  const Case cases[] = {
      {"GATEWRIGHT_CONSOLE", &kConsoleSetting, ""},
      {"GATEWRIGHT_CONSOLEX", nullptr, ""},
      {"GATEWRIGHT_COM1", &kPortSetting, "1"},
      {"GATEWRIGHT_COM12", &kPortSetting, "12"},
      {"GATEWRIGHT_COM", nullptr, ""},
      {"GATEWRIGHT_COMX", nullptr, ""},
      {"GATEWRIGHT_DRIVE_C", &kDriveSetting, "C"},
      {"GATEWRIGHT_DRIVE_", nullptr, ""},
      {"GATEWRIGHT_DRIVE_CD", nullptr, ""},
      {"GATEWRIGHT_NODE", &kNodeSetting, ""},
      {"GATEWRIGHT_COLOUR", nullptr, ""},
      {"gatewright_console", nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variable);
    const std::optional<SettingMatch> m = FindSetting(kFrameworkSettings, c.variable);
    if (c.want == nullptr) {
      EXPECT_FALSE(m.has_value());
      continue;
    }
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->setting->name, c.want->name);
    EXPECT_EQ(m->suffix, c.suffix);
  }
}

TEST(SettingsTest, ANameThatBeginsAnotherDoesNotTakeIt) {
  // The shorter name stands first, so a search that stopped at the first matching beginning would
  // wrongly answer X_DELIVER.
  const Setting table[] = {{"X_DELIVER", SettingForm::kFile, "", ""},
                           {"X_DELIVER_TIMEOUT_MS", SettingForm::kMilliseconds, "", ""}};
  const std::optional<SettingMatch> m = FindSetting(table, "X_DELIVER_TIMEOUT_MS");
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(m->setting->name, "X_DELIVER_TIMEOUT_MS");
}

TEST(SettingsTest, AFamilysVariableIsItsStemAndSuffix) {
  EXPECT_EQ(kPortSetting.Variable("2"), "GATEWRIGHT_COM2");
  EXPECT_EQ(kDriveSetting.Variable("D"), "GATEWRIGHT_DRIVE_D");
  EXPECT_EQ(kTelnetSetting.Variable(), "GATEWRIGHT_TELNET");
}

}  // namespace
}  // namespace gatewright
