#pragma once
// The simulated PC: every platform call becomes a step on the bench channel.
//
// Principles of operation:
// - The program's virtual clock lives here. A port access and kbhit cost 1 us,
//   delay(ms) exactly its milliseconds, console output nothing; getch waits
//   until the key has arrived.
// - Reads are answered from the bench's forecasts while they last; a write
//   forgets every forecast, since it may change what the devices show, but
//   for latches (ports that read back what was written to them), whose
//   forecast becomes the written value.
// - A receive FIFO the bench describes in advance (its characters and their
//   arrival times) is served here: the status port shows whether one waits,
//   the data port takes it, and the bench carries each such read out too.
// - The screen goes to the bench as a stamped snapshot, taken when the clock
//   is about to move past a change (console output itself costs nothing), and
//   before every wait for a key, since scanf echoes typed keys meanwhile.
// - A poll loop that keeps reading the same values is recognised, and the
//   clock jumps over whole rounds of it to just before the first forecast
//   runs out. The jump lands exactly where polling one read at a time would
//   have, so the run is the same, only faster.
// - On the plain bench (the reference the above is held to), none of that:
//   every read and key poll is asked and answered by its value alone, and
//   the clock moves by the steps themselves; the bench logs every read.
// - For the port log, the history of the last reads, those answered here
//   marked, goes to the bench's trace of them a few at a time: when the
//   history is forgotten (unless the bench answered all of its reads itself)
//   and when a jump is looked for, with a mark of each jump and delay. The
//   bench is told of the trace before any other record, and across jumps
//   and delays a stretch of a poll loop at a time. It is told no later a
//   clock than the first read answered here that it has not been told of.
#include <cstdint>

#include "link/channel.h"
#include "machine/machine.h"

namespace platform {

class BenchMachine final : public Machine {
 public:
  // Takes the channel named in the environment; nullptr when there is none.
  static BenchMachine* attach();

  uint8_t inportb(uint16_t port) override;
  void outportb(uint16_t port, uint8_t value) override;
  void delay(uint16_t ms) override;
  const uint16_t* biosComTable() override;
  int readKey() override;
  bool keyWaiting() override;
  Screen& screen() override;
  void screenChanged() override { screenChanged_ = true; }

 private:
  void recordEnd(EndHow how, int status) override;

  BenchMachine(benchlink::Region* region, int socket);

  // A forecast of one input: a port, or the key state.
  struct Forecast {
    uint32_t input = kNoInput;  // port number, or kKeyInput
    uint16_t count = 0;
    uint16_t current = 0;
    bool latch = false;  // survives writes: a write of this port sets it
    benchlink::Segment segments[benchlink::kMaxSegments];
  };
  static constexpr uint32_t kNoInput = 0xFFFFFFFF;
  static constexpr uint32_t kKeyInput = benchlink::kKeyInput;
  static constexpr int kForecasts = 4;
  static constexpr int kHistory = benchlink::kLongestHistory;
  static constexpr int kLongestRound = benchlink::kLongestRound;
  // Waiting for an answer spins this long before sleeping, and up to
  // kAwakeSpinNs while the bench is awake: it answers within microseconds
  // then, and a wake-up costs tens of them.
  static constexpr int64_t kSpinNs = 20'000;
  static constexpr int64_t kAwakeSpinNs = 1'000'000;

  bool predict(uint32_t input, uint8_t& value);
  bool fromQueue(uint16_t port, uint8_t& value, bool& logged);
  void remember(uint32_t input);
  void forgetForecasts();
  void keep(uint32_t input, const benchlink::Segment* segments, int count, bool latch);
  uint8_t keepForecasts(uint32_t input, const benchlink::Reply& reply);
  uint8_t ask(benchlink::Op op, uint32_t input);
  // Kept out of line: inlined into inportb, it made lptrecv's fast runs 17 % slower.
  [[gnu::cold, gnu::noinline]] uint8_t askPlainly(benchlink::Op op, uint32_t input);
  void append(benchlink::Op op, uint16_t port, uint8_t value, uint32_t arg = 0);
  // By value: a record built field by field and loaded whole right after
  // would wait until each of its stores had reached the cache.
  void appendRecord(benchlink::Record record);
  void ship(unsigned period = 0);
  void tell(unsigned repeated, unsigned period);
  void makeRoom(uint64_t count, int64_t at);
  void put(const benchlink::TracedRead& word, int64_t at, bool startsHistory);
  unsigned trace(unsigned period, unsigned marks = 0);
  void traceRepeats();
  void traceJump(unsigned round, uint32_t rounds);
  void traceSegment(uint16_t ms);
  void waitForBench();
  void publish();
  void publishScreen();

  void noteRead(uint32_t input, uint8_t value, bool logged);
  uint32_t carriedRead();
  void forgetHistory();
  void startHistory();  // forgetHistory() once the history is in the trace
  void jumpOverRounds();
  int64_t forecastEnd(uint32_t input, uint8_t value) const;

  benchlink::Region* region_;
  int socket_;
  int64_t clock_ = 0;
  int64_t published_ = 0;  // the clock the bench was last given
  const bool reference_;   // the plain bench: no forecasts, poll loops, jumps or trace here
  bool logReads_;
  Forecast forecasts_[kForecasts];
  benchlink::ReceiveQueue queue_;
  bool haveQueue_ = false;
  int popped_ = 0;  // characters of queue_ taken
  int nextVictim_ = 0;
  bool screenChanged_ = false;  // the screen may differ from the last snapshot
  Screen::State shown_{};       // the state the last snapshot gave
  uint64_t snapshots_ = 0;      // snapshots sent
  uint64_t snapshotRows_ = 0;   // and their rows
  // Records appended. The shared count is only written: the bench reads its
  // cache line all the time, and loading from it would wait for the line.
  uint64_t head_ = 0;
  // What the bench had taken when last looked at: looking takes its cache line.
  uint64_t tail_ = 0, snapshotsTaken_ = 0, rowsTaken_ = 0;

  // The last reads, each 1 us after the one before; those answered here
  // (logged) go to the bench's trace a few at a time (trace(), ship()).
  benchlink::TracedRead history_[kHistory];
  int historyLength_ = 0;  // reads in a row with nothing else between
  int shippedTo_ = 0;      // those put into the trace
  bool newHistory_ = true;  // the next put there do not follow those before
  // The trace: words put there, those the bench has been told of, and what
  // it had taken when last looked at.
  uint64_t traced_ = 0, told_ = 0, tracedTaken_ = 0;
  int64_t firstUntold_ = 0;          // the time of the first word not told of
  bool untoldStartsHistory_ = false;  // and whether it starts a history
  bool untoldMatters_ = false;        // a word not told of is a logged read or a mark
  int64_t untoldFrom_ = benchlink::kNever;  // the first logged read not told of
  // How long the bench may go untold of a logged read across jumps and
  // delays: in a run paced by the wall clock, what the world outside sees
  // follows it. Telling it more often costs more than the records: a bench
  // that takes records while the program runs hears its next question only
  // once it has handled them.
  static constexpr int64_t kLongestUntold = 10'000'000;
  static constexpr int64_t kPacedUntold = 1'000'000;
  const int64_t longestUntold_;
  bool untoldTooLong() const { return untoldFrom_ != benchlink::kNever && clock_ - untoldFrom_ >= longestUntold_; }
  // Nor does it go untold of more words than this, so that it takes them
  // while the program goes on rather than once the trace is full.
  static constexpr uint64_t kTellWords = benchlink::kTracedReads / 8;
  // The last segment of the trace put there whole (its reads and the delay
  // after it; -1: none), and the segments since that repeated it.
  static constexpr int kLongestSegment = benchlink::kLongestSegment;
  benchlink::TracedRead lastSegment_[kLongestSegment];
  int lastSegmentLength_ = -1;
  uint16_t lastSegmentMs_ = 0;
  uint16_t segmentRepeats_ = 0;
  int64_t repeatsFrom_ = 0;  // when the first of those started
};

}  // namespace platform
