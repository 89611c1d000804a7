#include "comm/posix_serial_kit.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "comm/link_address.h"
#include "text/dos_error.h"
#include "platform/settings.h"

namespace gatewright {
namespace {

constexpr int16_t kDriverPresent = 0x1954;

// How long what the waiter's poll saw on the line stands in for a poll of
// its own: the kit's steps right after a wait (the key read, its echo, the
// carrier watch) cost no system call; a loop that reads keys without waiting
// still polls once this is over.
constexpr int64_t kLineSeenFreshMs = 20;

int64_t SteadyMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

/// Two descriptors on one terminal share its settings.
bool SameTerminal(int a, int b) {
  struct stat sa {}, sb {};
  if (fstat(a, &sa) != 0 || fstat(b, &sb) != 0) return false;
  return S_ISCHR(sa.st_mode) && S_ISCHR(sb.st_mode) && sa.st_rdev == sb.st_rdev;
}

std::unique_ptr<Link> OpenAddress(const LinkAddress& a, int signal_fd) {
  switch (a.kind) {
    case LinkAddress::Kind::kDescriptor:
      return OpenInheritedLink(a.number);
    case LinkAddress::Kind::kTcp:
      return OpenTcpLink(a.path, a.number, signal_fd);
    case LinkAddress::Kind::kDevice:
      break;
  }
  return OpenDeviceLink(a.path);
}

/// The link of port `port`, or of the connection start-up named in its
/// place; a failure names the port and where its connection came from, so
/// the sysop learns which setting to mend.
std::unique_ptr<Link> OpenPort(const Environment& env, int port, const std::string& named,
                               int signal_fd) {
  const std::string text = named.empty() ? PortAddressText(env, port) : named;
  try {
    return OpenAddress(ParseLinkAddress(text), signal_fd);
  } catch (DosError& e) {
    const std::string source =
        named.empty() ? PortSourceText(env, port) : "the connection " + named + " of the drop file";
    if (!e.detail.starts_with("port ")) e.detail = source + ": " + e.detail;
    throw;
  }
}

/// A second, non-blocking open of the terminal or pipe on `fd`, for writing:
/// its own file description, so the BBS's status flags on `fd` stay as they
/// are. -1 where there is none (a socket, a pipe whose reader is gone).
int NonBlockingTwin(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return -1;
  std::string path;
  if (S_ISCHR(st.st_mode)) {
    char name[256];
    if (ttyname_r(fd, name, sizeof name) != 0) return -1;
    path = name;
  } else if (S_ISFIFO(st.st_mode)) {
    path = "/proc/self/fd/" + std::to_string(fd);
  } else {
    return -1;
  }
  int twin = open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  struct stat tw {};
  if (twin >= 0 && (fstat(twin, &tw) != 0 || tw.st_dev != st.st_dev || tw.st_ino != st.st_ino ||
                    tw.st_rdev != st.st_rdev)) {
    close(twin);  // not the same terminal or pipe after all
    twin = -1;
  }
  return twin;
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
    try {
      link_ = OpenPort(env_, port, override_, signals_.Fd());
    } catch (const LinkInterrupted&) {
      // The BBS ended the call before it was connected: a line that is open
      // and already lost, so the door takes its carrier-loss path.
      link_ = std::make_unique<Link>(-1, -1, false);
      lost_ = true;
      input_ended_ = false;
      return;
    }
  }
  lost_ = false;
  input_ended_ = false;
  int in = link_->InFd(), out = link_->OutFd();
  serial_ = isatty(in) && modem_.CarrierDetect(in).has_value();
  struct stat st {};
  socket_ = fstat(out, &st) == 0 && S_ISSOCK(st.st_mode);
  // Every write must be able to come back at once when the line is full.
  if (!socket_ && !(fcntl(out, F_GETFL) & O_NONBLOCK)) write_twin_ = NonBlockingTwin(out);
  // Asked now: once the terminal hangs up it has no session any more.
  line_is_ctty_ = isatty(in) && tcgetsid(in) == getsid(0);
  kernel_hups_seen_ = signals_.KernelHups();
  LineOptions line{data_bits, parity, baud, flow};
  if (auto t = TerminalLine::Take(in, line, serial_)) lines_.push_back(std::move(t));
  if (out != in && !SameTerminal(in, out)) {
    if (auto t = TerminalLine::Take(out, line, false)) lines_.push_back(std::move(t));
  }
  telnet_ = env_.Get(kTelnetSetting.name).value_or("") == "1";
  decoder_ = TelnetDecoder();
  if (telnet_) out_.append(TelnetOffers());
}

void PosixSerialKit::Release() noexcept {
  if (!link_) return;
  Flush();
  lines_.clear();  // settings back before the descriptor may close
  link_.reset();
  serial_ = false;
  socket_ = false;
  if (write_twin_ >= 0) close(write_twin_);
  write_twin_ = -1;
  telnet_ = false;
  in_.clear();
  pos_ = 0;
  out_.clear();
  line_seen_ms_ = -1;
  seen_readable_ = false;
}

void PosixSerialKit::ComClose() { Release(); }

bool PosixSerialKit::LineSeenFresh() const {
  return line_seen_ms_ >= 0 && SteadyMs() - line_seen_ms_ < kLineSeenFreshMs;
}

void PosixSerialKit::NoteLineSeen(short revents, bool asked_input) {
  if (!link_ || lost_) return;
  if (revents & (POLLHUP | POLLRDHUP | POLLERR | POLLNVAL)) {
    NoteHangUp(revents);
    line_seen_ms_ = -1;
    return;
  }
  line_seen_ms_ = SteadyMs();
  seen_input_ = asked_input;
  seen_readable_ = asked_input && (revents & POLLIN);
}

void PosixSerialKit::NoteHangUp(short revents) {
  if (!link_ || lost_) return;
  constexpr short kBroken = POLLERR | POLLNVAL;
  if (revents & kBroken) {
    lost_ = true;
    return;
  }
  if (input_ended_) {
    if (!InputBuffered()) lost_ = true;
    return;
  }
  // Hung up with bytes still to read (a pipe whose writer is gone, a socket
  // whose peer closed after typing): keep them for the door. Each read comes
  // after poll says it will not block, and what the peer left is bounded by
  // the kernel's buffer.
  const int in = link_->InFd();
  short ev = revents;
  if (!(ev & POLLIN)) {
    pollfd again{in, POLLIN, 0};
    ev = poll(&again, 1, 0) > 0 ? again.revents : 0;
  }
  for (int i = 0; i < 64 && (ev & POLLIN) && !input_ended_ && !lost_; ++i) {
    Fill();
    pollfd again{in, POLLIN, 0};
    ev = poll(&again, 1, 0) > 0 ? again.revents : 0;
  }
  input_ended_ = true;
  if (!InputBuffered()) lost_ = true;
}

bool PosixSerialKit::DcdDropped() {
  if (!link_ || !serial_ || lost_) return lost_;
  std::optional<bool> dcd = modem_.CarrierDetect(link_->InFd());
  if (dcd && !*dcd) lost_ = true;
  return lost_;
}

bool PosixSerialKit::NoteLossWithoutLine() {
  // No line open yet (a start-up failure's pauses): the board's signals
  // still end the call at once.
  if (!local_gone_) return lost_ = lost_ || signals_.Term();
  if (!lost_ && (signals_.Term() || signals_.Hup() || local_gone_())) lost_ = true;
  return lost_;
}

bool PosixSerialKit::SignalsEndedCall() {
  if (signals_.Term()) return true;
  if (signals_.KernelHups() == kernel_hups_seen_) return false;
  kernel_hups_seen_ = signals_.KernelHups();
  if (!line_is_ctty_) return false;
  // Our controlling terminal hung up and it is the caller's line; every
  // other wait (the shell's) learns it through the pipe's flags.
  signals_.EndCall();
  return true;
}

bool PosixSerialKit::PollForLoss(bool* readable) {
  int in = link_->InFd(), out = link_->OutFd();
  if (serial_) {
    std::optional<bool> dcd = modem_.CarrierDetect(in);
    if (dcd && !*dcd) return lost_ = true;
  }
  pollfd p[2] = {{in, POLLIN | POLLRDHUP, 0}, {out, 0, 0}};
  int n = out == in ? 1 : 2;
  if (poll(p, n, 0) <= 0) return false;
  constexpr short kBroken = POLLERR | POLLNVAL;
  if ((p[0].revents & kBroken) || (n == 2 && (p[1].revents & (kBroken | POLLHUP)))) {
    return lost_ = true;
  }
  if (p[0].revents & (POLLHUP | POLLRDHUP)) {
    NoteHangUp(p[0].revents);
    return lost_;
  }
  if (readable) *readable = (p[0].revents & POLLIN) != 0;
  return false;
}

bool PosixSerialKit::NoteLoss(bool* readable, bool look) {
  if (readable) *readable = false;
  if (!link_) return NoteLossWithoutLine();
  if (lost_) return true;
  if (SignalsEndedCall()) return lost_ = true;
  if (input_ended_) {
    // The peer sent its last byte; the call is over once that is taken.
    if (!InputBuffered()) lost_ = true;
    return lost_;
  }
  // The waits watch the line: right after one, or where only what is known
  // counts (a send, which only queues), no poll is made here.
  if (!look) return false;
  if (LineSeenFresh() && (seen_input_ || readable == nullptr)) {
    if (readable) *readable = seen_readable_;
    return false;
  }
  return PollForLoss(readable);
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
  seen_readable_ = false;  // what the last wait saw is being read now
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
  seen_readable_ = false;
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
    if (LineSeenFresh() && seen_input_) {
      if (seen_readable_) Fill();
    } else {
      pollfd p{link_->InFd(), POLLIN, 0};
      if (poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) Fill();
    }
  }
  if (!InputBuffered()) return 0;
  return static_cast<unsigned char>(in_[pos_++]);
}

void PosixSerialKit::ComSend(std::string_view bytes) {
  if (!link_) return;
  // Only queued here: the next wait, which polls the line, finds a hang-up.
  if (NoteLoss(nullptr, false)) {
    Deliver();
    return;
  }
  if (telnet_) {
    TelnetEscape(bytes, out_);
  } else {
    out_.append(bytes);
  }
  if (out_.size() >= kFlushAt) SendBlocked();
  if (lost_) Deliver();
}

void PosixSerialKit::SendBlocked() {
  FlushSome();
  // The line takes nothing: the door waits for it as it waits for a key,
  // watching the console, the signals and its own time-outs (the hook may end
  // the door). Sends made inside the hook only queue.
  while (out_.size() >= kFlushAt && blocked_hook_ && !ending_ && !in_hook_) {
    in_hook_ = true;
    try {
      blocked_hook_();
    } catch (...) {
      in_hook_ = false;
      throw;
    }
    in_hook_ = false;
    FlushSome();
  }
  if (out_.size() >= kFlushAt && !in_hook_) Flush();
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

PosixSerialKit::Sent PosixSerialKit::WriteSome() noexcept {
  const int fd = link_->OutFd();
  while (!out_.empty() && !lost_) {
    ssize_t n;
    if (socket_) {
      // A socket's flags are shared with the BBS: only this send is non-blocking.
      n = send(fd, out_.data(), out_.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    } else if (write_twin_ >= 0) {
      n = write(write_twin_, out_.data(), out_.size());
    } else if (fcntl(fd, F_GETFL) & O_NONBLOCK) {
      n = write(fd, out_.data(), out_.size());
    } else {
      // No way to a non-blocking write: a line that says it takes bytes
      // mostly takes this much at once (a pipe has a free page); should it
      // not, a signal still interrupts the write.
      pollfd p{fd, POLLOUT, 0};
      int r = poll(&p, 1, 0);
      if (r < 0 && errno != EINTR) lost_ = true;
      if (r <= 0) break;
      if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) {
        lost_ = true;
        break;
      }
      n = write(fd, out_.data(), std::min(out_.size(), kWriteChunk));
    }
    if (n > 0) {
      out_.erase(0, size_t(n));
    } else if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
      break;  // the wait that follows looks at the signal or the line
    } else {
      lost_ = true;  // EPIPE, EIO, ECONNRESET: the caller is gone
    }
  }
  if (lost_) {
    out_.clear();
    return Sent::kLost;
  }
  return out_.empty() ? Sent::kDone : Sent::kBlocked;
}

bool PosixSerialKit::SignalEndsCall() const noexcept {
  // Once the door is ending nobody waits for the rest of a stuck send: any
  // SIGHUP or SIGTERM ends it. Before that a SIGTERM ends the call.
  return signals_.Term() || (ending_ && signals_.Hup());
}

bool PosixSerialKit::FlushSome() noexcept {
  if (!link_ || lost_ || SignalEndsCall()) {
    if (link_ && !lost_) lost_ = true;
    out_.clear();
    return false;
  }
  return WriteSome() == Sent::kBlocked;
}

void PosixSerialKit::Flush() noexcept {
  // The line may take nothing for a while (a caller who stopped reading):
  // the wait ends at once on a signal that ends the call, and is given up
  // after kStallMs without progress. What is left stays for the next wait,
  // or goes once the door is ending.
  int stalled_ms = 0;
  while (FlushSome()) {
    if (stalled_ms >= kStallMs) {
      if (ending_) {
        lost_ = true;
        out_.clear();
      }
      return;
    }
    const size_t before = out_.size();
    const int step = std::min(kStallMs - stalled_ms, 250);
    pollfd p[2] = {{link_->OutFd(), POLLOUT, 0}, {signals_.Fd(), POLLIN, 0}};
    int r = poll(p, 2, step);
    if (r == 0) {
      stalled_ms += step;
      continue;
    }
    if (r < 0) continue;  // EINTR: the self-pipe has the signal
    // The byte is drained here; the waiter still sees the arrival by its count.
    if (p[1].revents) signals_.Drain();
    if (p[0].revents & POLLOUT) {
      WriteSome();
      if (out_.size() < before) stalled_ms = 0;
    } else if (p[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
      lost_ = true;
      out_.clear();
      return;
    }
  }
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

}  // namespace gatewright
