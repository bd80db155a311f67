#pragma once
// The far end of a simulated UART's line on a host pseudo-terminal: what the
// host writes goes on the line, what the UART sends reaches the host.
//
// The host's bytes go out at the speed and frame the UART is programmed to,
// as characters one after another (each starting no earlier than the one
// before it ends), so that a host writing faster than the program reads
// overruns the UART's FIFO as it would on a real line. The bridge takes from
// the host no more than fills the line for kBacklog ahead; the rest waits
// in the pseudo-terminal, so a host that writes a lot waits as it would on
// a serial port, and the bench holds little of it. Bytes written while
// the UART's divisor latch still holds its reset value 0 (the program has
// not set a speed yet) are dropped: no far end could match that speed. A
// character the UART sends reaches the host once its stop bit has ended,
// when that has settled (a later cut could still take it before).
//
//   PtySerialEnd(program, uart)  the far end of `uart`, on program's PC
//   slavePath()                  what the host opens
//   takeInput(earliest)          puts the host's new bytes on the line
//   passOutput(settled)          writes what arrived by `settled` to the host
#include <deque>
#include <string>

#include "core/outside_link.h"
#include "devices/host_pty/pseudo_terminal.h"
#include "devices/serial_line/serial_endpoint.h"

namespace bench {

class PtySerialEnd final : public SerialEndpoint, public OutsideLink {
 public:
  PtySerialEnd(int program, const SerialEndpoint& uart) : program_(program), uart_(uart) {}

  const std::string& slavePath() const { return pty_.slavePath(); }

  int program() const override { return program_; }
  void takeInput(Time earliest) override;
  void passOutput(Time settled) override;

  SerialFormat receiveFormat() const override { return uart_.receiveFormat(); }
  void deliver(const ReceivedChar& c) override;
  void withdrawAfter(Time t) override;
  void attach(SerialOutput* output) override;

 private:
  static constexpr Time kBacklog = 100 * kMillisecond;

  int program_;
  const SerialEndpoint& uart_;
  PseudoTerminal pty_;
  SerialOutput* output_ = nullptr;
  Time lineFree_ = 0;                // when the last host byte's stop bit ends
  std::deque<ReceivedChar> toHost_;  // delivered, not yet settled, in arrival order
  std::vector<uint8_t> scratch_;
};

}  // namespace bench
