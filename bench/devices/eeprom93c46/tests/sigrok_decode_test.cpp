// The project's sigrok decoder eeprom93c46 on traces of the chip model that
// cellprog's slow, fixed steps never make: a host that polls the ready/busy
// answer, starts an instruction while the chip is busy, cuts a frame short and
// reads on past the end of a word. Skipped where sigrok-cli is not installed.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

#include "bus_recorder.h"
#include "devices/eeprom93c46/eeprom93c46_log.h"
#include "microwire_host.h"
#include "sigrok.h"

namespace bench::testing {
namespace {

constexpr const char* kDecoder = "eeprom93c46:cs=CS:sk=SK:di=DI:do=DO";

struct Traced {
  std::string vcd;  // the trace's path
  std::string log;  // the chip's own log, as eeprom.log has it
};

// Runs `session` on a chip whose cell n holds 0x0101 * n and records its lines.
Traced trace(const std::string& name, FrameStyle style, const std::function<void(MicrowireHost&)>& session) {
  Eeprom93C46 chip;
  EepromImage image;
  for (size_t cell = 0; cell < image.size(); ++cell) image[cell] = static_cast<uint16_t>(0x0101 * cell);
  chip.loadImage(image);
  Traced traced{::testing::TempDir() + name + ".vcd", ""};
  {
    std::ofstream out(traced.vcd);
    VcdWriter vcd(out, VcdWriter::Timescale::Microsecond);
    BusRecorder recorder(vcd, chip);
    MicrowireHost host(chip, kMillisecond, style);
    host.writeThrough([&recorder](Time t, uint8_t value) { recorder.write(t, value); });
    host.powerOn();
    session(host);
    recorder.finish(host.now() + kMillisecond);
  }
  for (const EepromLogEntry& entry : chip.log()) traced.log += formatLogLine(entry) + "\n";
  return traced;
}

TEST(SigrokDecode, NamesWhatTheChipIgnoredAndShowsItsReadyBusyAnswer) {
  if (!testsupport::sigrokAvailable()) GTEST_SKIP() << "sigrok-cli is not installed";
  // Frames as cellprog sends them: a leading pulse, the clock left high after
  // the last bit.
  Traced t = trace("ignored", FrameStyle{}, [](MicrowireHost& host) {
    host.write(7, 0x1235);  // writing is disabled at power-up
    host.ewen();
    host.write(7, 0x1235);
    host.cs(true);  // polls the ready/busy answer
    host.wait(5 * kMillisecond);
    host.cs(false);
    host.write(8, 0x4321);
    host.setSpacing(50 * kMicrosecond);  // the next start bit comes within the 3 ms cycle
    host.read(8);
    host.setSpacing(kMillisecond);
    host.beginFrame(0b01, 3);  // a WRITE cut after half its word
    host.sendBits(0xab, 8);
    host.endFrame();
    host.ewds();
    host.erase(3);
  });
  for (const char* reason : {"writing-disabled", "busy", "incomplete-frame"})
    ASSERT_NE(t.log.find(reason), std::string::npos) << reason << " missing:\n" << t.log;
  EXPECT_EQ(testsupport::sigrokDecode(t.vcd, kDecoder, "eeprom93c46=instruction:warning"),
            testsupport::eepromLogAsDecoded(t.log))
      << t.log;
  // Busy at the poll, then ready; after the second WRITE busy until the READ's
  // start bit, and ready when the cut WRITE selects the chip; nothing after the
  // cut WRITE and the refused ERASE, which start no programming cycle.
  EXPECT_EQ(testsupport::sigrokDecode(t.vcd, kDecoder, "eeprom93c46=busy:ready"),
            (std::vector<std::string>{"Busy", "Ready", "Busy", "Ready"}));
}

TEST(SigrokDecode, ReadsOnIntoTheFollowingWords) {
  if (!testsupport::sigrokAvailable()) GTEST_SKIP() << "sigrok-cli is not installed";
  uint16_t words[3] = {};
  // No leading pulse, the clock low before CS falls.
  Traced t = trace("sequential", FrameStyle{.leadingPulses = 0, .clockLowAtEnd = true}, [&words](MicrowireHost& host) {
    host.beginFrame(0b10, 62);
    for (uint16_t& word : words) word = host.readWord();
    host.endFrame();
  });
  ASSERT_EQ(words[2], 0x0000) << "the chip should wrap from cell 63 to 0";
  EXPECT_EQ(testsupport::sigrokDecode(t.vcd, kDecoder, "eeprom93c46=instruction:dummy:warning"),
            (std::vector<std::string>{"Dummy bit 0", "READ 0x3e 0x3e3e", "READ 0x3f 0x3f3f", "READ 0x00 0x0000"}));
}

}  // namespace
}  // namespace bench::testing
