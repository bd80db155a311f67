/*
 * Puts UARTs on the simulated PCs' ports, joins them to each other, to scripted peers or to
 * pseudo-terminals, and reports what crossed each line. addUarts comes first, since connect,
 * attachPeer and bridge look a port up among its UARTs and mark it taken; cut needs a port that is
 * already wired. During the run, port accesses pass through UartPort to the UART, and the write
 * that completes its set-up calls back into setUp, which starts the waiting peers. The reports
 * read the histories that the lines and UARTs keep. A line's ends are numbered 0 and 1, so the far
 * one is 1 - end.
 */
#include "cli/serial_wiring.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <utility>
#include <stdexcept>

#include "devices/uart16550/uart_registers.h"
#include "trace/record_text.h"
#include "trace/vcd_writer.h"

namespace bench {

namespace {

// A 16550 on the port space, at base to base + 7.
// Tells `setUp` the first time the program has set the UART up.
class UartPort final : public PortDevice {
 public:
  UartPort(uint16_t base, std::shared_ptr<Uart16550> uart, std::function<void(Time)> setUp)
      : base_(base), uart_(std::move(uart)), setUp_(std::move(setUp)) {}

  // The other methods take the register offset as port - base_, so they rely on this having held
  // for the port. The sum is an int and does not wrap for a base near FFFF.
  bool claims(uint16_t port) const override { return port >= base_ && port < base_ + 8; }
  uint8_t read(uint16_t port, Time t) override { return uart_->read(port - base_, t); }
  void write(uint16_t port, uint8_t value, Time t) override {
    uart_->write(port - base_, value, t);
    // The callback is moved out before it runs, so it fires at most once, with the time of the
    // write that completed the set-up; later writes find it empty.
    if (setUp_ && uart_->setUp()) std::exchange(setUp_, nullptr)(t);
  }
  Forecast peek(uint16_t port, Time t, Time horizon) const override { return uart_->peek(port - base_, t, horizon); }
  bool readHasSideEffects(uint16_t port, Time t) const override {
    return uart_->readHasSideEffects(port - base_, t);
  }
  bool receiveQueue(uint16_t port, Time from, Time limit, benchlink::ReceiveQueue& out) const override;
  // What arrives from the line: the receive buffer and the status
  // registers. Something the far end sends shows here no sooner than this
  // receiver has sampled a whole character, which begins at the earliest
  // when the far end acts (a break or a change of speed in the middle of a
  // character could show sooner; the programs here use neither).
  Time lagBehindOtherPcs(uint16_t port) const override {
    int offset = port - base_;
    bool fromLine = offset == uart::kRbrThrDll || offset == uart::kIirFcr || offset == uart::kLsr || offset == uart::kMsr;
    // BenchRun::forecastLimit takes kNever as a port that does not depend on other PCs. Any other
    // value is added to the earliest time another program may still act, and forecasts stop there.
    return fromLine ? uart_->receiveFormat().frameTime() : kNever;
  }

 private:
  uint16_t base_;
  std::shared_ptr<Uart16550> uart_;
  std::function<void(Time)> setUp_;
};

// "1:2" as a VCD signal name: "1_2".
std::string signalName(std::string end) {
  std::replace(end.begin(), end.end(), ':', '_');
  return end;
}

// The receive FIFO as the program will see it, while the transmitter is
// idle and until a character comes with an error: the status then differs
// only in data ready, as long as the program keeps it from overflowing.
bool UartPort::receiveQueue(uint16_t port, Time from, Time limit, benchlink::ReceiveQueue& out) const {
  constexpr uint8_t kReceiveFifoDepth = 16;
  int offset = port - base_;
  if (offset != uart::kRbrThrDll && offset != uart::kLsr) return false;
  if (uart_->peek(uart::kLcr, from, from + 1).value & 0x80) return false;  // offset 0 is the divisor latch
  constexpr uint8_t kReady = 0x01, kErrors = 0x9E, kTransmitterIdle = 0x60;
  uint8_t status = uart_->peek(uart::kLsr, from, from + 1).value;
  // For example, status 61 hex has no error bit and both transmitter bits, so it passes and is
  // described as 60, without data ready; 41 and 63 are refused.
  if ((status & kErrors) || (status & kTransmitterIdle) != kTransmitterIdle) return false;
  // One character more than the queue holds is asked for, to tell a queue that is just full from
  // one with more to come.
  std::vector<Uart16550::Upcoming> characters =
      uart_->upcomingCharacters(from, benchlink::kQueueLength + 1);
  out = {static_cast<uint16_t>(base_ + uart::kRbrThrDll), static_cast<uint16_t>(base_ + uart::kLsr), kReady,
         static_cast<uint8_t>(status & ~kReady), kReceiveFifoDepth, 0, limit, {}, {}};
  // The last character is left out when it is the one too many or has an error, and the
  // description then ends at its arrival. Only the last is tested, so the list must stop at the
  // first character with an error.
  if (characters.size() > benchlink::kQueueLength || (!characters.empty() && characters.back().lineError)) {
    out.until = std::min(limit, characters.back().at);
    characters.pop_back();
  }
  for (const Uart16550::Upcoming& c : characters) {
    // A character that arrived before `from` counts as there at `from`.
    out.arrivals[out.count] = std::max(c.at, from);
    out.bytes[out.count++] = c.data;
  }
  // False when the character left out is already due. `out` has been filled in by then, so the
  // caller must go by the result alone.
  return out.until > from;
}

// Visits what two sources give, each in order of `key`, as one sequence in
// that order, with the source (0 or 1) each item comes from; at equal keys
// the first source's item comes first. A source's next() gives a pointer or
// an optional, empty after the last item.
template <typename Source, typename Key, typename Visit>
void visitInOrder(Source first, Source second, Key key, Visit visit) {
  auto a = first.next();
  auto b = second.next();
  while (a || b) {
    if (a && (!b || key(*a) <= key(*b))) {
      visit(*a, 0);
      a = first.next();
    } else {
      visit(*b, 1);
      b = second.next();
    }
  }
}

// The characters one end sent, one after another.
struct SentChars {
  // next() hands out pointers into this vector, so it must outlive the visit and not grow
  // meanwhile. writeLog also uses the addresses to recognise characters.
  const std::vector<SerialChar>& chars;
  size_t passed = 0;
  const SerialChar* next() { return passed < chars.size() ? &chars[passed++] : nullptr; }
};

}  // namespace

void SerialWiring::addUarts(int program, SimulatedPc& pc, const uint16_t biosCom[4]) {
  for (int com = 0; com < 4; ++com) {
    // A zero word leaves its number unused: with only the first and third words set, the program
    // has COM1 and COM3.
    if (biosCom[com] == 0) continue;
    // Checking each port before the UART is added also catches two COM words that overlap, since
    // the earlier UART is on the PC by then. The counter is wider than 16 bits because one of 16
    // bits would never reach the end for a base above FFF8.
    for (unsigned port = biosCom[com]; port < biosCom[com] + 8u; ++port)
      if (pc.claims(static_cast<uint16_t>(port))) {
        char text[200];
        std::snprintf(text, sizeof text,
                      "--bios-com: the UART of COM%d at %x would share port %x with another device "
                      "(printer port, keyboard controller, interrupt controller or UART)",
                      com + 1, biosCom[com], port);
        throw std::runtime_error(text);
      }
    // Both callbacks below keep a reference to this element and lines keep its address, so coms_
    // must not move its elements as it grows. The set-up time starts as kNever, which the reports
    // cut down to the time they are asked about.
    Com& c = coms_.emplace_back(Com{{program, com + 1}, biosCom[com], std::make_shared<Uart16550>(), false, {}, kNever, {}});
    c.uart->onMisuse([&c](Time t, std::string_view what) { c.misuse.push_back({t, std::string(what)}); });
    pc.add(std::make_unique<UartPort>(c.base, c.uart, [this, &c](Time t) { setUp(c, t); }));
  }
}

SerialWiring::Com& SerialWiring::find(PortName port) {
  for (Com& c : coms_)
    if (c.name.program == port.program && c.name.com == port.com) return c;
  throw std::runtime_error("program " + std::to_string(port.program) + " has no COM" +
                           std::to_string(port.com) + " (see --bios-com)");
}

// Marks the port as used, so that it can be wired to one thing only. The mark also makes the
// reports include a port whose UART was never programmed.
SerialWiring::Com& SerialWiring::take(PortName port) {
  Com& c = find(port);
  if (c.taken) throw std::runtime_error("COM" + std::to_string(port.com) + " of program " +
                                        std::to_string(port.program) + " is wired twice");
  c.taken = true;
  return c;
}

void SerialWiring::connect(PortName a, PortName b) {
  Com& first = take(a);
  Com& second = take(b);
  // The first port becomes end 0 and the second end 1. Joining a port to itself never gets here,
  // because the second take throws.
  lines_.push_back({a, a.text(), b.text(), {&first, &second}, std::make_unique<NullModemLine>(*first.uart, *second.uart)});
}

void SerialWiring::attachPeer(PortName port, PeerScript script, std::vector<TimedAction>& actions) {
  Com& com = take(port);
  auto peer = std::make_shared<ScriptedPeer>(std::move(script));
  // peers_ keeps the peer alive for the bare pointers held by peersWaiting and by the scheduled
  // releases.
  peers_.push_back(peer);
  lines_.push_back({port, port.text(), "peer", {&com, nullptr}, std::make_unique<NullModemLine>(*com.uart, *peer)});
  if (peer->timedFromSetUp()) com.peersWaiting.push_back(peer.get());
  scheduleReleases(*peer, 0, [&actions](TimedAction a) { actions.push_back(std::move(a)); });
}

// The peer's script goes on the line a window at a time, at the start of
// each window that has characters in it (no sooner than `now`).
void SerialWiring::scheduleReleases(ScriptedPeer& peer, Time now, const std::function<void(TimedAction)>& add) {
  constexpr Time kWindow = 10 * kMillisecond;
  Time released = 0;
  for (Time start : peer.scriptStarts()) {
    if (start < released) continue;
    // Integer division rounds down to the window's start: a character at 23 ms falls in the window
    // from 20 ms, which releases everything up to 30 ms, so one at 27 ms needs no action of its
    // own. If `now` is 25 ms, the release is put at 25 ms instead.
    Time window = start / kWindow * kWindow;
    released = window + kWindow;
    ScriptedPeer* p = &peer;
    add({std::max(window, now), [p, released](Time) { p->release(released); }});
  }
}

// Has to be given before a UART is set up for peers timed from that moment: without it setUp
// starts them but schedules none of their releases.
void SerialWiring::scheduleWith(std::function<void(TimedAction)> schedule) { schedule_ = std::move(schedule); }

void SerialWiring::setUp(Com& com, Time t) {
  com.setUpAt = t;
  // Taking the whole list out leaves it empty, so no peer is started twice.
  for (ScriptedPeer* peer : std::exchange(com.peersWaiting, {})) {
    peer->startAt(t);
    if (schedule_) scheduleReleases(*peer, t, schedule_);
  }
}

void SerialWiring::bridge(PortName port, const std::optional<std::string>& link) {
  Com& com = take(port);
  Bridge b{port, link ? std::make_unique<PtyLink>(*link, "--pty " + port.text()) : nullptr,
           std::make_unique<PtySerialEnd>(port.program, *com.uart)};
  lines_.push_back({port, port.text(), "host", {&com, nullptr}, std::make_unique<NullModemLine>(*com.uart, *b.end)});
  // Only the unique_ptrs move, so the PtySerialEnd that the line was given stays at its address.
  bridges_.push_back(std::move(b));
}

std::vector<std::string> SerialWiring::bridgeLines(bool ended) const {
  std::vector<std::string> lines;
  for (const Bridge& b : bridges_)
    lines.push_back("program " + std::to_string(b.port.program) + "'s COM" + std::to_string(b.port.com) +
                    (ended ? " was on " : " is on ") + b.end->slavePath() +
                    (b.link ? ", linked from " + b.link->path() + (ended ? " (link removed)" : "") : ""));
  return lines;
}

std::string SerialWiring::bridgeNote(int program) const {
  std::string note;
  for (const Bridge& b : bridges_)
    if (b.port.program == program)
      note += (note.empty() ? "" : "  ") + ("COM" + std::to_string(b.port.com)) + " on " +
              (b.link ? b.link->path() : b.end->slavePath());
  return note;
}

void SerialWiring::makeLinks() {
  for (Bridge& b : bridges_)
    if (b.link) b.link->make(b.end->slavePath());
}

// The pointers are lent: bridges_ owns the ends, which must last as long as the run that uses
// them. A bridge added after this call is not in the list.
std::vector<OutsideLink*> SerialWiring::outsideLinks() const {
  std::vector<OutsideLink*> links;
  for (const Bridge& b : bridges_) links.push_back(b.end.get());
  return links;
}

void SerialWiring::cut(PortName port, Time from, Time to, std::vector<TimedAction>& actions) {
  for (Line& l : lines_) {
    // take lets a port into one line only, so the first match is the line meant. Either end's name
    // will do, and the whole line is cut.
    if (l.firstName != port.text() && l.secondName != port.text()) continue;
    NullModemLine* line = l.line.get();
    // The action captures the line itself and not `l`, whose place may change when lines_ grows.
    actions.push_back({from, [line](Time t) { line->cut(t); }});
    actions.push_back({to, [line](Time t) { line->restore(t); }});
    return;
  }
  throw std::runtime_error("--cut " + port.text() + ": no line, peer or pseudo-terminal is wired to that port");
}

std::vector<std::string> SerialWiring::describe(int program, Time t) const {
  std::vector<std::string> lines;
  for (const Com& c : coms_) {
    // A port is shown once it is wired or its UART has been programmed; one that nobody touched is
    // left out.
    if (c.name.program != program || !(c.taken || c.uart->programmed())) continue;
    for (std::string& line : describeUart(c.name.com, c.base, *c.uart)) lines.push_back(std::move(line));
    for (const Bridge& b : bridges_)
      if (b.port.program == program && b.port.com == c.name.com) lines.push_back("on " + b.end->slavePath());
    for (const Line& l : lines_)
      for (int end = 0; end < 2; ++end)
        if (l.ends[end] == &c)
          for (std::string& line : describeLine(l, end, t)) lines.push_back(std::move(line));
    // Why bytes for this UART were lost.
    if (size_t early = receivedBefore(c, std::min(c.setUpAt, t)); early > 0)
      lines.push_back(std::to_string(early) + " garbled: came before set-up");
    if (size_t overruns = c.uart->overruns().size(); overruns > 0)
      lines.push_back(std::to_string(overruns) + " lost: FIFO full, read too late");
    lines.push_back("");
  }
  return lines;
}

std::string SerialWiring::trafficText(const Line& l, int end, Time t, const char* between) {
  const std::vector<SerialChar>& sent = l.line->sentBy(end);
  // Counts characters wholly sent by t, by binary search, which needs them in order of end. With
  // ends at 10, 20 and 30 and t = 20, the count is 2.
  size_t sentBy = static_cast<size_t>(
      std::partition_point(sent.begin(), sent.end(), [t](const SerialChar& c) { return c.end() <= t; }) - sent.begin());
  size_t received = 0;
  for (const ReceivedChar& c : l.line->receivedBy(end)) received += c.arrival <= t ? 1 : 0;
  return "sent " + std::to_string(sentBy) + between + "received " + std::to_string(received);
}

std::vector<std::string> SerialWiring::describeLine(const Line& l, int end, Time t) const {
  const std::string& far = end == 0 ? l.secondName : l.firstName;
  // Null when the far end is a scripted peer or a pseudo-terminal, which have no set-up to wait
  // for.
  const Com* farCom = l.ends[1 - end];
  std::vector<std::string> lines = {
      (far == "peer" ? std::string("scripted peer") : "linked to " + far) + (l.line->cutAt(t) ? ", CUT now" : ""),
      farCom && !farCom->uart->setUp() ? "far end: not set up"
                                       : "far end " + formatText(l.line->end(1 - end).receiveFormat()),
      trafficText(l, end, t, "  ")};
  // What this end sent while the far end's program had not yet set its UART
  // up: the far UART took it at its reset speed, garbled or not at all.
  if (farCom) {
    const std::vector<SerialChar>& sent = l.line->sentBy(end);
    // With the far end set up at 250, characters started at 100 and 200 are counted and one at 300
    // is not. While it is not set up, t takes the place of that time.
    const Time upAt = std::min(farCom->setUpAt, t);
    const size_t early = static_cast<size_t>(
        std::partition_point(sent.begin(), sent.end(), [upAt](const SerialChar& c) { return c.start < upAt; }) -
        sent.begin());
    if (early > 0) lines.push_back(std::to_string(early) + " lost: sent before " + far + " was set up");
  }
  return lines;
}

// One entry for each port in use, such as "COM1 9600 8N1, sent 5, received 3, 0 overruns", with ";
// " between entries.
std::string SerialWiring::leftBehind(int program, Time t) const {
  std::string text;
  for (const Com& c : coms_) {
    if (c.name.program != program || !(c.taken || c.uart->programmed())) continue;
    std::string com = "COM" + std::to_string(c.name.com) + " " + formatText(c.uart->receiveFormat());
    for (const Line& l : lines_)
      for (int end = 0; end < 2; ++end)
        if (l.ends[end] == &c) com += ", " + trafficText(l, end, t, ", ");
    const size_t overruns = c.uart->overrunsUntil(t).size();
    com += ", " + std::to_string(overruns) + (overruns == 1 ? " overrun" : " overruns");
    text += (text.empty() ? "" : "; ") + com;
  }
  return text;
}

// An arrival exactly at t is not counted, unlike in trafficText. The binary search needs the
// received characters in order of arrival.
size_t SerialWiring::receivedBefore(const Com& com, Time t) const {
  size_t count = 0;
  for (const Line& l : lines_)
    for (int end = 0; end < 2; ++end)
      if (l.ends[end] == &com) {
        const std::vector<ReceivedChar>& got = l.line->receivedBy(end);
        count += static_cast<size_t>(
            std::partition_point(got.begin(), got.end(), [t](const ReceivedChar& c) { return c.arrival < t; }) -
            got.begin());
      }
  return count;
}

// Joins what the UART itself dropped with what the far end sent into a cut, hence 1 - end. The two
// kinds follow each other, not sorted by time; uartRecordJson sorts them.
std::vector<UartLoss> SerialWiring::lossesOf(const Com& com, Time until) const {
  std::vector<UartLoss> lost;
  for (const OverrunLoss& o : com.uart->overrunsUntil(until)) lost.push_back({o.at, o.data, "overrun"});
  for (const Line& l : lines_) {
    for (int end = 0; end < 2; ++end) {
      if (l.ends[end] != &com) continue;
      for (const SerialChar& c : l.line->sentBy(1 - end))
        if (Time at = l.line->cutLossAt(1 - end, c); at <= until) lost.push_back({at, c.data, "cut"});
    }
  }
  return lost;
}

void SerialWiring::writeReports(OutDir& out, const std::vector<Time>& ends) const {
  // A line's trace runs to the latest end of any program, while losses are counted only up to the
  // end of the program that owns the UART. `ends` is indexed by program number less one, and at()
  // throws if an entry is missing.
  const Time last = ends.empty() ? 0 : *std::max_element(ends.begin(), ends.end());
  for (const Line& l : lines_) {
    std::string name = "line-" + std::to_string(l.first.program) + "-" + std::to_string(l.first.com);
    auto vcd = out.create(name + ".vcd");
    writeTrace(l, vcd->stream(), last);
    vcd->commit();
    auto log = out.create(name + ".log");
    writeLog(l, log->stream(), ends);
    log->commit();
  }
  for (const Com& c : coms_) {
    if (!(c.taken || c.uart->programmed())) continue;
    const Time end = ends.at(c.name.program - 1);
    out.write("uart-" + std::to_string(c.name.program) + "-" + std::to_string(c.name.com) + ".json",
              uartRecordJson(c.base, c.uart->overrunsUntil(end).size(), lossesOf(c, end), c.misuse));
  }
}

// Every character both ends sent, in order of start (end 0 first at equal
// starts), each lost one marked.
void SerialWiring::writeLog(const Line& l, std::ostream& out, const std::vector<Time>& ends) const {
  // Keyed by the address of the sent character. An overrun at one end belongs to a character from
  // the other, so all are collected before the merge, which then looks each character up by its
  // own address.
  std::map<const SerialChar*, Time> overrun;
  for (int end = 0; end < 2; ++end) {
    if (const Com* c = l.ends[end]) {
      for (const OverrunLoss& o : c->uart->overrunsUntil(ends.at(c->name.program - 1)))
        if (const SerialChar* sent = l.line->sentCharReceivedAt(end, o.arrival)) overrun.emplace(sent, o.at);
    }
  }
  const std::array<std::string, 2> route = {l.firstName + " " + l.secondName + " ",
                                            l.secondName + " " + l.firstName + " "};
  RecordText text(out);
  auto start = [](const SerialChar& c) { return c.start; };
  visitInOrder(SentChars{l.line->sentBy(0)}, SentChars{l.line->sentBy(1)}, start, [&](const SerialChar& c, int end) {
    text.micros(c.start).character(' ').micros(c.end()).character(' ').text(route[end]).hex(c.data, 2);
    // The cut is looked at first, so a character is marked with one cause at most.
    if (Time cut = l.line->cutLossAt(end, c); cut != kNever) {
      text.text(" lost cut ").micros(cut);
    } else if (auto o = overrun.find(&c); o != overrun.end()) {
      text.text(" lost overrun ").micros(o->second);
    }
    text.character('\n');
  });
}

// Both ends' transmit data, idle high, for a logic analyser's UART decoder.
void SerialWiring::writeTrace(const Line& l, std::ostream& out, Time end) const {
  VcdWriter vcd(out, VcdWriter::Timescale::Microsecond);
  std::array<VcdWriter::Signal, 2> signals = {vcd.declare("TX_" + signalName(l.firstName), true, "line"),
                                              vcd.declare("TX_" + signalName(l.secondName), true, "line")};
  Time last = 0;
  auto at = [](const LevelChange& c) { return c.at; };
  visitInOrder(l.line->transmitData(0), l.line->transmitData(1), at, [&](const LevelChange& change, int e) {
    vcd.change(change.at, signals[e], change.level);
    last = change.at;
  });
  // A character may still be on the line at `end`; the trace then runs to its last level change.
  // With end 500 and a last change at 620, it finishes at 620.
  vcd.finish(std::max(end, last));
}

}  // namespace bench
