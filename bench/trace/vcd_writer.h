#pragma once
// A Value Change Dump (IEEE 1364) writer for 1-bit signals, as GTKWave,
// PulseView and sigrok-cli read it.
//
// Principles of operation:
// - First declare every signal, with its level at time 0 and optionally the
//   scope (one level, a module) it belongs to. The header and the initial
//   $dumpvars go out with the first change after tick 0, at finish or in the
//   destructor; declaring after that is an error (std::logic_error).
// - Changes come in time order (std::invalid_argument otherwise). Times are
//   rounded down to the timescale; within one tick the last level of each
//   signal counts, and a tick is written, as #tick and its value changes, only
//   when some signal ends it at another level than before. Changes at tick 0
//   go into the initial $dumpvars.
// - Names and scopes are VCD identifiers: not empty, no blanks; a name is
//   unique within its scope (std::invalid_argument otherwise).
// - With a 1 ns timescale every nanosecond is kept; sigrok-cli reads one
//   sample per tick, so long traces are best written at 1 us.
// - The text is put together in a buffer of the writer's own (RecordText)
//   and reaches the stream in blocks, the last at finish or in the
//   destructor.
//
// Calls:
//   declare(name, initial, scope)  a new signal; returns its handle
//   change(t, signal, level)       the signal's level from t on
//   finish(t)                      writes what is pending and a last #tick for
//                                  t, so a viewer shows the trace up to t; the
//                                  destructor writes what is pending if finish
//                                  was not called
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "core/time.h"
#include "trace/record_text.h"

namespace bench {

class VcdWriter {
 public:
  enum class Timescale { Nanosecond, Microsecond };
  struct Signal {
    std::size_t index;
  };

  explicit VcdWriter(std::ostream& out, Timescale timescale = Timescale::Nanosecond);
  ~VcdWriter();
  VcdWriter(const VcdWriter&) = delete;
  VcdWriter& operator=(const VcdWriter&) = delete;

  Signal declare(const std::string& name, bool initial, const std::string& scope = {});
  void change(Time t, Signal signal, bool level);
  void finish(Time t);

 private:
  struct Variable {
    std::string name;
    std::string scope;
    std::string code;  // the short identifier code in value changes
    bool written;      // the level as last written out
    bool pending;      // the level at the end of the present tick
  };

  Time tickOf(Time t) const { return t / unit_; }
  void writeHeader();
  void writeTick();  // the present tick's changes, header first if not yet out

  std::ostream& out_;
  RecordText text_{out_};
  Timescale timescale_;
  Time unit_;
  std::vector<Variable> variables_;
  bool headerWritten_ = false;
  bool finished_ = false;
  Time lastTime_ = 0;  // the time of the last change, for the order check
  Time tick_ = 0;      // the tick the pending levels belong to
  Time lastTickOut_ = 0;
};

}  // namespace bench
