#pragma once
// Runs comchat and comwatch on the bench, each with its own key script.
#include <map>
#include <string>
#include <vector>

#include "bench_harness.h"

namespace terminalbench {

// Port 1 at 9600 bits per second, typed ahead of the dialogue.
inline const std::string kCom1At9600 = "\"1\" Enter \"5\" Enter ";
inline const std::string kExitPrompt = "Для выхода нажмите любую клавишу...";
inline const std::string kLinkLost = "Обрыв!!!";

struct Terminal {
  std::string program;  // comchat or comwatch
  std::string keys;     // its key script
};

// Program n of the run is terminals[n - 1]; its keys go in keys-n.txt.
inline testsupport::BenchRun runTerminals(const std::vector<Terminal>& terminals, std::vector<std::string> options = {},
                                          std::map<std::string, std::string> files = {}) {
  for (size_t i = 0; i < terminals.size(); ++i) {
    const std::string name = "keys-" + std::to_string(i + 1) + ".txt";
    files[name] = terminals[i].keys;
    options.insert(options.end(), {"--keys", std::to_string(i + 1) + ":" + name});
  }
  for (const Terminal& t : terminals) options.push_back(t.program);
  return testsupport::runBench(options, files);
}

inline std::vector<std::string> screenRows(const testsupport::BenchRun& run, int program = 1) {
  const auto report = run.program(program);
  std::vector<std::string> rows;
  for (const auto& row : report["screen"]) rows.push_back(row.get<std::string>());
  return rows;
}

// How many rows of the screen are exactly `text`.
inline int rowsShowing(const std::vector<std::string>& rows, const std::string& text) {
  int count = 0;
  for (const std::string& row : rows) count += row == text;
  return count;
}

}  // namespace terminalbench
