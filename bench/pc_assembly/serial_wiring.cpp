/*
 * Puts the 16550s of all PCs on their port spaces and joins them by null-modem lines to each
 * other, to scripted peers or to pseudo-terminals. addUarts comes first for every program;
 * connect, attachPeer and bridge then take free ports and build a line with its records, and cut
 * needs that line to exist. During the run, the first set-up of a UART reaches setUp(), which
 * starts the peers waiting for it, and settle() lets records and peers drop what is over. Texts
 * and reports read their counts from the records, so finishLines comes before writeReports.
 */
#include "pc_assembly/serial_wiring.h"

#include <algorithm>
#include <functional>
#include <map>
#include <stdexcept>
#include <utility>

#include "devices/uart16550/uart_registers.h"
#include "trace/record_text.h"
#include "trace/vcd_writer.h"

namespace bench {

namespace {

// A 16550 on the port space, its eight registers from its base on.
// Tells `setUp` the first time the program has set the UART up.
class UartPort final : public PortDevice {
 public:
  UartPort(uint16_t base, std::shared_ptr<Uart16550> uart, std::function<void(Time)> setUp)
      : base_(base), uart_(std::move(uart)), setUp_(std::move(setUp)) {}

  bool claims(uint16_t port) const override { return port >= base_ && port <= base_ + uart::kScr; }
  uint8_t read(uint16_t port, Time t) override { return uart_->read(port - base_, t); }
  void write(uint16_t port, uint8_t value, Time t) override {
    uart_->write(port - base_, value, t);
    // Checked after the write, as a write is what can complete the set-up. exchange clears setUp_
    // before the call, so the callback runs at most once.
    if (setUp_ && uart_->setUp()) std::exchange(setUp_, nullptr)(t);
  }
  Forecast peek(uint16_t port, Time t, Time horizon) const override { return uart_->peek(port - base_, t, horizon); }
  bool readHasSideEffects(uint16_t port, Time t) const override { return uart_->readHasSideEffects(port - base_, t); }
  bool receiveQueue(uint16_t port, Time from, Time limit, benchlink::ReceiveQueue& out) const override;
  // What arrives from the line: the receive buffer and the status
  // registers. Something the far end sends shows here no sooner than this
  // receiver has sampled a whole character, which begins at the earliest
  // when the far end acts (a break or a change of speed in the middle of a
  // character could show sooner; the programs here use neither).
  Time lagBehindOtherPcs(uint16_t port) const override {
    int offset = port - base_;
    bool fromLine =
        offset == uart::kRbrThrDll || offset == uart::kIirFcr || offset == uart::kLsr || offset == uart::kMsr;
    // kNever for the rest: interrupt enable, line control, modem control and scratch hold what the
    // program itself wrote.
    return fromLine ? uart_->receiveFormat().frameTime() : kNever;
  }

 private:
  uint16_t base_;
  std::shared_ptr<Uart16550> uart_;
  std::function<void(Time)> setUp_;
};

// The receive FIFO as the program will see it, while the transmitter is
// idle and until a character comes with an error: the status then differs
// only in data ready, as long as the program keeps it from overflowing.
bool UartPort::receiveQueue(uint16_t port, Time from, Time limit, benchlink::ReceiveQueue& out) const {
  constexpr uint8_t kReceiveFifoDepth = 16;
  int offset = port - base_;
  if (offset != uart::kRbrThrDll && offset != uart::kLsr) return false;
  if (uart_->peek(uart::kLcr, from, from + 1).value & uart::kLcrDlab) return false;  // offset 0 is the divisor latch
  constexpr uint8_t kReady = uart::kLsrDataReady, kErrors = uart::kLsrLineErrors | uart::kLsrErrorInFifo;
  constexpr uint8_t kTransmitterIdle = uart::kLsrHoldingEmpty | uart::kLsrTransmitterEmpty;
  // Error bits clear when the status is read, and a busy transmitter turns idle by itself; either
  // would change the status in more than data ready, so no queue is given.
  uint8_t status = uart_->peek(uart::kLsr, from, from + 1).value;
  if ((status & kErrors) || (status & kTransmitterIdle) != kTransmitterIdle) return false;
  // Asks for one more than the queue holds, to learn when the first that does not fit arrives.
  std::vector<Uart16550::Upcoming> characters = uart_->upcomingCharacters(from, benchlink::kQueueLength + 1);
  // On a 16550 an idle transmitter with a byte waiting reads 0x61, which splits into the ready bit
  // 0x01 and the constant rest 0x60.
  out = {static_cast<uint16_t>(base_ + uart::kRbrThrDll),
         static_cast<uint16_t>(base_ + uart::kLsr),
         kReady,
         static_cast<uint8_t>(status & ~kReady),
         kReceiveFifoDepth,
         0,
         limit,
         {},
         {}};
  // The character that does not fit, or that has an error, ends the forecast at its arrival and is
  // left out. Only the last one is tested, so this relies on upcomingCharacters() stopping at an
  // error.
  if (characters.size() > benchlink::kQueueLength || (!characters.empty() && characters.back().lineError)) {
    out.until = std::min(limit, characters.back().at);
    characters.pop_back();
  }
  for (const Uart16550::Upcoming& c : characters) {
    // A character may have arrived before `from`: with `from` at 1000, one that came at 900 is
    // listed at 1000.
    out.arrivals[out.count] = std::max(c.at, from);
    out.bytes[out.count++] = c.data;
  }
  // If the character left out was already there at `from`, the forecast would cover no time, so
  // none is given.
  return out.until > from;
}

}  // namespace

void SerialWiring::addUarts(int program, SimulatedPc& pc, const uint16_t biosCom[4]) {
  for (int com = 0; com < 4; ++com) {
    // An address of 0 means no port, but the numbering goes on: 0x3F8, 0, 0x3E8, 0 gives COM1 and
    // COM3.
    if (biosCom[com] == 0) continue;
    // The callbacks below, the lines and their records keep the address of this Com, so coms_ must
    // leave its elements in place as it grows.
    Com& c =
        coms_.emplace_back(Com{{program, com + 1}, biosCom[com], std::make_shared<Uart16550>(), false, {}, kNever, {}});
    c.uart->onMisuse([&c](Time t, std::string_view what) { c.misuse.push_back({t, std::string(what)}); });
    pc.add(std::make_unique<UartPort>(c.base, c.uart, [this, &c](Time t) { setUp(c, t); }));
  }
}

SerialWiring::Com& SerialWiring::find(PortName port) {
  for (Com& c : coms_)
    if (c.name.program == port.program && c.name.com == port.com) return c;
  throw std::logic_error("the plan wires " + port.text() + ", which has no UART");
}

SerialWiring::Com& SerialWiring::take(PortName port) {
  Com& c = find(port);
  // Keeps a port to one line, which cut() and openRecords() build on. Connecting a port to itself
  // fails here too.
  if (c.taken) throw std::logic_error("the plan wires " + port.text() + " twice");
  c.taken = true;
  return c;
}

void SerialWiring::connect(PortName a, PortName b) {
  Com& first = take(a);
  Com& second = take(b);
  addLine(a, b.text(), {&first, &second}, std::make_unique<NullModemLine>(*first.uart, *second.uart));
}

void SerialWiring::addLine(PortName first, std::string secondName, std::array<const Com*, 2> ends,
                           std::unique_ptr<NullModemLine> line) {
  // The records get the address of setUpAt, not its value, so they see the time as soon as setUp()
  // writes it. A peer or host has no Com and gives an empty UartEnd.
  auto uartEnd = [](const Com* c) {
    return c ? LineRecords::UartEnd{c->uart.get(), c->name.program, &c->setUpAt} : LineRecords::UartEnd{};
  };
  auto records = std::make_unique<LineRecords>(*line, std::array<std::string, 2>{first.text(), secondName},
                                               std::array<LineRecords::UartEnd, 2>{uartEnd(ends[0]), uartEnd(ends[1])});
  lines_.push_back({first, first.text(), std::move(secondName), ends, std::move(line), std::move(records)});
}

void SerialWiring::attachPeer(PortName port, PeerScript script, std::vector<TimedAction>& actions) {
  Com& com = take(port);
  auto peer = std::make_shared<ScriptedPeer>(std::move(script));
  peers_.push_back(peer);
  addLine(port, "peer", {&com, nullptr}, std::make_unique<NullModemLine>(*com.uart, *peer));
  // Such a peer waits here until the program sets the UART up; setUp() then gives it its start.
  if (peer->timedFromSetUp()) com.peersWaiting.push_back(peer.get());
  scheduleReleases(*peer, 0, [&actions](TimedAction a) { actions.push_back(std::move(a)); });
}

// The peer's script goes on the line a window at a time, at the start of
// each window that has characters in it (no sooner than `now`).
void SerialWiring::scheduleReleases(ScriptedPeer& peer, Time now, const std::function<void(TimedAction)>& add) {
  constexpr Time kWindow = 10 * kMillisecond;
  Time released = 0;
  for (size_t i = 0; i < peer.scriptLength(); ++i) {
    const Time start = peer.scriptStart(i);
    // Starts at 3, 7 and 25 ms give two releases: at 0 for all before 10 ms, which covers 7 as
    // well, and at 20 ms for all before 30 ms.
    if (start < released) continue;
    Time window = start / kWindow * kWindow;
    released = window + kWindow;
    ScriptedPeer* p = &peer;
    // With `now` at 25 ms, the window that began at 20 ms is released at 25 ms, not in the past.
    // The action holds a plain pointer, which peers_ keeps good.
    add({std::max(window, now), [p, released](Time) { p->release(released); }});
  }
}

// Must be given before a program sets up its UART: without it, setUp() starts the waiting peers
// but schedules no releases for them.
void SerialWiring::scheduleWith(std::function<void(TimedAction)> schedule) { schedule_ = std::move(schedule); }

void SerialWiring::setUp(Com& com, Time t) {
  com.setUpAt = t;
  // The list is emptied as it is taken, so a peer is started once. startAt() comes before
  // scheduleReleases(), which reads the script's start times.
  for (ScriptedPeer* peer : std::exchange(com.peersWaiting, {})) {
    peer->startAt(t);
    if (schedule_) scheduleReleases(*peer, t, schedule_);
  }
}

void SerialWiring::bridge(PortName port, const std::optional<std::string>& link) {
  Com& com = take(port);
  // This only stores the link's path; makeLinks() creates the link itself. The option text is what
  // its error message names.
  Bridge b{port, link ? std::make_unique<PtyLink>(*link, "--pty " + port.text()) : nullptr,
           std::make_unique<PtySerialEnd>(port.program, *com.uart)};
  addLine(port, "host", {&com, nullptr}, std::make_unique<NullModemLine>(*com.uart, *b.end));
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
  // If one link fails and make() throws, those already made are removed when their PtyLink goes.
  for (Bridge& b : bridges_)
    if (b.link) b.link->make(b.end->slavePath());
}

std::vector<OutsideLink*> SerialWiring::outsideLinks() const {
  std::vector<OutsideLink*> links;
  for (const Bridge& b : bridges_) links.push_back(b.end.get());
  return links;
}

void SerialWiring::cut(PortName port, Time from, Time to, std::vector<TimedAction>& actions) {
  for (Line& l : lines_) {
    // A cut may name either end: a line from 1:1 to 2:1 is found by both. The first match is the
    // only one, as take() allows one line per port.
    if (l.firstName != port.text() && l.secondName != port.text()) continue;
    NullModemLine* line = l.line.get();
    actions.push_back({from, [line](Time t) { line->cut(t); }});
    actions.push_back({to, [line](Time t) { line->restore(t); }});
    return;
  }
  throw std::logic_error("the plan cuts " + port.text() + ", to which nothing is wired");
}

std::vector<std::string> SerialWiring::describe(int program, Time t) const {
  std::vector<std::string> lines;
  for (const Com& c : coms_) {
    // A UART the plan leaves unwired appears only once its program has programmed it.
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
  return "sent " + std::to_string(l.records->sentBy(end, t)) + between + "received " +
         std::to_string(l.records->receivedBy(end, t));
}

std::vector<std::string> SerialWiring::describeLine(const Line& l, int end, Time t) const {
  const std::string& far = end == 0 ? l.secondName : l.firstName;
  const Com* farCom = l.ends[1 - end];
  std::vector<std::string> lines = {
      (far == "peer" ? std::string("scripted peer") : "linked to " + far) + (l.line->cutAt(t) ? ", CUT now" : ""),
      farCom && !farCom->uart->setUp() ? "far end: not set up"
                                       : "far end " + formatText(l.line->end(1 - end).receiveFormat()),
      trafficText(l, end, t, "  ")};
  // What this end sent while the far end's program had not yet set its UART
  // up: the far UART took it at its reset speed, garbled or not at all.
  if (farCom) {
    // setUpAt is kNever until the far program sets its UART up, so min() gives t before that and
    // the set-up time after it: with a set-up at 5 ms and t at 8 ms, only starts before 5 ms
    // count.
    const uint64_t early = l.records->sentBefore(end, std::min(farCom->setUpAt, t));
    if (early > 0) lines.push_back(std::to_string(early) + " lost: sent before " + far + " was set up");
  }
  return lines;
}

std::string SerialWiring::leftBehind(int program, Time t) const {
  std::string text;
  for (const Com& c : coms_) {
    if (c.name.program != program || !(c.taken || c.uart->programmed())) continue;
    // An unwired UART is on no line and so gets no traffic part, only its format and overruns.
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

size_t SerialWiring::receivedBefore(const Com& com, Time t) const {
  size_t count = 0;
  for (const Line& l : lines_)
    for (int end = 0; end < 2; ++end)
      if (l.ends[end] == &com) count += l.records->receivedBefore(end, t);
  return count;
}

std::vector<UartLoss> SerialWiring::lossesOf(const Com& com, Time until) const {
  std::vector<UartLoss> lost;
  // Overruns come first, then cuts, not merged by time. Cut losses are added as the records take
  // characters, so the list is complete only after finishLines().
  for (const OverrunLoss& o : com.uart->overrunsUntil(until)) lost.push_back({o.at, o.data, "overrun"});
  for (const Line& l : lines_) {
    for (int end = 0; end < 2; ++end) {
      if (l.ends[end] != &com) continue;
      for (const UartLoss& cut : l.records->cutLosses(end))
        if (cut.at <= until) lost.push_back(cut);
    }
  }
  return lost;
}

void SerialWiring::openRecords(OutDir& out) {
  for (Line& l : lines_) {
    // Named after the first end only: 1:2 to 2:1 gives line-1-2. As a port is on one line at most,
    // no two lines share a name.
    const std::string name = "line-" + std::to_string(l.first.program) + "-" + std::to_string(l.first.com);
    l.records->writeTo(out.create(name + ".log"), out.create(name + ".vcd"));
  }
}

void SerialWiring::settle(Time settled, const std::vector<Time>& ends) {
  for (Line& l : lines_) l.records->settle(settled, ends);
  for (const std::shared_ptr<ScriptedPeer>& peer : peers_) peer->forgetBefore(settled);
}

void SerialWiring::finishLines(const std::vector<Time>& ends) {
  for (Line& l : lines_) l.records->finish(ends);
}

void SerialWiring::writeReports(OutDir& out, const std::vector<Time>& ends) const {
  for (const Com& c : coms_) {
    if (!(c.taken || c.uart->programmed())) continue;
    // Losses after the program's end are left out: with an end at 800, a cut loss at 900 is not
    // listed. at() needs an entry for every program with a UART in use.
    const Time end = ends.at(c.name.program - 1);
    auto record = out.create("uart-" + std::to_string(c.name.program) + "-" + std::to_string(c.name.com) + ".json");
    writeUartRecord(record->stream(), c.base, c.uart->overrunsUntil(end).size(), lossesOf(c, end), c.misuse);
    record->commit();
  }
}

}  // namespace bench
