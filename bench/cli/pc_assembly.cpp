/*
 * Gives each program a PC of its own, with a printer port, which gets a frame sender only if
 * --frames names a file for that program, and a keyboard port. A timed key from the script goes
 * two ways, into the setup's key feed and into the keyboard controller's schedule, with the same
 * time in both.
 */
#include "cli/pc_assembly.h"

#include "cli/program_path.h"
#include "cli/read_file.h"
#include "console/cp866.h"
#include "devices/frame_sender/frame_sender.h"
#include "devices/keyboard_port/keyboard_port.h"
#include "devices/printer_port/printer_port.h"
#include "scripts/frame_script.h"
#include "scripts/key_script.h"

namespace bench {

namespace {

const PerProgramFile* fileFor(const std::vector<PerProgramFile>& files, int program) {
  // The last file given for a program wins; null means it has none. The result points into
  // `files`.
  const PerProgramFile* found = nullptr;
  for (const PerProgramFile& f : files)
    if (f.program == program) found = &f;
  return found;
}

}  // namespace

std::vector<ProgramSetup> assemblePcs(const Options& options, const std::string& programDirectory) {
  std::vector<ProgramSetup> setups;
  for (size_t i = 0; i < options.programs.size(); ++i) {
    int number = static_cast<int>(i + 1);
    ProgramSetup setup;
    setup.name = options.programs[i];
    setup.path = resolveProgram(options.programs[i], programDirectory);
    setup.pc = std::make_unique<SimulatedPc>();

    auto printer = std::make_unique<PrinterPort>();
    if (const PerProgramFile* f = fileFor(options.frames, number)) {
      auto sender = std::make_shared<FrameSender>(parseFrameScript(readFile(f->path), f->path));
      // Both callbacks share ownership of the sender, which keeps it alive after this block ends.
      printer->attach({FrameSender::kDrivenBits, [sender](Time t) { return sender->statusBits(t); },
                       [sender](Time t) { return sender->nextChange(t); }});
    }
    setup.pc->add(std::move(printer));

    auto keyboard = std::make_unique<KeyboardPort>();
    if (const PerProgramFile* f = fileFor(options.keys, number)) {
      for (const KeyEvent& e : parseKeyScript(readFile(f->path), f->path, platform::unicodeToCp866)) {
        Time at = e.at == kWhenAsked ? KeyFeed::kTypedAhead : e.at;
        if (e.kind == KeyEvent::Kind::OutputBufferFull) {
          keyboard->controller().raiseOutputBufferFull(at);
          continue;
        }
        setup.keys.press(at, e.codes.data(), e.codes.size());
        // Keys typed ahead have no moment of arrival, so the controller is not told of them.
        if (e.at != kWhenAsked) keyboard->controller().scheduleKeyPress(at);
      }
    }
    // The pointer is taken before the move below empties `keyboard`. Moving a unique_ptr leaves
    // the port itself where it is, so the callback can go on using it.
    KeyboardController* controller = &keyboard->controller();
    setup.pc->onKeyPress([controller](Time t) { controller->scheduleKeyPress(t); });
    setup.pc->add(std::move(keyboard));
    setups.push_back(std::move(setup));
  }
  return setups;
}

void writeDeviceReports(const BenchRun&, const OutDir&) {}

}  // namespace bench
