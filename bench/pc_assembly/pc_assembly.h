#pragma once
// Builds each program's simulated PC from the plan of the run: the printer
// port with what is wired to it (the frame sender, or else the EEPROM), the
// keyboard controller with the keys of the program's script, the interrupt
// mask and the UARTs, then the serial lines, peers, bridges and cuts.
#include <memory>
#include <string>
#include <vector>

#include "core/bench_run.h"
#include "output/out_dir.h"
#include "run_plan/run_plan.h"

namespace bench {

class EepromWiring;
class FrameSender;
class FrameTrace;
class KeyboardPort;
class SerialWiring;

// The devices of one PC whose records outlive the run.
struct PcDevices {
  PcDevices();
  PcDevices(PcDevices&&) noexcept;
  PcDevices& operator=(PcDevices&&) noexcept;
  ~PcDevices();

  std::shared_ptr<EepromWiring> eeprom;     // null when a frame sender has the port
  std::shared_ptr<FrameSender> frames;      // null when the EEPROM has it
  KeyboardPort* keyboard = nullptr;         // owned by the PC
  std::unique_ptr<FrameTrace> framesTrace;  // the frame sender's, written during the run
};

struct Assembly {
  std::vector<ProgramSetup> setups;
  std::vector<PcDevices> devices;  // one per program
  std::shared_ptr<SerialWiring> serial;
  std::vector<TimedAction> actions;  // cuts and restorations of lines

  // Starts the traces and records that are written during the run.
  void openTraces(OutDir& out);
  // What program `program` (from 1) did before `t` is carried out.
  void reached(int program, Time t);
  // What program `index` (from 0) left its devices with when it ended at
  // `end`, for its end line: the chip's write enable and last instruction,
  // or the frames sent and the errors among them; each UART's bytes each
  // way and overruns; the keyboard's typematic delay, rate and lights.
  std::string leftBehind(size_t index, Time end) const;
  // The records of the devices in use, after the run.
  void writeReports(const BenchRun& run, OutDir& out);
};

// Builds the PCs from `plan` alone: it reads no file, as planRun has read
// and checked every input. Throws std::runtime_error with one line when a
// bridge's pseudo-terminal cannot be opened, and std::logic_error for
// wiring that planRun refuses.
Assembly assemblePcs(const RunPlan& plan);

}  // namespace bench
