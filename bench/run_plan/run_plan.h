#pragma once
// A run of pcbench as its command line asks for it, with every input read
// and checked: each program found, its scripts and chip image parsed, the
// serial wiring checked port by port, the kind of run and its limits
// decided. The PCs are then built from the plan alone (see pc_assembly.h):
// a faulty input stops everything before anything is built, and a plan made
// in memory needs no file.
//
//   planRun(options, programDirectory, onTerminal)
//       reads and checks what `options` name, programs first (each one's
//       executable, then its frame script or chip image, then its keys),
//       then the serial wiring (the BIOS COM table, lines, peers, bridges,
//       cuts), then what the kind of run allows; `onTerminal` tells whether
//       standard input and output are a terminal. Throws UsageError,
//       ScriptError or std::runtime_error with one line for the first fault.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/time.h"
#include "devices/eeprom93c46/eeprom93c46_image.h"
#include "run_options/options.h"
#include "scripts/frame_waveform.h"
#include "scripts/key_script.h"
#include "scripts/peer_script.h"

namespace bench {

// A scripted run's time limit when --until gives none.
inline constexpr Time kScriptedTimeLimit = 600 * kSecond;

// One program and what its PC is given.
struct ProgramPlan {
  std::string name;            // as the command line gives it
  std::string path;            // its executable
  std::vector<KeyEvent> keys;  // its key script's, in order
  // The frame sender's waveform when the sender has the printer port;
  // otherwise the EEPROM is there, holding `eeprom` when an image was given.
  std::optional<FrameWaveform> frames;
  std::optional<EepromImage> eeprom;
};

struct PeerPlan {
  PortName port;
  PeerScript script;
};

struct RunPlan {
  std::vector<ProgramPlan> programs;
  uint16_t biosCom[4] = {0x3F8, 0x2F8, 0, 0};
  std::vector<LineOption> lines;
  std::vector<PeerPlan> peers;
  std::vector<PtyOption> ptys;  // each link's path checked, not made yet
  std::vector<CutOption> cuts;
  Time until = kNever;
  // Whether `until` only guards a scripted run given no limit.
  bool untilIsSafeguard = false;
  double watchdogSeconds = 10;
  bool reference = false;
  bool interactive = false;
  std::optional<std::string> outDir;
  std::optional<std::string> recordKeys;
  // Every script and image the command line names, read or not: the
  // records folder's clean-up leaves them, and --record-keys may not write
  // over one.
  std::vector<std::string> inputFiles;
};

RunPlan planRun(const Options& options, const std::string& programDirectory, bool onTerminal);

}  // namespace bench
