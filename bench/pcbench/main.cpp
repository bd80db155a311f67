// pcbench: runs the suite's programs on simulated PCs.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>

#include "command_line/option_reader.h"
#include "command_line/program_path.h"
#include "core/bench_run.h"
#include "core/leftover_processes.h"
#include "core/stop_signals.h"
#include "frontend/terminal_frontend.h"
#include "output/out_dir.h"
#include "output/program_report.h"
#include "pc_assembly/key_recording.h"
#include "pc_assembly/pc_assembly.h"
#include "pc_assembly/serial_wiring.h"
#include "run_options/help_text.h"
#include "run_options/options.h"
#include "run_plan/run_plan.h"
#include "scripts/script_error.h"

namespace {

constexpr int kUsageError = platform::kBadInput;
constexpr int kRunError = platform::kCouldNotRun;

int fail(int status, const std::string& message) {
  platform::sayError("pcbench", message);
  return status;
}

// Every record of the run, into the folder; a failure is kept by the folder.
void writeRecords(const bench::BenchRun& run, bench::Assembly& assembly, bench::OutDir& out, bench::RecordFile& portLog,
                  const std::vector<std::string>& inputs) {
  // The port log first: if it could not be written whole, its space is
  // given back before the other records are written.
  portLog.commit();
  for (size_t i = 0; i < run.programCount(); ++i) {
    auto file = out.create("program-" + std::to_string(i + 1) + ".json");
    bench::writeProgramReport(file->stream(), run.name(i), run.end(i), run.screen(i));
    file->commit();
  }
  assembly.writeReports(run, out);
  out.removeEarlierRecords(inputs);
}

// What the programs wrote to standard error, kept off the screen during the run.
void printStandardErrors(const bench::BenchRun& run) {
  for (size_t i = 0; i < run.programCount(); ++i) {
    const std::string& text = run.end(i).standardError;
    if (text.empty()) continue;
    std::fprintf(stderr, "pcbench: program %zu (%s) wrote to its standard error:\n%s%s", i + 1, run.name(i).c_str(),
                 text.c_str(), text.back() == '\n' ? "" : "\n");
  }
}

int runPcbench(int argc, char** argv) {
  using namespace bench;
  RunPlan plan;
  Assembly assembly;
  std::unique_ptr<OutDir> out;
  std::unique_ptr<RecordFile> portLogFile;
  std::unique_ptr<PortLog> portLog;
  try {
    Options options = parseOptions(argc, argv);
    if (options.help) {
      std::fputs(helpText(), stdout);
      return 0;
    }
    if (options.version) {
      std::puts("pcbench (pcsuite) " PCSUITE_VERSION);
      return 0;
    }
    // Every option, script and program is checked before the folder is.
    plan = planRun(options, platform::programDirectory(), isatty(STDIN_FILENO) && isatty(STDOUT_FILENO));
    assembly = assemblePcs(plan);
    if (plan.outDir) out = std::make_unique<OutDir>(*plan.outDir);
  } catch (const UsageError& e) {
    return fail(kUsageError, e.what());
  } catch (const ScriptError& e) {
    return fail(kUsageError, e.what());
  } catch (const std::exception& e) {
    return fail(kUsageError, e.what());
  }

  RunSettings settings;
  settings.until = plan.until;
  settings.untilIsSafeguard = plan.untilIsSafeguard;

  if (out) {
    portLogFile = out->create("ports.log");
    portLog = std::make_unique<PortLog>(portLogFile->stream(), settings.until);
    assembly.openTraces(*out);
    if (!out->failure().empty()) return fail(kRunError, out->failure());
  }

  settings.watchdogSeconds = plan.watchdogSeconds;
  settings.reference = plan.reference;
  std::copy(std::begin(plan.biosCom), std::end(plan.biosCom), settings.biosCom);
  settings.portLog = portLog.get();
  settings.actions = std::move(assembly.actions);
  std::optional<KeyRecording> recording;
  if (plan.recordKeys) {
    recording.emplace(*plan.recordKeys, assembly.setups.size());
    settings.keyTyped = [&recording](int program, Time at, const std::vector<uint8_t>& codes) {
      recording->typed(program, at, codes);
    };
  }
  settings.outsideLinks = assembly.serial->outsideLinks();
  settings.reached = [&assembly](int program, Time t) { assembly.reached(program, t); };
  settings.settled = [&assembly](Time t, const std::vector<Time>& ends) { assembly.serial->settle(t, ends); };
  for (const std::string& line : assembly.serial->bridgeLines()) std::printf("pcbench: %s\n", line.c_str());
  std::fflush(stdout);
  std::unique_ptr<Frontend> frontend;
  std::optional<StopSignals> stopSignals;
  try {
    LeftoverProcesses leftovers;  // what the programs leave ends with the run
    if (plan.interactive) {
      std::vector<std::string> names, notes;
      for (const ProgramSetup& setup : assembly.setups) names.push_back(setup.name);
      for (size_t i = 0; i < names.size(); ++i) notes.push_back(assembly.serial->bridgeNote(static_cast<int>(i + 1)));
      frontend = makeTerminalFrontend(names, notes);
      settings.frontend = frontend.get();
    }
    stopSignals.emplace();         // over the front end's own handlers, which a second signal still finds
    assembly.serial->makeLinks();  // once a stop signal leaves time to remove them
    BenchRun run(std::move(assembly.setups), std::move(settings));
    assembly.serial->scheduleWith([&run](TimedAction action) { run.schedule(std::move(action)); });
    run.run();
    if (portLog) portLog->finish();
    frontend.reset();
    if (out) writeRecords(run, assembly, *out, *portLogFile, plan.inputFiles);
    std::string recordFailure = recording ? recording->write(run) : "";
    std::vector<std::string> endLines;
    for (size_t i = 0; i < run.programCount(); ++i)
      endLines.push_back(endLine(run.name(i), run.end(i), assembly.leftBehind(i, run.end(i).time)));
    if (plan.interactive) {
      printFinalScreens(run, endLines);
      // The screen covered the lines printed before it.
      for (const std::string& line : assembly.serial->bridgeLines(true)) std::printf("pcbench: %s\n", line.c_str());
    } else if (!out) {
      for (const std::string& line : endLines) std::printf("%s\n", line.c_str());
    }
    printStandardErrors(run);
    // Every record not written is named, the keys' and the folder's alike.
    std::string outFailure = out ? out->failure() : "";
    if (!recordFailure.empty() || !outFailure.empty())
      return fail(kRunError, recordFailure + (recordFailure.empty() || outFailure.empty() ? "" : "; ") + outFailure);
  } catch (const UsageError& e) {  // a --pty link that cannot be made, before any program started
    frontend.reset();
    return fail(kUsageError, e.what());
  } catch (const std::exception& e) {
    frontend.reset();
    return fail(kRunError, e.what());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int status = runPcbench(argc, argv);
  // Every record is complete and closed: a stop signal that came ends the
  // process now, as it would have without the bench catching it.
  std::fflush(nullptr);
  bench::StopSignals::endByIt();
  return status;
}
