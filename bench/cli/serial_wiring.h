#pragma once
// The serial side of the simulated PCs: a 16550 at each non-zero BIOS COM
// word of every PC, null-modem lines between programs' ports, scripted
// peers on ports, cuts of a line at set times, and the records of what
// crossed each line.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "cli/options.h"
#include "core/bench_run.h"
#include "devices/serial_line/null_modem_line.h"
#include "devices/serial_peer/scripted_peer.h"
#include "devices/uart16550/uart16550.h"
#include "output/out_dir.h"

namespace bench {

class SerialWiring {
 public:
  // Puts a UART at each non-zero word of `biosCom` on the PC of `program`;
  // throws std::runtime_error with one line when one would share a port
  // with a device already on the PC.
  void addUarts(int program, SimulatedPc& pc, const uint16_t biosCom[4]);
  // Throw std::runtime_error with one line for a port without a UART or one
  // already taken.
  void connect(PortName a, PortName b);
  void attachPeer(PortName port, PeerScript script, std::vector<TimedAction>& actions);
  void cut(PortName port, Time from, Time to, std::vector<TimedAction>& actions);

  // line-N-K.log for every line, named after its first end: a line per
  // character, "START_US END_US FROM TO BYTE"; and line-N-K.vcd, both ends'
  // transmit data until `end`.
  void writeReports(OutDir& out, Time end) const;

 private:
  struct Line {
    PortName first;
    std::string firstName, secondName;
    std::unique_ptr<NullModemLine> line;
  };
  void writeTrace(const Line& l, std::ostream& out, Time end) const;
  std::shared_ptr<Uart16550>& uart(PortName port);
  void markTaken(PortName port);

  std::vector<std::array<std::shared_ptr<Uart16550>, 4>> uarts_;  // by program, by COM
  std::vector<std::array<bool, 4>> taken_;
  std::vector<std::shared_ptr<ScriptedPeer>> peers_;
  std::vector<Line> lines_;
};

}  // namespace bench
