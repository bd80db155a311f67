/*
 * Turns the state of one UART into text for the panel and a JSON record for the run's output.
 * formatText renders a speed and frame, and describeUart builds its panel lines on it.
 * writeUartRecord lays out the whole record with an empty "lost" array, then splits that text at
 * the array's brackets and streams the losses between the two halves. The result has the layout a
 * single dump(2) would give, while only one loss is held as JSON text at a time. Nothing is kept
 * between calls.
 */
#include "pc_assembly/uart_report.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include <nlohmann/json.hpp>

namespace bench {

namespace {

using Json = nlohmann::ordered_json;

// The cast comes before the division so that fractions of a second survive: one and a half times
// kSecond gives 1.5.
double seconds(Time t) { return static_cast<double>(t) / kSecond; }

// `format` must take exactly one unsigned value. The buffer holds seven characters and the
// terminator, enough for the callers here: a 16-bit base needs at most four digits and a byte two.
// snprintf would cut a longer result short rather than overrun the buffer.
std::string hex(unsigned value, const char* format) {
  char text[8];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

// The speed is 115200 over the divisor, printed with %g, so whole speeds have no decimals and
// others get six significant digits. Divisor 12 with 8 data bits, no parity and 2 stop half-bits
// gives "9600 8N1"; divisor 65536 gives a speed of 1.75781.
std::string formatText(const SerialFormat& f) {
  // Indexed by the numeric value of the parity enumerator, so the letters must stay in the order
  // of that enumeration.
  static const char kParity[] = {'N', 'O', 'E', 'M', 'S'};
  // Indexed by the stop length in half bits: 2 is "1", 3 is "1.5" and 4 is "2". The two empty
  // entries only fill the places of 0 and 1, and a value above 4 would read past the table.
  static const char* const kStop[] = {"", "", "1", "1.5", "2"};
  char text[48];
  std::snprintf(text, sizeof text, "%g %u%c%s", 115200.0 / f.divisor, f.dataBits, kParity[static_cast<int>(f.parity)],
                kStop[f.stopHalfBits]);
  return text;
}

std::vector<std::string> describeUart(int com, uint16_t base, const Uart16550& uart) {
  // The receive side's format is taken even before the program has set the UART up, because the
  // panel then shows it in brackets after "not set up yet".
  const std::string format = formatText(uart.receiveFormat());
  return {"COM" + std::to_string(com) + " at " + hex(base, "%x"),
          uart.setUp() ? format : "not set up yet (" + format + ")",
          "overruns " + std::to_string(uart.overruns().size())};
}

// The record as nlohmann's dump(2) gives it, but "lost" is written a byte at
// a time: a run that loses many bytes does not hold their text at once.
void writeUartRecord(std::ostream& out, uint16_t base, size_t overruns, std::vector<UartLoss> lost,
                     const std::vector<UartMisuse>& misuse) {
  // Sorting works on this function's own copy, so the caller's list keeps its order. The sort is
  // stable: losses with the same time stay in the order the caller gave them.
  std::stable_sort(lost.begin(), lost.end(), [](const UartLoss& a, const UartLoss& b) { return a.at < b.at; });
  Json misuseList = Json::array();
  // The two name and value pairs become one JSON object, appended to the array. Unlike the losses,
  // the misuse entries are all held in memory until the record is dumped.
  for (const UartMisuse& m : misuse) misuseList.push_back({{"time", seconds(m.at)}, {"what", m.what}});
  Json record;
  record["port"] = hex(base, "%x");
  record["overruns"] = overruns;
  // An empty array holds the place of the losses. The ordered JSON type writes keys in the order
  // they are added here, so "lost" comes after "overruns" and before "misuse", and dump(2) writes
  // it as the exact text searched for below.
  record["lost"] = Json::array();
  record["misuse"] = misuseList;
  const std::string text = record.dump(2);
  constexpr std::string_view kLost = "\"lost\": []";
  // The first match is the real key: only the port's hex digits and the overrun count come before
  // it, and quotes inside a misuse text are escaped by the dump. The search depends on dump's
  // spacing, one blank after the colon and nothing between the brackets, so another indent style
  // or key name needs kLost changed with it.
  const size_t at = text.find(kLost);
  // kLost is ten characters long, so this writes up to at + 9, which ends just after the opening
  // bracket. The closing bracket is left for the last write.
  out << std::string_view(text).substr(0, at + kLost.size() - 1);
  for (size_t i = 0; i < lost.size(); ++i) {
    const Json entry = {{"time", seconds(lost[i].at)}, {"byte", hex(lost[i].byte, "%02x")}, {"by", lost[i].by}};
    // The separator goes in front of an entry, not after it, so no comma follows the last one. The
    // line break it carries also lets the loop below indent the entry's first line.
    std::string item = (i == 0 ? "\n" : ",\n") + entry.dump(2);
    // dump(2) lays the entry out as if it stood alone, but inside the array it sits two levels
    // deep. Four blanks after each line break put its braces at column 4 and its members, which
    // have two blanks of their own, at column 6. Searching on from line + 1 steps past the break
    // just handled; line breaks inside strings are escaped, so only those of the layout are found.
    for (size_t line = item.find('\n'); line != std::string::npos; line = item.find('\n', line + 1))
      item.insert(line + 1, "    ");
    out << item;
  }
  // With entries, the closing bracket goes on a line of its own, indented by two like the record's
  // keys. Without any, nothing is added and the array stays "[]" on one line.
  if (!lost.empty()) out << "\n  ";
  // Starts at the closing bracket held back above and carries on with the misuse list and the
  // final brace. dump gives no line end, so one is added.
  out << std::string_view(text).substr(at + kLost.size() - 1) << "\n";
}

}  // namespace bench
