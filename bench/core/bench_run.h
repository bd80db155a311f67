#pragma once
// The co-simulation: programs as child processes on their own simulated PCs,
// every request served at the program's virtual time, earliest first (ties
// by program order), so runs are reproducible bit for bit.
//
// Its pieces, each with its principles of operation at the top of its file:
// the scheduler (bench_run_scheduler.cpp), taking and carrying out the
// programs' records (bench_run_records.cpp, with the trace's in
// TraceIntake), answering their questions and showing their screens
// (bench_run_answers.cpp), a program's life from start to end report
// (bench_run_life.cpp), and what passes to and from the world outside
// (bench_run_outside.cpp). A program's state is grouped by the piece that
// owns it (bench_run_program.h).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/child.h"
#include "core/end_report.h"
#include "core/key_feed.h"
#include "core/outside_link.h"
#include "core/simulated_pc.h"
#include "trace/port_log.h"

namespace bench {

struct ProgramSetup {
  std::string name;
  std::string path;
  std::unique_ptr<SimulatedPc> pc;
  KeyFeed keys;
};

// One program as an interactive run shows it.
struct ProgramView {
  std::string name;
  const platform::Screen* screen;
  // Where its devices are: the virtual time up to which what it did is
  // handled (a program waiting for a key goes on with the wall clock).
  Time time;
  bool waitingForKey;
  const EndReport* end;              // null while it runs
  std::vector<std::string> devices;  // lines telling the state of its PC's devices
};

// What an interactive run shows and reads.
class Frontend {
 public:
  virtual ~Frontend() = default;
  // Shows the programs; called often.
  virtual void show(const std::vector<ProgramView>& programs) = 0;
  // Key codes typed since the last call (each press one entry), and which
  // program has the focus; empty when none.
  virtual std::vector<std::vector<uint8_t>> typed(int& focus) = 0;
  virtual bool quitRequested() const = 0;
};

// Something that happens at a set virtual time outside every program (a
// serial line cut or restored). Handled in time order with the programs'
// requests, before those at the same time.
struct TimedAction {
  Time at;
  std::function<void(Time)> act;
};

struct RunSettings {
  Time until = kNever;
  // Whether `until` only guards against a run without end (a scripted run
  // given no limit): forecasts then look past it, so that a program waiting
  // for an input that will never come is still found to do so.
  bool untilIsSafeguard = false;
  double watchdogSeconds = 10;
  uint16_t biosCom[4] = {0x3F8, 0x2F8, 0, 0};
  PortLog* portLog = nullptr;
  Frontend* frontend = nullptr;  // interactive when set
  std::vector<TimedAction> actions;
  // Called for each key typed on the terminal, with the virtual time it
  // reaches the program (`program` counts from 1).
  std::function<void(int program, Time at, const std::vector<uint8_t>& codes)> keyTyped;
  // Devices that meet the world outside in real time; interactive runs only.
  std::vector<OutsideLink*> outsideLinks;
  // The plain bench: every read and key poll of a program is asked and
  // answered by its value alone, as it comes; the fast bench must leave
  // the same records.
  bool reference = false;
  // Told now and then how far each program's records are carried out
  // (`program` counts from 1): its end is not earlier.
  std::function<void(int program, Time handled)> reached;
  // Told now and then the time before which nothing can change any more
  // (no program, timed action or input from outside can act before it, and
  // it is not past the time limit), with each program's end time (kNever
  // while it runs), program 1 first.
  std::function<void(Time settled, const std::vector<Time>& ends)> settled;
};

class BenchRun {
 public:
  BenchRun(std::vector<ProgramSetup> programs, RunSettings settings);
  ~BenchRun();

  void run();
  // Adds an action while the run goes on (from a device, as it is told of
  // something): `action.at` is not earlier than the record being handled.
  void schedule(TimedAction action);

  size_t programCount() const;
  const std::string& name(size_t program) const;
  const EndReport& end(size_t program) const;
  const platform::Screen& screen(size_t program) const;
  const SimulatedPc& pc(size_t program) const;

 private:
  struct Program;

  // The scheduler.
  bool handleReady();
  Program* earliestPending(Time& at) const;
  bool actionDue(Time action) const;
  bool releaseHeldBefore(const Program& p, Time at);
  void handleNext(Program& p);
  bool settle(Program& p);
  bool safeAt(const Program& p, Time t) const;
  Time lowerBound(const Program& p) const;
  Time othersBound(const Program& p) const;
  Time nextActionTime() const;
  void waitForActivity();
  void sleepUntilWoken(bool someoneRuns);
  Time wallNow() const;
  bool allEnded() const;

  // Taking and carrying out records.
  void gather();
  void take(Program& p);
  bool heldComeFirst(Program& p, const benchlink::Record& r);
  void handle(Program& p, const benchlink::Record& r);
  void logAccess(const Program& p, const benchlink::Record& r, uint8_t value);
  void logRepeat(const Program& p, const benchlink::Record& r);

  // Answers and screens.
  Time horizon(Time t) const;
  Time forecastLimit(const Program& p, uint16_t port, Time from) const;
  uint16_t forecast(const Program& p, uint16_t port, Time from, benchlink::Segment* out, int most) const;
  void answerRead(Program& p, const benchlink::Record& r);
  void answerKeyPoll(Program& p, const benchlink::Record& r);
  void answerPlainly(Program& p, const benchlink::Record& r);
  void answerKeyWait(Program& p, const benchlink::Record& r);
  void showSnapshot(Program& p, const benchlink::Record& r);

  // A program's life.
  void stopAt(Program& p, Time at, std::string why);
  void stopWaiting(Program& p, Time at, std::string why);
  void stopNow(Program& p, const std::string& why);
  void stopAll(const std::string& why);
  void finishIfDone(Program& p);
  void processEnded(Program& p);
  void takeWakes(Program& p);

  // The world outside.
  void showPrograms();
  void takeTypedKeys();
  Time earliestInput(const Program& p) const;
  void exchangeOutside();
  void tellReached();

  std::vector<std::unique_ptr<Program>> programs_;
  RunSettings settings_;
  int64_t startedNs_ = 0;
  int64_t lastProgressNs_ = 0;
  size_t nextAction_ = 0;
  bool paced_ = false;  // virtual time follows the wall clock (interactive, until everything stops)
  bool stoppingAll_ = false;
  int64_t lastExchangeNs_ = 0;
  int64_t lastShownNs_ = 0;
};

}  // namespace bench
