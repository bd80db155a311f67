#pragma once
// The command line of pcbench.
#include <optional>
#include <string>
#include <vector>

#include "command_line/option_reader.h"
#include "core/time.h"

namespace bench {

using platform::UsageError;

struct PerProgramFile {
  int program;  // 1-based
  std::string path;
};

// A program's serial port: program N (1-based), COMk (1 to 4).
struct PortName {
  int program;
  int com;
  std::string text() const { return std::to_string(program) + ":" + std::to_string(com); }
};

struct LineOption {
  PortName a, b;
};

struct PeerOption {
  PortName port;
  std::string path;
};

// A port bridged to a host pseudo-terminal, with the link to make to it.
struct PtyOption {
  PortName port;
  std::optional<std::string> link;
};

struct CutOption {
  PortName port;
  Time from, to;
};

struct Options {
  std::vector<std::string> programs;
  std::vector<PerProgramFile> keys;
  std::vector<PerProgramFile> frames;
  std::vector<PerProgramFile> eeproms;
  std::vector<LineOption> lines;
  std::vector<PeerOption> peers;
  std::vector<CutOption> cuts;
  std::vector<PtyOption> ptys;
  Time until = kNever;
  std::optional<std::string> outDir;
  std::optional<std::string> recordKeys;
  uint16_t biosCom[4] = {0x3F8, 0x2F8, 0, 0};
  double watchdogSeconds = 10;
  enum class Mode { Automatic, Scripted, Interactive } mode = Mode::Automatic;
  bool reference = false;  // the plain bench, which the fast one must match
  bool help = false;
  bool version = false;
};

// Throws UsageError with one line naming what is wrong.
Options parseOptions(int argc, char** argv);

}  // namespace bench
