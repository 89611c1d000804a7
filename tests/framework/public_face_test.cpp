// The framework as a door author includes it: the public headers only, and
// the reference's testing example as it is printed there.
#include <gtest/gtest.h>
#include <gatewright/gatewright.h>
#include <gatewright/testing.h>

#include <string>

namespace {

TEST(PublicFaceTest, TheReferencesTestingExampleWorksAsPrinted) {
  gatewright::TestDoor t;
  t.MakeRemote();
  // A TestDoor's caller has no minutes until given some; below 2 any question
  // ends the door (the time rule).
  t.door.rec.TimeLeft = t.door.rec.TimeLeftAtEntry = 60;
  t.comm.Type("blue\r");
  const gatewright::Answer a = gatewright::Ask(t.door, {.prompt = "Colour? "});
  EXPECT_EQ(a.text, "blue");
}

TEST(PublicFaceTest, TheStyleIsThePositionalCallByName) {
  gatewright::TestDoor styled, positional;
  for (gatewright::TestDoor* t : {&styled, &positional}) t->MakeRemote();
  gatewright::DisplayText(styled.door, "@Hi@ there",
                          {.fg = gatewright::colour::kYellow, .bg = gatewright::colour::kBlue,
                           .row = 5, .newLine = true, .center = true, .codes = true});
  gatewright::DisplayText(positional.door, "@Hi@ there", 14, 1, 0, 0, 5, 0, 1, 1, 0, 1);
  EXPECT_EQ(styled.comm.sent, positional.comm.sent);
  EXPECT_EQ(styled.door.CurRow, positional.door.CurRow);
}

TEST(PublicFaceTest, TheVersionIsThePackagesAndItsNumbers) {
  EXPECT_EQ(std::string(GATEWRIGHT_VERSION),
            std::to_string(GATEWRIGHT_VERSION_MAJOR) + "." +
                std::to_string(GATEWRIGHT_VERSION_MINOR) +
                (GATEWRIGHT_VERSION_PATCH ? std::string(1, char('a' + GATEWRIGHT_VERSION_PATCH - 1))
                                          : std::string()));
}

}  // namespace
