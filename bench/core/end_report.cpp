#include "core/end_report.h"

#include <cstdio>

namespace bench {

std::string endLine(const std::string& name, const EndReport& end, const std::string& leftBehind) {
  char time[32];
  std::snprintf(time, sizeof time, "%.6f", static_cast<double>(end.time) / kSecond);
  return "[" + name + " ended: " + end.how + (end.why.empty() ? "" : ", ") + end.why + ", at " + time + " s" +
         (leftBehind.empty() ? "" : "; " + leftBehind) + "]";
}

}  // namespace bench
