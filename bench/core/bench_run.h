#pragma once
// The co-simulation: programs as child processes on their own simulated PCs,
// every request served at the program's virtual time, earliest first (ties
// by program order), so runs are reproducible bit for bit.
//
// Principles of operation:
// - A program runs ahead on its own clock; what it did arrives as stamped
//   records. A record is handled once no other program can still produce an
//   earlier one: each program's lower bound is its pending request, its
//   oldest unhandled record, or its published clock.
// - The reads a program answered itself come as its trace of them, made
//   into the port log's records in time order with its other records
//   (TracedReads); a question is answered before records that wait ahead of
//   it for the port log alone. Reads held back are handed on before any
//   record of another program that comes after them.
// - On the plain bench (settings.reference) a read or key poll is answered
//   by its value alone, the read logged as it is answered; the program
//   forecasts, skips and traces nothing.
// - A read is answered with a forecast up to the horizon: the time limit
//   (unless it is only a safeguard), and, when interactive, a little ahead of
//   the wall clock.
// - The screen shown and kept for each program is the last snapshot of it
//   handled, so it is never ahead of what the devices have seen.
// - A scripted run ends when every program has ended, waits for a key or an
//   input that will never come, or reaches the time limit. A program that
//   stops making virtual progress for the watchdog's time is stopped, and so
//   is every program when the user leaves or a stop signal comes (see
//   StopSignals). A program stopped at the time limit loses what it sent for
//   later; one stopped otherwise first has everything it sent carried out,
//   and ends at its own clock.
// - A program ends when its process does.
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
  const EndReport* end;  // null while it runs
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

  void gather();
  void take(Program& p);
  const char* takeTrace(Program& p, const benchlink::Record& r);
  bool heldComeFirst(Program& p, const benchlink::Record& r);
  bool safeAt(const Program& p, Time t) const;
  void takeWakes(Program& p);
  void processEnded(Program& p);
  bool handleReady();
  void waitForActivity();
  void sleepUntilWoken(bool someoneRuns);
  void tellReached();
  void handle(Program& p, const benchlink::Record& r);
  void answerRead(Program& p, const benchlink::Record& r);
  Time forecastLimit(const Program& p, uint16_t port, Time from) const;
  uint16_t forecast(const Program& p, uint16_t port, Time from, benchlink::Segment* out, int most) const;
  void answerKeyPoll(Program& p, const benchlink::Record& r);
  void answerPlainly(Program& p, const benchlink::Record& r);
  void answerKeyWait(Program& p, const benchlink::Record& r);
  void showSnapshot(Program& p, const benchlink::Record& r);
  void stopAt(Program& p, Time at, std::string why);
  void stopWaiting(Program& p, Time at, std::string why);
  void stopNow(Program& p, const std::string& why);
  void stopAll(const std::string& why);
  void finishIfDone(Program& p);
  void takeTypedKeys();
  Time earliestInput(const Program& p) const;
  void exchangeOutside();
  Time lowerBound(const Program& p) const;
  Time othersBound(const Program& p) const;
  Time nextActionTime() const;
  Time horizon(Time t) const;
  Time wallNow() const;
  void logAccess(const Program& p, const benchlink::Record& r, uint8_t value);
  void logRepeat(const Program& p, const benchlink::Record& r);
  bool allEnded() const;

  std::vector<std::unique_ptr<Program>> programs_;
  RunSettings settings_;
  int64_t startedNs_ = 0;
  int64_t lastProgressNs_ = 0;
  size_t nextAction_ = 0;
  bool paced_ = false;  // virtual time follows the wall clock (interactive, until everything stops)
  bool stoppingAll_ = false;
  int64_t lastExchangeNs_ = 0;
};

}  // namespace bench
