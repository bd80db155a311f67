/*
 * Hands a run's ending to platform::endLine for its wording.
 */
#include "core/end_report.h"

#include "console/end_line.h"

namespace bench {

std::string endLine(const std::string& name, const EndReport& end, const std::string& leftBehind) {
  // Adding half first rounds the time to the nearest microsecond.
  return platform::endLine(name, end.how, end.why, (end.time + kMicrosecond / 2) / kMicrosecond, leftBehind);
}

}  // namespace bench
