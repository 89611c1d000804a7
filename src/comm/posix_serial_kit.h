// The serial-port kit on Linux. The caller's connection is a Link (FOSSIL
// mode: standard input and output; direct mode: a device, an inherited
// descriptor or a TCP connection). A terminal connection is held in raw mode
// for the run. Descriptors the BBS shares keep their status flags: nothing
// here blocks on a read, because every read comes after a zero-timeout poll
// says a byte waits; sends collect in a buffer that goes out as the line
// takes it. Nothing waits on a full line without a way out: the waiter polls
// for the line beside the keys and signals, a full buffer waits through the
// framework's hook (console keys, time-outs), and a last flush gives up.
//
// Carrier: DCD where the line has modem lines; otherwise present until the
// peer is gone (end of input, POLLHUP/POLLERR, EIO, EPIPE, ECONNRESET). A
// signal that ends the call (SignalPipe::Term) counts as carrier loss at
// once, whatever the line still says. A SIGHUP from the kernel counts when
// the caller's line is the controlling terminal that hung up, or is in fact
// gone; the console's own hang-up sends one too, and leaves the call alone.
// In a local run no port is open and the console is the caller: its hang-up
// and any SIGHUP are the carrier loss then.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "comm/link.h"
#include "comm/modem_lines.h"
#include "comm/serial_kit.h"
#include "comm/signal_pipe.h"
#include "comm/telnet.h"
#include "comm/terminal_line.h"
#include "platform/environment.h"
#include "platform/wait_sources.h"

namespace gatewright {

struct SerialKitOptions {
  int fossil_in = 0;   ///< FOSSIL mode reads the caller here (standard input)
  int fossil_out = 1;  ///< and writes here (standard output)
  ModemLines* modem_lines = nullptr;  ///< null: the kernel's
};

class PosixSerialKit : public SerialKit, public WaitLine {
 public:
  PosixSerialKit(const Environment& env, SignalPipe& signals, SerialKitOptions options = {});
  ~PosixSerialKit() override;
  PosixSerialKit(const PosixSerialKit&) = delete;
  PosixSerialKit& operator=(const PosixSerialKit&) = delete;

  void ComOpen(int port, int16_t& status, int data_bits, int parity, int32_t baud, int flow,
               int fossil) override;
  void ComClose() override;
  void ComPurge() override;
  int ComCharReady() override;
  int ComReadChar() override;
  void ComSend(std::string_view bytes) override;
  int ComCarrierLost() override;

  void SetCarrierCallback(std::function<void()> callback) override;
  void EnableCarrierCallback(bool on) override;
  void PollCarrier() override;
  void Ending() override { ending_ = true; }

  /// Writes out what is buffered, waiting while the line takes nothing for
  /// at most kStallMs at a time; ends at once on a signal that ends the call.
  void Flush() noexcept override;
  /// Writes what the line takes now, without waiting. True while output is
  /// left (the waiter then polls for the line to take more).
  bool FlushSome() noexcept override;
  bool OutputPending() const override { return link_ && !lost_ && !out_.empty(); }
  /// The descriptor the output goes to, or -1 when none is open.
  int OutFd() const override { return link_ ? link_->OutFd() : -1; }
  void SetSendBlockedHook(std::function<void()> hook) override { blocked_hook_ = std::move(hook); }
  bool Refresh() override;
  bool IsOpen() const override { return link_ != nullptr; }
  /// The descriptor to poll for the caller's bytes and hang-up, or -1 when
  /// there is nothing left to learn from it (no port, loss recorded, input ended).
  int PollFd() const override;
  void SetConnectionOverride(std::string address) override { override_ = std::move(address); }
  /// The line's bytes go as they are: a CharsetKit around this kit translates.
  void SetCallerCharset(CallerCharset) override {}
  CallerCharset GetCallerCharset() const override { return CallerCharset::kCp437; }
  /// A local run: with no port open, `gone` tells whether the console (the
  /// caller there) hung up.
  void SetLocalCaller(std::function<bool()> gone) { local_gone_ = std::move(gone); }
  /// Job control: the line's settings as found while the door is stopped,
  /// and the run's settings again once it continues.
  void StopLine();
  void ContinueLine();

  /// Bytes already read from the line and not yet taken (poll cannot see them).
  bool InputBuffered() const override { return pos_ < in_.size(); }
  /// What the waiter's poll saw on PollFd() (`revents`, with `asked_input`
  /// when it polled for POLLIN): for a moment after, the kit's own steps
  /// trust it instead of polling the line again before every key and send.
  /// A hang-up in it is judged at once.
  void NoteLineSeen(short revents, bool asked_input) override;
  /// A hang-up poll saw on PollFd() (POLLHUP, POLLRDHUP, POLLERR): what the
  /// peer sent before it is kept for the door, and the loss recorded once
  /// that is taken.
  void NoteHangUp(short revents) override;
  /// DCD has dropped on a line with modem lines (looked at now).
  bool DcdDropped() override;
  /// The loss is recorded (whether or not the callback has run).
  bool LossRecorded() const override { return link_ && lost_; }
  /// The carrier is DCD, which poll cannot see drop (on a line with CLOCAL
  /// set the kernel does not hang up): waits must look at it now and then.
  bool SamplesCarrier() const override { return link_ && serial_ && !lost_; }

 private:
  static constexpr size_t kFlushAt = 32 * 1024;
  static constexpr size_t kReadChunk = 4096;
  static constexpr size_t kWriteChunk = 2048;
  static constexpr int kStallMs = 2000;
  enum class Sent { kDone, kBlocked, kLost };

  void Release() noexcept;
  /// Looks at the line and records a loss; true when the carrier is gone.
  /// `readable` tells whether a byte waits in the kernel. With `look` false
  /// only what is known already counts (no system call).
  bool NoteLoss(bool* readable = nullptr, bool look = true);
  // NoteLoss's parts: before a line is open; the board's signals; a poll of the line.
  bool NoteLossWithoutLine();
  bool SignalsEndedCall();
  bool PollForLoss(bool* readable);
  /// The waiter polled the line a moment ago and saw no hang-up.
  bool LineSeenFresh() const;
  /// Runs the callback once when it is armed, switched on and not ending.
  void Deliver();
  /// One read of what waits; records end of input and errors.
  void Fill() noexcept;
  /// Writes without blocking until the line takes no more.
  Sent WriteSome() noexcept;
  /// The send buffer is full and the line takes nothing: waits through the hook.
  void SendBlocked();
  bool SignalEndsCall() const noexcept;

  const Environment& env_;
  SignalPipe& signals_;
  SerialKitOptions options_;
  PosixModemLines kernel_lines_;
  ModemLines& modem_;

  std::unique_ptr<Link> link_;
  std::vector<std::unique_ptr<TerminalLine>> lines_;
  bool serial_ = false;  // the line has modem lines: DCD is the carrier
  bool socket_ = false;  // sends can be made non-blocking one by one
  int write_twin_ = -1;  // our own non-blocking open of the output terminal or pipe
  bool telnet_ = false;
  TelnetDecoder decoder_;
  std::string in_;
  size_t pos_ = 0;
  std::string out_;
  bool input_ended_ = false;
  bool lost_ = false;
  int64_t line_seen_ms_ = -1;   // when the waiter last polled the line (steady clock)
  bool seen_input_ = false;     // that poll asked for input
  bool seen_readable_ = false;  // and a byte waited
  bool line_is_ctty_ = false;  // the caller's line is the door's controlling terminal
  unsigned long kernel_hups_seen_ = 0;
  std::function<bool()> local_gone_;

  std::function<void()> callback_;
  bool armed_ = false, enabled_ = false, ending_ = false;
  std::function<void()> blocked_hook_;
  bool in_hook_ = false;
  std::string override_;  // a connection named in place of the port's (DOOR32.SYS)
};

}  // namespace gatewright
