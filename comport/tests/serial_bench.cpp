#include "serial_bench.h"

#include <sstream>

#include "shell_command.h"

namespace serialbench {

std::vector<PortAccess> portAccesses(const testsupport::BenchRun& run, int program) {
  std::vector<PortAccess> accesses;
  for (const std::string& line : run.portAccesses()) {
    std::istringstream fields(line);
    double time;
    int number;
    std::string what;
    unsigned port, value;
    // Time and program number are decimal, port and value hexadecimal, so the base changes only
    // after the direction word: "1000001 1 out 60 64" gives program 1 writing 0x64 to port 0x60.
    fields >> time >> number >> what >> std::hex >> port >> value;
    if (number == program)
      accesses.push_back({time, what == "in", static_cast<uint16_t>(port), static_cast<uint8_t>(value)});
  }
  return accesses;
}

testing::AssertionResult pacedWrite(const std::vector<PortAccess>& log, size_t write, uint16_t base) {
  const uint16_t status = base + 4;
  if (write >= log.size() || log[write].read || log[write].port != base)
    return testing::AssertionFailure() << "access " << write << " is not a write to base+0";
  size_t first = write;
  while (first > 0 && log[first - 1].read && log[first - 1].port == status) --first;
  const size_t polls = write - first;
  if (polls == 0 || polls > 50)
    return testing::AssertionFailure() << polls << " reads of base+4 before the write at " << log[write].time;
  for (size_t i = first; i < write; ++i) {
    const bool ready = log[i].value & 0x20;
    const double gap = log[i + 1].time - log[i].time;
    if (ready && i + 1 != write)
      return testing::AssertionFailure() << "polling went on after bit 5 read 1 at " << log[i].time;
    if (ready && gap > 2)
      return testing::AssertionFailure() << "the write waited after bit 5 read 1 at " << log[i].time;
    if (!ready && gap < 1000) return testing::AssertionFailure() << "no 1 ms pause after the read at " << log[i].time;
    if (!ready && gap > 1010)
      return testing::AssertionFailure() << "more than a 1 ms pause after the read at " << log[i].time;
  }
  if (!(log[write - 1].value & 0x20) && polls != 50)
    return testing::AssertionFailure() << "the write came after only " << polls << " reads";
  return testing::AssertionSuccess();
}

std::vector<size_t> writesTo(const std::vector<PortAccess>& log, uint16_t port) {
  std::vector<size_t> writes;
  for (size_t i = 0; i < log.size(); ++i)
    if (!log[i].read && log[i].port == port) writes.push_back(i);
  return writes;
}

bool benchHasSerialLines() {
  // The static keeps the answer, so pcbench --help runs once per test process however many tests
  // ask.
  static const bool has = [] {
    std::string help = testsupport::runCommand(testsupport::builtProgram("pcbench") + " --help").output;
    return help.find("--line") != std::string::npos;
  }();
  return has;
}

std::vector<LineByte> lineBytes(const testsupport::BenchRun& run, const std::string& name) {
  std::vector<LineByte> bytes;
  std::istringstream in(run.file("line-" + name + ".log"));
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    LineByte b;
    unsigned value;
    // A line lacking any of the five leading fields is skipped. The loss fields are optional;
    // without the word "lost" they keep their defaults, an empty string and 0.
    if (fields >> b.start >> b.end >> b.from >> b.to >> std::hex >> value >> std::dec) {
      b.value = static_cast<uint8_t>(value);
      if (std::string word; fields >> word && word == "lost") fields >> b.lost >> b.lostAt;
      bytes.push_back(b);
    }
  }
  return bytes;
}

std::string bytesFrom(const std::vector<LineByte>& bytes, const std::string& end) {
  std::string text;
  for (const LineByte& b : bytes)
    if (b.from == end) text += static_cast<char>(b.value);
  return text;
}

}  // namespace serialbench
