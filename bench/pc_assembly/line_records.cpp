/*
 * Merges the two directions of a serial line into one time-ordered log and waveform as the run
 * goes, and keeps the counts and losses that outlive the characters. Each settle() goes through
 * take(): level changes, then overruns, then characters, because writeChar() looks up the overruns
 * gathered just before. Last, the line forgets what both records are done with. The counting
 * methods add what was forgotten to what the line still holds.
 */
#include "pc_assembly/line_records.h"

#include <algorithm>

namespace bench {

namespace {

// "1:2" as a VCD signal name: "1_2".
std::string signalName(std::string end) {
  std::replace(end.begin(), end.end(), ':', '_');
  return end;
}

}  // namespace

// Members are initialised in the order of their declaration, so routes_ reads the names before
// names_ moves them away. "1:1" and "peer" give the routes "1:1 peer " and "peer 1:1 ".
LineRecords::LineRecords(NullModemLine& line, std::array<std::string, 2> names, std::array<UartEnd, 2> uarts)
    : line_(line),
      routes_{names[0] + " " + names[1] + " ", names[1] + " " + names[0] + " "},
      uarts_(uarts),
      names_(std::move(names)),
      changes_{TransmitWaveform::Changes(line.sending(0).transmitted()),
               TransmitWaveform::Changes(line.sending(1).transmitted())} {}

LineRecords::~LineRecords() = default;

void LineRecords::writeTo(std::unique_ptr<RecordFile> log, std::unique_ptr<RecordFile> vcd) {
  logFile_ = std::move(log);
  vcdFile_ = std::move(vcd);
  log_ = std::make_unique<RecordText>(logFile_->stream());
  vcd_ = std::make_unique<VcdWriter>(vcdFile_->stream(), VcdWriter::Timescale::Microsecond);
  for (int end = 0; end < 2; ++end) signals_[end] = vcd_->declare("TX_" + signalName(names_[end]), true, "line");
}

void LineRecords::settle(Time settled, const std::vector<Time>& ends) {
  if (settled <= settled_) return;
  settled_ = settled;
  take(settled, ends, false);
}

void LineRecords::finish(const std::vector<Time>& ends) {
  take(kNever, ends, true);
  if (!vcd_) return;
  // A level change can come after the last program's end, so the waveform closes at the later of
  // the two times. The writers go before commit(), as they write to the streams of those files.
  vcd_->finish(std::max(*std::max_element(ends.begin(), ends.end()), lastChange_));
  vcd_.reset();
  log_.reset();
  vcdFile_->commit();
  logFile_->commit();
}

void LineRecords::take(Time settled, const std::vector<Time>& ends, bool all) {
  takeChanges(settled);
  takeOverruns(settled, ends);
  std::array<size_t, 2> settledChars{};
  for (int end = 0; end < 2; ++end) {
    const LineDirection& sending = line_.sending(end);
    settledChars[end] = all ? sending.transmitted().chars().size() : sending.settledChars(settled);
  }
  takeChars(settledChars);
  if (!all) forget(settled, ends);
}

// Both ends' transmit data, one time order, end 0 first at equal times.
void LineRecords::takeChanges(Time before) {
  for (;;) {
    for (int end = 0; end < 2; ++end)
      if (!nextChange_[end]) nextChange_[end] = changes_[end].next(before);
    const std::optional<LevelChange>& a = nextChange_[0];
    const std::optional<LevelChange>& b = nextChange_[1];
    if (!a && !b) return;
    // With a change at 500 for end 0 and one at 400 for end 1, end 1 goes first and only its slot
    // is refilled. The loop returns only when both slots are empty, so none is carried over to the
    // next call.
    const int end = a && (!b || a->at <= b->at) ? 0 : 1;
    if (vcd_) vcd_->change(nextChange_[end]->at, signals_[end], nextChange_[end]->level);
    lastChange_ = nextChange_[end]->at;
    nextChange_[end].reset();
  }
}

Time LineRecords::endOf(int end, const std::vector<Time>& ends) const {
  // A peer or host has program 0, for which at() would throw, so callers check for a UART first.
  return ends.at(static_cast<size_t>(uarts_[end].program - 1));
}

// The overruns of a UART that has ended count up to its end only.
void LineRecords::takeOverruns(Time settled, const std::vector<Time>& ends) {
  for (int end = 0; end < 2; ++end) {
    if (!uarts_[end].uart) continue;
    // overrunsSeen_ counts those taken by earlier calls. The loss happens at the UART at `end` but
    // is filed under the sender, 1 - end, where writeChar() looks for it.
    const std::vector<OverrunLoss> overruns =
        uarts_[end].uart->overrunsUntil(std::min(settled, endOf(end, ends)), overrunsSeen_[end]);
    overrunsSeen_[end] += overruns.size();
    for (const OverrunLoss& o : overruns)
      if (const SerialChar* sent = line_.sentCharReceivedAt(end, o.arrival))
        overrunOf_[1 - end].emplace(sent->start, o.at);
  }
}

// The first `settledChars` of each end's characters held, as far as they come
// in order of start before any still unsettled.
void LineRecords::takeChars(std::array<size_t, 2> settledChars) {
  const std::array<const std::vector<SerialChar>*, 2> chars = {&line_.sending(0).transmitted().chars(),
                                                               &line_.sending(1).transmitted().chars()};
  for (;;) {
    const bool more0 = charsTaken_[0] < chars[0]->size(), more1 = charsTaken_[1] < chars[1]->size();
    if (!more0 && !more1) return;
    const int end = more0 && (!more1 || (*chars[0])[charsTaken_[0]].start <= (*chars[1])[charsTaken_[1]].start) ? 0 : 1;
    // The earliest character held decides: while end 0 has an unsettled one that starts at 100, a
    // settled one of end 1 that starts at 200 waits, or the log would lose its order.
    if (charsTaken_[end] >= settledChars[end]) return;
    writeChar((*chars[end])[charsTaken_[end]++], end);
  }
}

void LineRecords::writeChar(const SerialChar& c, int end) {
  const Time cut = line_.cutLossAt(end, c);
  // A cut loss is charged to the receiving end, and only if a UART is there. In the log a cut wins
  // over an overrun of the same character.
  if (cut != kNever && uarts_[1 - end].uart) cutLosses_[1 - end].push_back({cut, c.data, "cut"});
  std::map<Time, Time>& overruns = overrunOf_[end];
  auto overrun = overruns.find(c.start);
  if (log_) {
    log_->micros(c.start).character(' ').micros(c.end()).character(' ').text(routes_[end]).hex(c.data, 2);
    if (cut != kNever) {
      log_->text(" lost cut ").micros(cut);
    } else if (overrun != overruns.end()) {
      log_->text(" lost overrun ").micros(overrun->second);
    }
    log_->character('\n');
  }
  // Characters come here in order of start, so no later one needs an entry up to this start.
  overruns.erase(overruns.begin(), overruns.upper_bound(c.start));
}

// Forgets what both records took; first keeps what the panel shows of an
// end whose program has ended, at its end time.
void LineRecords::forget(Time settled, const std::vector<Time>& ends) {
  for (int end = 0; end < 2; ++end)
    if (uarts_[end].uart && !countsAtEnd_[end])
      if (const Time t = endOf(end, ends); t != kNever) countsAtEnd_[end] = {sentBy(end, t), receivedBy(end, t)};
  for (int end = 0; end < 2; ++end) {
    // A character can go only when the log has taken it and the waveform has passed it. With 5
    // taken and 3 passed, 3 are forgotten and charsTaken_ drops to 2, again an index into what is
    // held.
    const size_t passed = std::min(charsTaken_[end], changes_[end].passed());
    const Time farUp = setUpAt(1 - end);
    const std::vector<SerialChar>& chars = line_.sending(end).transmitted().chars();
    // Counted before forget() drops them. While the far end has no set-up time, farUp is kNever
    // and all of them count as early.
    forgottenSentEarly_[end] +=
        static_cast<uint64_t>(std::partition_point(chars.begin(), chars.begin() + static_cast<std::ptrdiff_t>(passed),
                                                   [farUp](const SerialChar& c) { return c.start < farUp; }) -
                              chars.begin());
    line_.sending(end).forget(passed, settled, farUp);
    changes_[end].forgotten(passed);
    charsTaken_[end] -= passed;
  }
}

uint64_t LineRecords::sentBy(int end, Time t) const {
  if (countsAtEnd_[end]) return countsAtEnd_[end]->sent;
  const LineDirection& sending = line_.sending(end);
  const std::vector<SerialChar>& chars = sending.transmitted().chars();
  // A character counts as sent once it has ended, so one still on the wire at t is left out.
  return sending.forgottenSent() +
         static_cast<uint64_t>(
             std::partition_point(chars.begin(), chars.end(), [t](const SerialChar& c) { return c.end() <= t; }) -
             chars.begin());
}

Time LineRecords::setUpAt(int end) const { return uarts_[end].setUpAt ? *uarts_[end].setUpAt : kNever; }

uint64_t LineRecords::sentBefore(int end, Time t) const {
  const std::vector<SerialChar>& chars = line_.sending(end).transmitted().chars();
  return forgottenSentEarly_[end] +
         static_cast<uint64_t>(
             std::partition_point(chars.begin(), chars.end(), [t](const SerialChar& c) { return c.start < t; }) -
             chars.begin());
}

uint64_t LineRecords::receivedBefore(int end, Time t) const {
  const LineDirection& receiving = line_.sending(1 - end);
  uint64_t received = receiving.forgottenReceivedEarly();
  for (const ReceivedChar& c : receiving.received()) received += c.arrival < t ? 1 : 0;
  return received;
}

uint64_t LineRecords::receivedBy(int end, Time t) const {
  if (countsAtEnd_[end]) return countsAtEnd_[end]->received;
  const LineDirection& receiving = line_.sending(1 - end);
  uint64_t received = receiving.forgottenReceived();
  for (const ReceivedChar& c : receiving.received()) received += c.arrival <= t ? 1 : 0;
  return received;
}

}  // namespace bench
