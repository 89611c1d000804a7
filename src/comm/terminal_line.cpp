#include "comm/terminal_line.h"

#include <unistd.h>

#include <cerrno>

#include "platform/terminal_guard.h"

namespace gatewright {
namespace {

/// The termios speed of a standard rate; B0 for one the kernel has no name for.
speed_t SpeedOf(int32_t baud) {
  struct Rate {
    int32_t baud;
    speed_t speed;
  };
  static constexpr Rate kRates[] = {
      {300, B300},       {600, B600},       {1200, B1200},     {2400, B2400},
      {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
      {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800},
      {921600, B921600},
  };
  for (const Rate& r : kRates) {
    if (r.baud == baud) return r.speed;
  }
  return B0;
}

void Apply(int fd, const termios& t) {
  // A line already hung up refuses; there is nothing left to set then.
  while (tcsetattr(fd, TCSANOW, &t) != 0 && errno == EINTR) {
  }
}

}  // namespace

termios RawSettings(const termios& found, const LineOptions& o, bool serial_device) {
  termios t = found;
  t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXANY);
  t.c_oflag &= ~OPOST;
  t.c_lflag &= ~(ICANON | ECHO | ECHOE | ECHOK | ECHONL | ISIG | IEXTEN);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  t.c_cflag |= CREAD;
  if (serial_device) t.c_cflag &= ~HUPCL;
  if (o.data_bits >= 5 && o.data_bits <= 8) {
    static constexpr tcflag_t kSize[] = {CS5, CS6, CS7, CS8};
    t.c_cflag = (t.c_cflag & ~CSIZE) | kSize[o.data_bits - 5];
  }
  if (o.parity == 1) t.c_cflag |= PARENB | PARODD;
  if (o.parity == 2) t.c_cflag = (t.c_cflag | PARENB) & ~PARODD;
  // A pseudo-terminal's speed means nothing; a serial device's is the port's rate.
  if (speed_t s = serial_device ? SpeedOf(o.baud) : B0; s != B0) {
    cfsetispeed(&t, s);
    cfsetospeed(&t, s);
  }
  if (!serial_device) {
    // Flow control belongs to a real line. On the pseudo-terminal a BBS hands
    // over (cooked, with IXON on) a caller's Ctrl-S would freeze all output.
    t.c_iflag &= ~(IXON | IXOFF);
    t.c_cflag &= ~CRTSCTS;
  } else if (o.flow >= 1 && o.flow <= 3) {
    bool xon = o.flow & 1, rts = o.flow & 2;
    t.c_iflag = xon ? t.c_iflag | IXON | IXOFF : t.c_iflag & ~(IXON | IXOFF);
    t.c_cflag = rts ? t.c_cflag | CRTSCTS : t.c_cflag & ~CRTSCTS;
  }
  return t;
}

std::unique_ptr<TerminalLine> TerminalLine::Take(int fd, const LineOptions& options,
                                                 bool serial_device) {
  termios found{};
  if (!isatty(fd) || tcgetattr(fd, &found) != 0) return nullptr;
  termios run = RawSettings(found, options, serial_device);
  if (serial_device) found.c_cflag &= ~HUPCL;
  std::unique_ptr<TerminalLine> line(new TerminalLine(fd, found, run));
  // Registered first, so a crash between here and the release still puts the
  // BBS's settings back.
  terminal_guard::Register(fd, found);
  line->Reapply();
  return line;
}

TerminalLine::TerminalLine(int fd, const termios& found, const termios& run)
    : fd_(fd), found_(found), run_(run) {}

TerminalLine::~TerminalLine() {
  Apply(fd_, found_);
  terminal_guard::Unregister(fd_);
}

void TerminalLine::Reapply() { Apply(fd_, run_); }

void TerminalLine::Restore() { Apply(fd_, found_); }

}  // namespace gatewright
