// DetectAnsi: the cursor-position request, an early end on the whole report,
// the full wait without one, and a report that never reaches an answer; then
// the character-set probe of a terminal that answered, and its setting.
#include <fstream>
#include <sstream>
#include <string>

#include "framework/framework_fixture.h"
#include "framework/startup.h"
#include "platform/debug_log.h"
#include "platform/scratch_dir.h"

namespace gatewright {
namespace {

class DetectAnsiTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    Remote();
    d.rec.AnsiOn = 0;
    d.rec.ColorOn = 0;  // a drop file that says plain text, unless a test says otherwise
  }
  int64_t Detect() {
    int64_t start = t.clock.MonotonicMs();
    EXPECT_EQ(t.Run([&] { DetectAnsi(d); }), std::nullopt);
    return t.clock.MonotonicMs() - start;
  }
};

TEST_F(DetectAnsiTest, LocalModeIsAnsiWithoutAsking) {
  Local();
  d.rec.AnsiOn = 0;
  EXPECT_EQ(Detect(), 0);
  EXPECT_EQ(d.rec.AnsiOn, -1);
  EXPECT_EQ(t.comm.sent, "");
}

TEST_F(DetectAnsiTest, AnswerEndsTheWaitAsSoonAsItIsWhole) {
  struct Case {
    const char* name;
    std::vector<std::string> pieces;  // arriving 100 ms apart
    int64_t maxWait;
  };
  const Case cases[] = {
      {"in one piece", {"\x1b[12;40R"}, 150},
      {"in pieces", {"\x1b", "[1", "2;40", "R"}, 450},
  };
  t.env.vars["GATEWRIGHT_CHARSET"] = "cp437";  // the first question alone
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t.comm.script.Clear();
    t.comm.sent.clear();
    d.rec.AnsiOn = 0;
    t.comm.Type("typed before the request");
    for (const std::string& p : c.pieces) {
      t.comm.Idle(100);
      t.comm.Type(p);
    }
    t.comm.Idle(100);
    t.comm.Type("y\r");
    int purgesBefore = t.comm.purges;
    int64_t waited = Detect();
    EXPECT_LE(waited, c.maxWait);
    EXPECT_EQ(d.rec.AnsiOn, -1);
    EXPECT_EQ(t.comm.sent, " \x1b[6n");
    EXPECT_EQ(t.comm.purges, purgesBefore + 2);
    Ask(0, 0);
    EXPECT_EQ(d.InputText, "y");
  }
}

// A relay that drops the answer (WWIV's standard I/O) must not cost a caller
// the drop file says has ANSI or graphics (ColorOn, from each format's word)
// the door's screens; a drop file that says none keeps plain text.
TEST_F(DetectAnsiTest, NoAnswerWaitsTwoSecondsAndTakesTheDropFilesWord) {
  const struct {
    int16_t ansiBefore, colorOn, ansiAfter;
  } cases[] = {
      {0, 0, 0},    // NG: plain text
      {0, -1, -1},  // GR, graphics, colour: ANSI
      {-1, 0, -1},  // DOOR32.SYS's emulation, TRIBBS.SYS's ANSI line
      {-1, -1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.ansiBefore) + "/" + std::to_string(c.colorOn));
    d.rec.AnsiOn = c.ansiBefore;
    d.rec.ColorOn = c.colorOn;
    t.comm.sent.clear();
    EXPECT_EQ(Detect(), 2000);
    EXPECT_EQ(d.rec.AnsiOn, c.ansiAfter);
    EXPECT_EQ(t.comm.sent, " \x1b[6n");  // no answer, no probe
    EXPECT_EQ(t.comm.charset, CallerCharset::kCp437);
  }
}

TEST_F(DetectAnsiTest, ALateReportNeverReachesTheFirstAnswer) {
  struct Case {
    const char* name;
    std::string early, late;
    int16_t ansi;
  };
  const Case cases[] = {
      {"all of it late", "", "\x1b[12;40R", 0},
      {"its end late", "\x1b[12", ";40R", -1},
      {"only the ESC in time", "\x1b", "[12;40R", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t.comm.script.Clear();
    d.rec.AnsiOn = 0;
    d.CallerEscState = 0;
    t.comm.Idle(500);
    if (!c.early.empty()) t.comm.Type(c.early);
    t.comm.Idle(2000);
    t.comm.Type(c.late);
    t.comm.Type("n\r");
    EXPECT_EQ(Detect(), 2000);
    EXPECT_EQ(d.rec.AnsiOn, c.ansi);
    Ask(0, 0);
    EXPECT_EQ(d.InputText, "n");
  }
}

const std::string kProbe = "\x1b[1;1H\xe2\x94\x80\x1b[6n";

TEST(CharsetFromProbeTest, OneColumnIsUtf8AndAnythingElseCp437) {
  struct Case {
    std::optional<int> column;
    CallerCharset want;
  } cases[] = {
      {2, CallerCharset::kUtf8},    // the three bytes were one character
      {4, CallerCharset::kCp437},   // three glyphs: CP437, or a board that translates
      {1, CallerCharset::kCp437},   // the cursor did not move
      {3, CallerCharset::kCp437},   // another answer
      {81, CallerCharset::kCp437},
      {std::nullopt, CallerCharset::kCp437},  // no answer in time
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column.value_or(-1));
    EXPECT_EQ(CharsetFromProbe(c.column), c.want);
  }
}

TEST_F(DetectAnsiTest, ATerminalThatAnsweredIsAskedForItsCharacterSet) {
  struct Case {
    const char* name;
    std::string answer;  // to the probe, 100 ms after it
    CallerCharset want;
    int64_t waited;
  };
  const Case cases[] = {
      {"utf-8", "\x1b[1;2R", CallerCharset::kUtf8, 200},
      {"cp437", "\x1b[1;4R", CallerCharset::kCp437, 200},
      {"another column", "\x1b[1;9R", CallerCharset::kCp437, 200},
      {"no column", "\x1b[5R", CallerCharset::kCp437, 200},
      {"no answer", "", CallerCharset::kCp437, 2100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t.comm.script.Clear();
    t.comm.sent.clear();
    t.comm.charset = CallerCharset::kCp437;
    d.rec.AnsiOn = 0;
    t.comm.Idle(100);
    t.comm.Type("\x1b[12;40R");
    t.comm.Idle(100);
    t.comm.Type(c.answer);
    t.comm.Idle(2000);
    t.comm.Type("y\r");
    EXPECT_EQ(Detect(), c.waited);
    EXPECT_EQ(d.rec.AnsiOn, -1);
    EXPECT_EQ(t.comm.sent, " \x1b[6n" + kProbe);
    EXPECT_EQ(t.comm.charset, c.want);
    Ask(0, 0);
    EXPECT_EQ(d.InputText, "y");
  }
}

TEST_F(DetectAnsiTest, TheSettingOverridesTheProbe) {
  struct Case {
    const char* value;
    bool answers;
    CallerCharset want;
    bool probed;
  };
  const Case cases[] = {
      {"cp437", true, CallerCharset::kCp437, false},
      {"UTF-8", true, CallerCharset::kUtf8, false},
      {"utf8", false, CallerCharset::kUtf8, false},  // the sysop knows, ANSI or not
      {"auto", true, CallerCharset::kUtf8, true},
      {"something else", true, CallerCharset::kUtf8, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    t.env.vars["GATEWRIGHT_CHARSET"] = c.value;
    t.comm.script.Clear();
    t.comm.sent.clear();
    t.comm.charset = CallerCharset::kCp437;
    if (c.answers) {
      t.comm.Idle(100);
      t.comm.Type("\x1b[12;40R");
      t.comm.Idle(100);
      t.comm.Type("\x1b[1;2R");
    }
    Detect();
    EXPECT_EQ(t.comm.sent, c.probed ? " \x1b[6n" + kProbe : " \x1b[6n");
    EXPECT_EQ(t.comm.charset, c.want);
  }
}

TEST_F(DetectAnsiTest, TheChoiceAndTheAnswerItRestsOnAreOneDebugLogLine) {
  struct Case {
    const char* name;
    const char* setting;
    std::string first, probe;  // the answers, 100 ms apart
    std::string line;
  };
  const Case cases[] = {
      {"utf-8", "auto", "\x1b[12;40R", "\x1b[1;2R",
       "caller charset UTF-8: the probe's one glyph in UTF-8 moved the cursor 1 column "
       "(reported column 2)"},
      {"cp437", "auto", "\x1b[12;40R", "\x1b[1;4R",
       "caller charset CP437: the probe's one glyph in UTF-8 moved the cursor 3 columns "
       "(reported column 4)"},
      {"no answer to the probe", "auto", "\x1b[12;40R", "",
       "caller charset CP437: no cursor report to the probe"},
      {"no ANSI", "auto", "", "",
       "caller charset CP437: no cursor report to the ANSI question, so no probe"},
      {"set to utf-8", "utf-8", "", "",
       "caller charset UTF-8: GATEWRIGHT_CHARSET says so; the terminal is not asked"},
      {"set to cp437", "cp437", "\x1b[12;40R", "",
       "caller charset CP437: GATEWRIGHT_CHARSET says so; the terminal is not asked"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    FakeEnvironment logEnv;
    logEnv.vars["GATEWRIGHT_DEBUG_LOG"] = dir / "debug.log";
    t.log.Open(logEnv);
    t.env.vars["GATEWRIGHT_CHARSET"] = c.setting;
    t.comm.script.Clear();
    t.comm.charset = CallerCharset::kCp437;
    for (const std::string& answer : {c.first, c.probe}) {
      t.comm.Idle(100);
      if (!answer.empty()) t.comm.Type(answer);
    }
    Detect();
    t.log.Close();
    std::ifstream in(dir / "debug.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      if (line.find("charset") != std::string::npos) lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].ends_with("] " + c.line)) << lines[0];
  }
}

}  // namespace
}  // namespace gatewright
