// A hello door on the framework: it greets the caller by the drop file's
// name, asks one question and appends the answer, with the caller's name, to
// ANSWERS.TXT in the door's directory under the framework's lock (another
// node's door or a sysop's script holding it is waited for). RunDoor wires
// the rest: the caller's line, the console, the sysop's keys, the watches
// (time limit, keyboard time-out, carrier loss) and the fatal-error path.
//
//   greeter CONFIG [LOCAL] [/FD]    lines 1 to 4 of CONFIG: drop file, BBS,
//                                   sysop's first and last name
#include <gatewright/gatewright.h>

#include <string>

namespace gw = gatewright;
using gw::colour::kLightGrey, gw::colour::kYellow;

namespace {

void Greet(gw::Door& d) {
  d.DoorName = "Greeter";
  d.DoorVersion = "1.0";
  gw::StartDoor(d);  // command line, configuration, drop file, the caller's line
  gw::DetectAnsi(d);
  gw::ClearScreen(d);
  const std::string name = d.rec.FirstName.empty() ? d.rec.UserName : d.rec.FirstName;
  gw::DisplayText(d, "Hello, " + name + ", and welcome to " + d.rec.BbsDisplayName + ".",
                  {.fg = kYellow, .newLine = true});
  gw::DisplayText(d, "You have " + std::to_string(d.rec.TimeLeft) + " minutes left today.",
                  {.fg = kLightGrey, .newLine = true});
  // 60 s to answer; the sysop's keys and every watch act while the caller types.
  const gw::Answer a =
      gw::Ask(d, {.prompt = "What is your favourite colour? ", .maxLen = 30, .timeoutSecs = 60});
  gw::NewLines(d, 1);
  if (!a.Answered() || a.text.empty()) {
    gw::DisplayText(d, "No colour today, then.", {.newLine = true});
  } else {
    d.files.AppendLocked(d.DoorDirectory + "/ANSWERS.TXT", d.rec.UserName + ": " + a.text + "\r\n",
                         0644, gw::Narrowing::kKeep);
    gw::DisplayText(d, a.text + " it is. Goodbye!", {.newLine = true});
  }
  gw::ExitDoor(d, "N");  // the drop file written back with the time used
}

}  // namespace

int main(int argc, char** argv) { return gw::RunDoor(argc, argv, Greet); }
