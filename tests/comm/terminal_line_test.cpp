#include "comm/terminal_line.h"

#include <gtest/gtest.h>

namespace gatewright {
namespace {

termios Cooked() {
  termios t{};
  t.c_iflag = ICRNL | IXON | BRKINT | ISTRIP;
  t.c_oflag = OPOST | ONLCR;
  t.c_cflag = CS7 | PARENB | CREAD | HUPCL | CLOCAL;
  t.c_lflag = ICANON | ECHO | ECHOE | ISIG | IEXTEN;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 5;
  cfsetispeed(&t, B2400);
  cfsetospeed(&t, B2400);
  return t;
}

TEST(TerminalLineTest, RawModeWithZerosKeepsTheLine) {
  termios t = RawSettings(Cooked(), LineOptions{}, true);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ECHOE | ISIG | IEXTEN), 0u);
  EXPECT_EQ(t.c_iflag & (ICRNL | ISTRIP | BRKINT), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  EXPECT_EQ(t.c_cc[VMIN], 1);
  EXPECT_EQ(t.c_cc[VTIME], 0);
  // Speed, character size, parity, flow control and CLOCAL as found.
  EXPECT_EQ(cfgetospeed(&t), speed_t(B2400));
  EXPECT_EQ(t.c_cflag & (CSIZE | PARENB | CLOCAL), tcflag_t(CS7 | PARENB | CLOCAL));
  EXPECT_EQ(t.c_iflag & IXON, tcflag_t(IXON));
}

TEST(TerminalLineTest, OptionsApplied) {
  struct Case {
    const char* name;
    LineOptions options;
    tcflag_t iflag_set, iflag_clear, cflag_set, cflag_clear;
    speed_t speed;
  };
  const Case cases[] = {
      {"XON/XOFF", {0, 0, 0, 1}, IXON | IXOFF, 0, 0, CRTSCTS, B2400},
      {"RTS/CTS", {0, 0, 0, 2}, 0, IXON | IXOFF, CRTSCTS, 0, B2400},
      {"both", {0, 0, 0, 3}, IXON | IXOFF, 0, CRTSCTS, 0, B2400},
      {"8 data bits, odd", {8, 1, 0, 0}, 0, 0, CS8 | PARENB | PARODD, 0, B2400},
      {"even parity", {0, 2, 0, 0}, 0, 0, CS7 | PARENB, PARODD, B2400},
      {"speed 38400", {0, 0, 38400, 0}, 0, 0, 0, 0, B38400},
      {"speed 115200", {0, 0, 115200, 0}, 0, 0, 0, 0, B115200},
      {"a rate with no name keeps the speed", {0, 0, 14400, 0}, 0, 0, 0, 0, B2400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    termios t = RawSettings(Cooked(), c.options, true);
    EXPECT_EQ(t.c_iflag & c.iflag_set, c.iflag_set);
    EXPECT_EQ(t.c_iflag & c.iflag_clear, 0u);
    EXPECT_EQ(t.c_cflag & c.cflag_set, c.cflag_set);
    EXPECT_EQ(t.c_cflag & c.cflag_clear, 0u);
    EXPECT_EQ(cfgetospeed(&t), c.speed);
    EXPECT_EQ(cfgetispeed(&t), c.speed);
  }
}

TEST(TerminalLineTest, NoFlowControlOnAPseudoTerminal) {
  // A BBS's pty comes cooked with IXON on; whatever the drop file asks, a
  // caller's Ctrl-S must not stop the door's output there.
  termios found = Cooked();
  found.c_iflag |= IXOFF;
  found.c_cflag |= CRTSCTS;
  for (int flow : {0, 1, 2, 3}) {
    SCOPED_TRACE(flow);
    termios t = RawSettings(found, LineOptions{0, 0, 0, flow}, false);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY), 0u);
    EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);
    EXPECT_EQ(t.c_cflag & HUPCL, tcflag_t(HUPCL)) << "HUPCL is a serial device's matter";
  }
}

TEST(TerminalLineTest, APseudoTerminalKeepsItsSpeed) {
  for (int32_t baud : {0, 2400, 38400, 115200}) {
    termios t = RawSettings(Cooked(), LineOptions{0, 0, baud, 3}, false);
    EXPECT_EQ(cfgetospeed(&t), speed_t(B2400)) << baud;
  }
}

TEST(TerminalLineTest, SerialDeviceNeverHangsUpOnClose) {
  EXPECT_EQ(RawSettings(Cooked(), LineOptions{}, true).c_cflag & HUPCL, 0u);
}

}  // namespace
}  // namespace gatewright
