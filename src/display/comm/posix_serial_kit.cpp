#include "display/comm/posix_serial_kit.h"

#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "display/comm/link_address.h"

namespace tallimar {
namespace {

constexpr int16_t kDriverPresent = 0x1954;

/// Two descriptors on one terminal share its settings.
bool SameTerminal(int a, int b) {
  struct stat sa {}, sb {};
  if (fstat(a, &sa) != 0 || fstat(b, &sb) != 0) return false;
  return S_ISCHR(sa.st_mode) && S_ISCHR(sb.st_mode) && sa.st_rdev == sb.st_rdev;
}

std::unique_ptr<Link> OpenAddress(const LinkAddress& a) {
  switch (a.kind) {
    case LinkAddress::Kind::kDescriptor:
      return OpenInheritedLink(a.number);
    case LinkAddress::Kind::kTcp:
      return OpenTcpLink(a.path, a.number);
    case LinkAddress::Kind::kDevice:
      break;
  }
  return OpenDeviceLink(a.path);
}

}  // namespace

PosixSerialKit::PosixSerialKit(const Environment& env, SignalPipe& signals,
                               SerialKitOptions options)
    : env_(env),
      signals_(signals),
      options_(options),
      modem_(options.modem_lines ? *options.modem_lines : kernel_lines_) {}

PosixSerialKit::~PosixSerialKit() { Release(); }

void PosixSerialKit::ComOpen(int port, int16_t& status, int data_bits, int parity, int32_t baud,
                             int flow, int fossil) {
  Release();
  if (fossil == 1) {
    // The port number means nothing here: the caller is on the two descriptors.
    status = 0;
    link_ = OpenFossilLink(options_.fossil_in, options_.fossil_out);
    if (!link_) return;
    status = kDriverPresent;
  } else {
    // A connection start-up named stands for the port, whatever its number.
    link_ = OpenAddress(
        ParseLinkAddress(override_.empty() ? PortAddressText(env_, port) : override_));
  }
  lost_ = false;
  input_ended_ = false;
  int in = link_->InFd(), out = link_->OutFd();
  serial_ = isatty(in) && modem_.CarrierDetect(in).has_value();
  // Asked now: once the terminal hangs up it has no session any more.
  line_is_ctty_ = isatty(in) && tcgetsid(in) == getsid(0);
  kernel_hups_seen_ = signals_.KernelHups();
  LineOptions line{data_bits, parity, baud, flow};
  if (auto t = TerminalLine::Take(in, line, serial_)) lines_.push_back(std::move(t));
  if (out != in && !SameTerminal(in, out)) {
    if (auto t = TerminalLine::Take(out, line, false)) lines_.push_back(std::move(t));
  }
  telnet_ = env_.Get("GATEWRIGHT_TELNET").value_or("") == "1";
  decoder_ = TelnetDecoder();
  if (telnet_) out_.append(TelnetOffers());
}

void PosixSerialKit::Release() noexcept {
  if (!link_) return;
  Flush();
  lines_.clear();  // settings back before the descriptor may close
  link_.reset();
  serial_ = false;
  telnet_ = false;
  in_.clear();
  pos_ = 0;
  out_.clear();
}

void PosixSerialKit::ComClose() { Release(); }

bool PosixSerialKit::NoteLoss(bool* readable) {
  if (readable) *readable = false;
  if (!link_) {
    if (!local_gone_) return false;
    if (!lost_ && (signals_.Term() || signals_.Hup() || local_gone_())) lost_ = true;
    return lost_;
  }
  if (lost_) return true;
  if (signals_.Term()) return lost_ = true;
  if (signals_.KernelHups() != kernel_hups_seen_) {
    kernel_hups_seen_ = signals_.KernelHups();
    if (line_is_ctty_) {
      // Our controlling terminal hung up and it is the caller's line; every
      // other wait (the shell's) learns it through the pipe's flags.
      signals_.EndCall();
      return lost_ = true;
    }
  }
  int in = link_->InFd(), out = link_->OutFd();
  if (serial_) {
    std::optional<bool> dcd = modem_.CarrierDetect(in);
    if (dcd && !*dcd) return lost_ = true;
  }
  if (input_ended_) {
    // The peer sent its last byte; the call is over once that is taken.
    if (!InputBuffered()) lost_ = true;
    return lost_;
  }
  pollfd p[2] = {{in, POLLIN, 0}, {out, 0, 0}};
  int n = out == in ? 1 : 2;
  if (poll(p, n, 0) <= 0) return false;
  constexpr short kBroken = POLLERR | POLLNVAL;
  if ((p[0].revents & kBroken) || (n == 2 && (p[1].revents & (kBroken | POLLHUP)))) {
    return lost_ = true;
  }
  if (p[0].revents & POLLHUP) {
    // Hung up with bytes still to read (a pipe whose writer is gone): keep
    // them for the door. Each read comes after poll says it will not block,
    // and what the peer left is bounded by the kernel's buffer.
    short ev = p[0].revents;
    for (int i = 0; i < 64 && (ev & POLLIN) && !input_ended_ && !lost_; ++i) {
      Fill();
      pollfd again{in, POLLIN, 0};
      ev = poll(&again, 1, 0) > 0 ? again.revents : 0;
    }
    input_ended_ = true;
    if (!InputBuffered()) lost_ = true;
    return lost_;
  }
  if (readable) *readable = (p[0].revents & POLLIN) != 0;
  return false;
}

void PosixSerialKit::Deliver() {
  if (!armed_ || !enabled_ || ending_ || !callback_) return;
  armed_ = false;
  callback_();
}

void PosixSerialKit::Fill() noexcept {
  if (pos_ == in_.size()) {
    in_.clear();
    pos_ = 0;
  }
  char buf[kReadChunk];
  ssize_t n = read(link_->InFd(), buf, sizeof buf);
  if (n > 0) {
    std::string_view got(buf, size_t(n));
    if (telnet_) {
      decoder_.Feed(got, in_, out_);
    } else {
      in_.append(got);
    }
  } else if (n == 0) {
    input_ended_ = true;
  } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
    lost_ = true;  // EIO from a hung-up terminal, ECONNRESET, ...
  }
}

void PosixSerialKit::ComPurge() {
  in_.clear();
  pos_ = 0;
  if (!link_) return;
  // What has arrived goes; a flood is not chased further than this.
  for (int i = 0; i < 64 && !lost_ && !input_ended_; ++i) {
    pollfd p{link_->InFd(), POLLIN, 0};
    if (poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) break;
    Fill();
    in_.clear();
    pos_ = 0;
  }
}

int PosixSerialKit::ComCharReady() {
  if (!link_) return 0;
  bool readable = false;
  if (NoteLoss(&readable)) {
    Deliver();
    return 0;
  }
  if (!InputBuffered() && readable) {
    Fill();
    if (lost_ || (input_ended_ && !InputBuffered())) {
      lost_ = true;
      Deliver();
      return 0;
    }
  }
  return InputBuffered() ? 1 : 0;
}

int PosixSerialKit::ComReadChar() {
  if (!link_) return 0;
  if (!InputBuffered() && !lost_ && !input_ended_) {
    pollfd p{link_->InFd(), POLLIN, 0};
    if (poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) Fill();
  }
  if (!InputBuffered()) return 0;
  return static_cast<unsigned char>(in_[pos_++]);
}

void PosixSerialKit::ComSend(std::string_view bytes) {
  if (!link_) return;
  if (NoteLoss()) {
    Deliver();
    return;
  }
  if (telnet_) {
    TelnetEscape(bytes, out_);
  } else {
    out_.append(bytes);
  }
  if (out_.size() >= kFlushAt) Flush();
  if (lost_) Deliver();
}

int PosixSerialKit::ComCarrierLost() { return NoteLoss() ? 1 : 0; }

void PosixSerialKit::SetCarrierCallback(std::function<void()> callback) {
  callback_ = std::move(callback);
  armed_ = true;
}

void PosixSerialKit::EnableCarrierCallback(bool on) {
  enabled_ = on;
  if (on) armed_ = true;
}

void PosixSerialKit::PollCarrier() {
  if (NoteLoss()) Deliver();
}

bool PosixSerialKit::WaitWritable() noexcept {
  for (;;) {
    pollfd p[2] = {{link_->OutFd(), POLLOUT, 0}, {signals_.Fd(), POLLIN, 0}};
    int r = poll(p, 2, -1);
    if (signals_.Term()) return !(lost_ = true);
    if (r < 0) {
      if (errno == EINTR) continue;
      return !(lost_ = true);
    }
    if (p[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return !(lost_ = true);
    if (p[0].revents & POLLOUT) return true;
    if (p[1].revents) signals_.Drain();  // a SIGHUP: the line still answers, wait on
  }
}

void PosixSerialKit::Flush() noexcept {
  if (!link_ || lost_) {
    out_.clear();
    return;
  }
  size_t done = 0;
  while (done < out_.size()) {
    if (signals_.Term()) {
      lost_ = true;
      break;
    }
    ssize_t n = write(link_->OutFd(), out_.data() + done, out_.size() - done);
    if (n > 0) {
      done += size_t(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!WaitWritable()) break;
    } else {
      lost_ = true;  // EPIPE, EIO, ECONNRESET: the caller is gone
      break;
    }
  }
  out_.clear();
}

void PosixSerialKit::StopLine() {
  Flush();
  for (auto& line : lines_) line->Restore();
}

void PosixSerialKit::ContinueLine() {
  for (auto& line : lines_) line->Reapply();
}

bool PosixSerialKit::Refresh() {
  if (!link_ || !serial_) return false;
  for (auto& line : lines_) line->Reapply();
  return true;
}

int PosixSerialKit::PollFd() const {
  if (!link_ || lost_ || input_ended_) return -1;
  return link_->InFd();
}

}  // namespace tallimar
