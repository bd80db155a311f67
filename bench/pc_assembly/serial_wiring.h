#pragma once
// The serial side of the simulated PCs: a 16550 at each non-zero BIOS COM
// word of every PC, null-modem lines between programs' ports, scripted
// peers on ports, ports bridged to host pseudo-terminals, cuts of a line at
// set times, and the records of what crossed each line.
#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/bench_run.h"
#include "devices/host_pty/pty_serial_end.h"
#include "devices/serial_line/null_modem_line.h"
#include "devices/serial_peer/scripted_peer.h"
#include "devices/uart16550/uart16550.h"
#include "output/out_dir.h"
#include "pc_assembly/line_records.h"
#include "pc_assembly/pty_link.h"
#include "pc_assembly/uart_report.h"
#include "run_options/options.h"

namespace bench {

class SerialWiring {
 public:
  // The wiring is that of a checked plan (see serial_ports_check.h): the
  // calls below throw std::logic_error for a port without a UART, one wired
  // twice or a cut of a port nothing is wired to.
  //
  // Puts a UART at each non-zero word of `biosCom` on the PC of `program`,
  // clear of the devices already there.
  void addUarts(int program, SimulatedPc& pc, const uint16_t biosCom[4]);
  void connect(PortName a, PortName b);
  // The peer's script is released onto the line by `actions`, or, for one
  // timed from the program's set-up of the UART, by actions scheduled then.
  void attachPeer(PortName port, PeerScript script, std::vector<TimedAction>& actions);
  // Where actions go that the run's course decides (a peer timed from a
  // set-up); given before the run starts.
  void scheduleWith(std::function<void(TimedAction)> schedule);
  // Puts the far end of `port` on a new pseudo-terminal, throwing
  // std::runtime_error with one line when none can be opened; `link` is
  // made by makeLinks().
  void bridge(PortName port, const std::optional<std::string>& link);
  void cut(PortName port, Time from, Time to, std::vector<TimedAction>& actions);

  // A line per bridge saying where its pseudo-terminal is (`ended`: was,
  // after the run).
  std::vector<std::string> bridgeLines(bool ended = false) const;
  // Where the host opens the bridged ports of `program`, for its status
  // line: "COM1 on /tmp/com1" (the link) or "COM1 on /dev/pts/3"; empty
  // without a bridge.
  std::string bridgeNote(int program) const;
  // Makes the bridges' links; they are removed when the wiring goes.
  void makeLinks();
  std::vector<OutsideLink*> outsideLinks() const;

  // The panel's lines for the UARTs of `program` in use (wired to a line or
  // programmed) at t: each one's port, speed and frame (or that it is not
  // set up yet), overruns, and its line: what is at the other end and at
  // what speed (or that its program has not set it up yet), whether it is
  // cut, the bytes sent and received; then why bytes were lost: sent before
  // the far end was set up, or dropped by a full receive FIFO.
  std::vector<std::string> describe(int program, Time t) const;
  // For the end line of `program`, ended at t: each of its UARTs in use,
  // its speed and frame, the bytes sent and received, and its overruns
  // ("COM1 9600 8N1, sent 12, received 10, 0 overruns").
  std::string leftBehind(int program, Time t) const;

  // The records of every line, named after its first end, line-N-K.log and
  // line-N-K.vcd (see line_records.h), are written into `out` as the run
  // goes.
  void openRecords(OutDir& out);
  // Everything before `settled` is settled; `ends` holds each program's end
  // time, program 1 first, kNever while it runs. The lines' records take
  // what is settled and the lines forget it.
  void settle(Time settled, const std::vector<Time>& ends);
  // After the run: the rest of the lines' records, with or without files.
  void finishLines(const std::vector<Time>& ends);
  // For every UART in use: uart-N-K.json (see uart_report.h).
  void writeReports(OutDir& out, const std::vector<Time>& ends) const;

 private:
  struct Com {
    PortName name;
    uint16_t base;
    std::shared_ptr<Uart16550> uart;
    bool taken = false;
    std::vector<UartMisuse> misuse;
    Time setUpAt = kNever;                    // when the program set the UART up
    std::vector<ScriptedPeer*> peersWaiting;  // timed from that set-up
  };
  struct Line {
    PortName first;
    std::string firstName, secondName;
    std::array<const Com*, 2> ends;  // nullptr for a scripted peer
    std::unique_ptr<NullModemLine> line;
    std::unique_ptr<LineRecords> records;
  };
  void addLine(PortName first, std::string secondName, std::array<const Com*, 2> ends,
               std::unique_ptr<NullModemLine> line);
  void setUp(Com& com, Time t);
  static void scheduleReleases(ScriptedPeer& peer, Time now, const std::function<void(TimedAction)>& add);
  // The characters that reached the UART of `com` before t.
  size_t receivedBefore(const Com& com, Time t) const;
  // What the UART of `com` lost by `until`, from the line into it too.
  std::vector<UartLoss> lossesOf(const Com& com, Time until) const;
  std::vector<std::string> describeLine(const Line& l, int end, Time t) const;
  // "sent N" `between` "received M": what the end of `l` sent and received by t.
  static std::string trafficText(const Line& l, int end, Time t, const char* between);
  Com& find(PortName port);
  Com& take(PortName port);

  std::deque<Com> coms_;  // stable, for the misuse reports
  struct Bridge {
    PortName port;
    std::unique_ptr<PtyLink> link;  // null when none was asked for
    std::unique_ptr<PtySerialEnd> end;
  };

  std::vector<std::shared_ptr<ScriptedPeer>> peers_;
  std::vector<Bridge> bridges_;  // before the lines, which detach from them when they go
  std::vector<Line> lines_;
  std::function<void(TimedAction)> schedule_;
};

}  // namespace bench
