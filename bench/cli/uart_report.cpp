/*
 * Turns a UART's state into text for people and its losses and misuse into a JSON record.
 * formatText gives the line settings that describeUart builds on, while uartRecordJson works only
 * from the lists it is handed.
 */
#include "cli/uart_report.h"

#include <algorithm>
#include <cstdio>

#include <nlohmann/json.hpp>

namespace bench {

namespace {

using Json = nlohmann::ordered_json;

double seconds(Time t) { return static_cast<double>(t) / kSecond; }

std::string hex(unsigned value, const char* format) {
  // Room for seven characters: enough for a 16-bit port in %x or a byte in %02x.
  char text[8];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

std::string formatText(const SerialFormat& f) {
  // Indexed by the parity's numeric value, so the order must follow that enumeration.
  static const char kParity[] = {'N', 'O', 'E', 'M', 'S'};
  // Indexed by half stop bits: 2 gives "1", 3 gives "1.5" and 4 gives "2". Divisor 12 with 8 data
  // bits, no parity and 2 half bits reads "9600 8N1".
  static const char* const kStop[] = {"", "", "1", "1.5", "2"};
  char text[48];
  std::snprintf(text, sizeof text, "%g %u%c%s", 115200.0 / f.divisor, f.dataBits,
                kParity[static_cast<int>(f.parity)], kStop[f.stopHalfBits]);
  return text;
}

std::vector<std::string> describeUart(int com, uint16_t base, const Uart16550& uart) {
  const std::string format = formatText(uart.receiveFormat());
  return {"COM" + std::to_string(com) + " at " + hex(base, "%x"), uart.setUp() ? format : "not set up yet (" + format + ")",
          "overruns " + std::to_string(uart.overruns().size())};
}

std::string uartRecordJson(uint16_t base, size_t overruns, std::vector<UartLoss> lost,
                           const std::vector<UartMisuse>& misuse) {
  // Stable, so losses at the same time keep the order the caller gave them.
  std::stable_sort(lost.begin(), lost.end(), [](const UartLoss& a, const UartLoss& b) { return a.at < b.at; });
  // Made arrays at once, so that an empty list is written as [] and not null.
  Json lostList = Json::array(), misuseList = Json::array();
  for (const UartLoss& l : lost)
    lostList.push_back({{"time", seconds(l.at)}, {"byte", hex(l.byte, "%02x")}, {"by", l.by}});
  for (const UartMisuse& m : misuse) misuseList.push_back({{"time", seconds(m.at)}, {"what", m.what}});
  Json record;
  record["port"] = hex(base, "%x");
  record["overruns"] = overruns;
  record["lost"] = lostList;
  record["misuse"] = misuseList;
  return record.dump(2) + "\n";
}

}  // namespace bench
