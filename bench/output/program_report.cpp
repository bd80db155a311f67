/*
 * Builds the JSON report in memory from the end of a program and its screen, then writes it to the
 * stream in one piece, with keys in the order they were added.
 */
#include "output/program_report.h"

#include <nlohmann/json.hpp>

#include "output/screen_text.h"

namespace bench {

void writeProgramReport(std::ostream& out, const std::string& name, const EndReport& end,
                        const platform::Screen& screen) {
  nlohmann::ordered_json report;
  report["name"] = name;
  report["how"] = end.how;
  if (!end.why.empty()) report["why"] = end.why;
  // A stopped program has no status of its own, so the key stays but holds null.
  if (end.how == "stopped") report["status"] = nullptr;
  else report["status"] = end.status;
  // The cast comes before the division to keep the fraction: 1500000000 ns gives 1.5, not 1.
  report["time"] = static_cast<double>(end.time) / kSecond;
  nlohmann::ordered_json lines = nlohmann::ordered_json::array();
  for (int row = 1; row <= platform::kRows; ++row) lines.push_back(screenLine(screen, row));
  report["screen"] = lines;
  report["cursor"] = {screen.cursorColumn(), screen.cursorRow()};
  platform::Rect w = screen.currentWindow();
  report["window"] = {w.left, w.top, w.right, w.bottom};
  report["stderr"] = end.standardError;
  // Standard error is the program's bytes: what is not UTF-8 shows as U+FFFD.
  out << report.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
}

}  // namespace bench
