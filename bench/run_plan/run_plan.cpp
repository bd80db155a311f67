/*
 * Turns parsed options into a RunPlan: it resolves the programs, reads their scripts and images,
 * checks the serial wiring and settles whether the run is interactive. planRun fills the plan in a
 * fixed order, because planKindOfRun needs plan.programs and plan.inputFiles to be complete when
 * it looks for a record that would overwrite an input. Failures leave as exceptions, so the caller
 * gets a finished plan or none.
 */
#include "run_plan/run_plan.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

#include "command_line/program_path.h"
#include "console/cp866.h"
#include "run_plan/pty_link_path.h"
#include "run_plan/read_file.h"
#include "run_plan/recorded_keys_paths.h"
#include "run_plan/serial_ports_check.h"
#include "scripts/frame_script.h"

namespace bench {

namespace {

// The last file an option gives for `program`: the one that counts.
const PerProgramFile* fileFor(const std::vector<PerProgramFile>& files, int program) {
  const PerProgramFile* found = nullptr;
  for (const PerProgramFile& f : files)
    if (f.program == program) found = &f;
  return found;
}

EepromImage readEepromImage(const std::string& path) {
  // Kept outside the try block because readFile's messages already name the path, which the
  // handler below adds to parse errors.
  std::string text = readFile(path);
  try {
    return parseEepromImage(text);
  } catch (const std::exception& e) {
    throw std::runtime_error(path + ": " + e.what());
  }
}

// A frame script puts the sender on the printer port, and the chip's image
// given beside it is not read.
ProgramPlan planProgram(const Options& options, size_t index, const std::string& programDirectory) {
  // The index counts from 0, the program numbers in options from 1.
  const int number = static_cast<int>(index + 1);
  ProgramPlan program;
  program.name = options.programs[index];
  program.path = platform::resolveProgram(program.name, programDirectory);
  if (const PerProgramFile* f = fileFor(options.frames, number))
    program.frames = parseFrameScript(readFile(f->path), f->path);
  else if (const PerProgramFile* image = fileFor(options.eeproms, number))
    program.eeprom = readEepromImage(image->path);
  if (const PerProgramFile* f = fileFor(options.keys, number))
    parseKeyScript(readFile(f->path), f->path, platform::unicodeToCp866,
                   [&program](const KeyEvent& e) { program.keys.push_back(e); });
  return program;
}

void planSerialWiring(const Options& options, RunPlan& plan) {
  // One checker sees the ports of lines, peers and bridges alike, so a port can be compared across
  // all three kinds of option.
  SerialPortsCheck ports(options.biosCom);
  for (const LineOption& l : options.lines) {
    ports.take(l.a);
    ports.take(l.b);
  }
  plan.lines = options.lines;
  for (const PeerOption& p : options.peers) {
    PeerScript script = parsePeerScript(readFile(p.path), p.path, platform::unicodeToCp866);
    ports.take(p.port);
    plan.peers.push_back({p.port, std::move(script)});
  }
  for (const PtyOption& p : options.ptys) {
    ports.take(p.port);
    if (p.link) checkPtyLinkPath(*p.link, "--pty " + p.port.text());
  }
  plan.ptys = options.ptys;
  // Cuts come after every take, when the checker has been told of all the wiring.
  for (const CutOption& c : options.cuts) ports.checkCut(c.port);
  plan.cuts = options.cuts;
}

// Lists every file named, including one that a later option for the same program replaces, so a
// key record cannot overwrite that either.
std::vector<std::string> inputFiles(const Options& options) {
  std::vector<std::string> paths;
  for (const auto* list : {&options.keys, &options.frames, &options.eeproms})
    for (const PerProgramFile& f : *list) paths.push_back(f.path);
  for (const PeerOption& p : options.peers) paths.push_back(p.path);
  return paths;
}

// Interactive or scripted, and what that allows: keys recorded only from a
// terminal, and never over an input; host pseudo-terminals only in real time.
void planKindOfRun(const Options& options, bool onTerminal, RunPlan& plan) {
  // Without an explicit mode, a key script makes the run scripted even on a terminal; frame and
  // peer scripts have no such effect.
  plan.interactive = options.mode == Options::Mode::Interactive ||
                     (options.mode == Options::Mode::Automatic && options.keys.empty() && onTerminal);
  // parseOptions has already refused --batch and --keys here, so for its options this means
  // automatic mode without a terminal.
  if (options.recordKeys && !plan.interactive)
    throw UsageError("--record-keys records the keys typed at the terminal: it needs one (or --interactive)");
  if (options.recordKeys) {
    std::string clash = recordedKeysClash(*options.recordKeys, plan.programs.size(), plan.inputFiles);
    if (!clash.empty()) throw UsageError(clash);
  }
  if (!options.ptys.empty() && !plan.interactive)
    throw UsageError(
        "--pty needs an interactive run (on a terminal, without --batch; with --keys, give --interactive)");
  plan.until = options.until;
  // kNever is the default of --until. A scripted run has nobody to stop it, so it gets a limit,
  // and the flag tells that limit from one the user chose. An interactive run keeps kNever.
  if (options.until == kNever && !plan.interactive) {
    plan.until = kScriptedTimeLimit;
    plan.untilIsSafeguard = true;
  }
}

}  // namespace

RunPlan planRun(const Options& options, const std::string& programDirectory, bool onTerminal) {
  RunPlan plan;
  for (size_t i = 0; i < options.programs.size(); ++i)
    plan.programs.push_back(planProgram(options, i, programDirectory));
  // Arrays cannot be assigned, hence the copy; plan.biosCom must have room for all four entries.
  std::copy(std::begin(options.biosCom), std::end(options.biosCom), plan.biosCom);
  planSerialWiring(options, plan);
  plan.inputFiles = inputFiles(options);
  planKindOfRun(options, onTerminal, plan);
  plan.watchdogSeconds = options.watchdogSeconds;
  plan.reference = options.reference;
  plan.outDir = options.outDir;
  plan.recordKeys = options.recordKeys;
  return plan;
}

}  // namespace bench
