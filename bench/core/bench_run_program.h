#pragma once
// A program of a BenchRun as the run's pieces share it: its process and PC,
// and its state in groups, each owned by the piece that changes it (the
// record intake, the trace intake, the answers, the program's life).
#include <array>
#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/bench_run.h"
#include "core/own_records.h"
#include "core/trace_intake.h"

namespace bench {

// The wall clock, in ns.
inline int64_t realNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A kind a program may send.
inline bool knownOp(benchlink::Op op) { return op >= benchlink::Op::Out && op <= benchlink::Op::Last; }
// Records for the port log alone: the trace and what is made of it.
inline bool forPortLogAlone(benchlink::Op op) { return benchOwn(op) || op == benchlink::Op::Reads; }
// Records that may change what a question of the program finds: not those
// for the port log alone, nor screens.
inline bool changesAnswers(benchlink::Op op) { return !forPortLogAlone(op) && op != benchlink::Op::Screen; }

// A program's records not yet handled, in time order: those made of its
// trace, which come first, then the rest. Counts the records that matter
// to a question waiting behind them.
class RecordQueue {
 public:
  bool empty() const { return made.empty() && rest_.empty(); }
  const benchlink::Record& front() const { return made.empty() ? rest_.front() : made.front(); }
  benchlink::Record pop() {
    benchlink::Record r = front();
    made.empty() ? rest_.pop_front() : made.pop_front();
    count(r.op, -1);
    return r;
  }
  void push(const benchlink::Record& r) {
    rest_.push_back(r);
    count(r.op, 1);
  }
  // A record taken out that must wait for the trace's records made meanwhile.
  void putBack(const benchlink::Record& r) {
    rest_.push_front(r);
    count(r.op, 1);
  }
  void clear() {
    made.clear();
    rest_.clear();
    actions_ = screens_ = 0;
  }
  // Queued records that may change what a question finds, and screens.
  int actions() const { return actions_; }
  int screens() const { return screens_; }

  // Where the trace's records go, never counted: they are for the port log alone.
  TracedReads::Queue made;

 private:
  void count(benchlink::Op op, int change) {
    if (changesAnswers(op)) actions_ += change;
    else if (op == benchlink::Op::Screen) screens_ += change;
  }

  std::deque<benchlink::Record> rest_;
  int actions_ = 0;
  int screens_ = 0;
};

// What the record intake keeps: the records taken and not yet handled, and
// how far the program has come.
struct Intake {
  RecordQueue queue;
  Time clock = 0;           // what the program last published
  Time lastRecordTime = 0;  // of the last record taken
  Time handled = 0;         // the time of the latest record carried out
  std::vector<benchlink::Record> scratch;
};

// The question the program waits on, and what its answers have told it.
struct Asking {
  static constexpr uint32_t kNoPort = 0x10000;

  std::optional<benchlink::Record> request;
  uint64_t requests = 0;        // made so far
  bool waitingForKeys = false;  // the request is a getch no key has come for yet
  Time granted = 0;             // the furthest any forecast reached
  // The ports most recently asked about, the latest first.
  std::array<uint32_t, 4> recentPorts = {kNoPort, kNoPort, kNoPort, kNoPort};
};

// The program's life: whether it still runs, why it is to stop, and how it ended.
struct Life {
  bool exited = false;  // its process has ended (or was ended)
  bool socketClosed = false;
  bool ended = false;  // and everything it sent is handled
  uint64_t wakes = 0;  // wake-up bytes it sent
  std::optional<benchlink::Record> endRecord;
  std::optional<EndReport> stopped;  // how it ends once what it sent is carried out
  std::string broken;                // why it is to be stopped for what it did to the channel
  EndReport end;
};

struct BenchRun::Program {
  int number;
  std::string name;
  std::unique_ptr<Child> child;
  std::unique_ptr<SimulatedPc> pc;
  KeyFeed keys;
  platform::Screen screen;  // the last snapshot handled

  Intake intake;
  TraceIntake trace;
  Asking asking;
  Life life;

  // The reads its trace holds back, queued now.
  void releaseHeld() { trace.reads.flush(intake.queue.made); }
  // Time of the first read held back, or kNever.
  Time heldFrom() const { return trace.reads.heldFrom(); }
};

}  // namespace bench
