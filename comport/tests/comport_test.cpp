// CCOMport on the bench, driven key by key by comport_driver: what reaches
// the ports. They need nothing on the line, nor a UART model.
#include <gtest/gtest.h>

#include "bench_harness.h"
#include "serial_bench.h"

namespace {

using serialbench::PortAccess;
using serialbench::portAccesses;

testsupport::BenchRun drive(const std::string& keys) {
  return testsupport::runBench({"--keys", "keys.txt", testsupport::testProgram("comport_driver")},
                               {{"keys.txt", keys}});
}

TEST(CCOMport, DestructorMasksIrq3To6AndSwitchesTheUartOff) {
  auto run = drive("@0.1 Esc");
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.program()["how"], "return");
  auto log = portAccesses(run);
  ASSERT_EQ(log.size(), 7u + 4u);
  const PortAccess& mask = log[7];
  EXPECT_TRUE(mask.read);
  EXPECT_EQ(mask.port, 0x21);
  EXPECT_FALSE(log[8].read);
  EXPECT_EQ(log[8].port, 0x21);
  EXPECT_EQ(log[8].value, mask.value | 0x78);
  EXPECT_FALSE(log[9].read);
  EXPECT_EQ(log[9].port, 0x3f9);
  EXPECT_EQ(log[9].value, 0);
  EXPECT_FALSE(log[10].read);
  EXPECT_EQ(log[10].port, 0x3fc);
  EXPECT_EQ(log[10].value, 0);
}

// GetString with room for the terminating 0 only reads nothing; PutString
// sends every byte before the terminating 0, each paced by PutChar.
TEST(CCOMport, PutStringSendsEachBytePacedAndGetStringOfOneReadsNothing) {
  auto run = drive("\"g1\" @0.1 \"e\" @0.2 \"p\" @0.5 Esc");
  ASSERT_EQ(run.status, 0) << run.errors;
  auto screen = run.program()["screen"];
  EXPECT_EQ(screen[0], "0");  // the terminating 0, nothing before it
  EXPECT_EQ(screen[1], "1");  // PutString("") is true
  EXPECT_EQ(screen[2], "1");
  auto log = portAccesses(run);
  auto writes = serialbench::writesTo(log, 0x3f8);
  ASSERT_EQ(writes.size(), 3u);  // the divisor, then 'a' and 'b'
  EXPECT_EQ(log[writes[1]].value, 'a');
  EXPECT_EQ(log[writes[2]].value, 'b');
  EXPECT_GE(log[writes[1]].time, 200000);
  EXPECT_TRUE(serialbench::pacedWrite(log, writes[1], 0x3f8));
  EXPECT_TRUE(serialbench::pacedWrite(log, writes[2], 0x3f8));
  for (size_t i = 7; i < writes[2]; ++i) {
    if (!log[i].read) continue;
    EXPECT_EQ(log[i].port, 0x3fc) << "a read other than PutChar's at " << log[i].time;
  }
}

}  // namespace
