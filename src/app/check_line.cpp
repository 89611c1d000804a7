// The caller's line, resolved as start-up resolves it once the drop file is
// read: the switches the BBS gives the door, DOOR32.SYS's connection, the
// port and its GATEWRIGHT_COM<n>, and the device's existence and rights. A
// line the run cannot open is an error: the call would end with error 68.
#include "app/checker.h"

namespace tallimar::setup_check {

namespace {

// What the run does with a DOOR32.SYS connection; empty when the port decides.
std::string Door32Line(const CallerRecord& c, bool& isError) {
  isError = false;
  if (c.Door32Handle >= 0) {
    return "DOOR32.SYS names descriptor " + std::to_string(c.Door32Handle) +
           ", which the door takes when the BBS leaves it open for the call";
  }
  if (c.Door32CommType == 0) return "DOOR32.SYS says local (comm type 0): no line is opened";
  isError = true;
  return "DOOR32.SYS names no connection (comm type " + std::to_string(c.Door32CommType) +
         ", no handle): the run ends with error 68 (Device unavailable); a BBS that hands the "
         "call over on standard input and output gives the door /FD";
}

}  // namespace

void Checker::CheckCallerLine() {
  const CallerRecord& c = d_.rec;
  if (req_.localSwitch) {
    r_.Note("the caller's line: LOCAL, no line is opened");
    return;
  }
  if (req_.fdSwitch) {
    r_.Note("the caller's line: standard input and output (/FD), no port is opened");
    return;
  }
  if (kind_ == DropKind::kDoor32Sys) {
    bool isError = false;
    const std::string text = "the caller's line: " + Door32Line(c, isError);
    if (isError) {
      r_.Error(text);
    } else {
      r_.Note(text);
    }
    if (isError || c.Door32Handle >= 0 || c.Door32CommType == 0) return;
  }
  if (c.BaudRate == "LOCAL") {
    r_.Note("the caller's line: the drop file says local, no line is opened");
    return;
  }
  CheckPort(c.ComPort);
}

void Checker::CheckPort(int port) {
  // Without /FD a BBS that relays the call on standard input and output
  // leaves the door opening the port: the hint says so in each error.
  const std::string fdHint =
      "; if the BBS gives the door /FD, give it to --check as well (--check CONFIG /FD)";
  if (port < 1 || port > 99) {
    r_.Error("the caller's line: the drop file names port " + std::to_string(port) +
             ", which the run cannot open: error 68 (Device unavailable)" + fdHint);
    return;
  }
  const std::string head = "the caller's line: " + PortSourceText(d_.env, port);
  LinkAddress link;
  try {
    link = ParseLinkAddress(PortAddressText(d_.env, port));
  } catch (const DosError&) {
    r_.Error(head + " is not a device path, fd:N or tcp:HOST:PORT: error 68 (Device "
                    "unavailable) at start");
    return;
  }
  if (link.kind != LinkAddress::Kind::kDevice) {
    r_.Note(head + " is a connection the door opens at start; not tried by the check");
    return;
  }
  const FileFacts f = probe_.Probe(link.path);
  std::string fault;
  if (!f.exists) {
    fault = "is not there";
  } else if (f.regular || f.directory) {
    fault = "is not a device";
  } else if (!f.readable || !f.writable) {
    fault = "cannot be opened for reading and writing by this account (mode " + Octal(f.mode) +
            ", owner uid " + std::to_string(f.owner) + ")";
  }
  if (fault.empty()) {
    r_.Ok(head + ": " + link.path + " is a device this account can open");
    return;
  }
  r_.Error(head + ": " + link.path + " " + fault +
           ": the run ends with error 68 (Device unavailable)" + fdHint);
}

}  // namespace tallimar::setup_check
