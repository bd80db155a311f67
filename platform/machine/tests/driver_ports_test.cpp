// pcrun's port map: which port reaches which device, the BIOS COM table it
// makes, and the one line that ends a program using a port it has no
// device for.
#include "machine/drivers/driver_ports.h"

#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace platform {
namespace {

class FakeHost final : public PortHost {
 public:
  int keysTyped = 0;
  int changes = 0;  // devicesChanged() calls
  void devicesChanged() override { ++changes; }
  bool takeTypedKey() override {
    if (keysTyped == 0) return false;
    --keysTyped;
    return true;
  }
  // Records the wait; `during` stands for what arrives meanwhile.
  void idle(int device, int64_t ns) override {
    waits.push_back({device, ns});
    if (during) during();
  }
  std::vector<std::pair<int, int64_t>> waits;
  std::function<void()> during;

 private:
  void beforeStop(const std::string&) override {}
};

class DriverPortsTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(openpty(&far_, &near_, nullptr, nullptr, nullptr), 0);
    DeviceMap map;
    map.com[1] = ttyname(near_);  // COM2 only
    std::string error;
    ports_ = DriverPorts::open(map, error);
    ASSERT_NE(ports_, nullptr) << error;
    ports_->attach(host_);
  }
  void TearDown() override {
    ports_.reset();
    if (far_ >= 0) close(far_);
    close(near_);
  }

  int far_ = -1, near_ = -1;
  FakeHost host_;
  std::unique_ptr<DriverPorts> ports_;
};

// com[1] is the second slot, so its base 0x2F8 appears at index 1 and the unmapped slots stay 0.
TEST_F(DriverPortsTest, TheBiosTableListsExactlyTheMappedSlots) {
  const uint16_t* table = ports_->biosComTable();
  EXPECT_EQ(table[0], 0);
  EXPECT_EQ(table[1], 0x2F8);
  EXPECT_EQ(table[2], 0);
  EXPECT_EQ(table[3], 0);
}

TEST_F(DriverPortsTest, TheUartsRegistersReachTheTtyAndTheMaskIsAPlainRegister) {
  ports_->out(0x2F8 + 7, 0x5A);  // scratch
  EXPECT_EQ(ports_->in(0x2F8 + 7), 0x5A);
  ports_->out(0x2F8 + 0, 'k');
  char got = 0;
  EXPECT_EQ(read(far_, &got, 1), 1);
  EXPECT_EQ(got, 'k');
  // The starting mask is read rather than assumed; OR with 0x78 sets bits 3 to 6 and keeps the
  // others.
  uint8_t mask = ports_->in(0x21);
  ports_->out(0x21, mask | 0x78);
  EXPECT_EQ(ports_->in(0x21), mask | 0x78);
}

TEST_F(DriverPortsTest, AnIdleLineStatusPollWaitsOnTheTtyAndShowsWhatCameMeanwhile) {
  constexpr uint16_t kLineStatus = 0x2F8 + 5;
  EXPECT_EQ(ports_->in(kLineStatus), 0x60);
  EXPECT_EQ(ports_->in(kLineStatus), 0x60);
  EXPECT_TRUE(host_.waits.empty());  // the first reads of a poll answer at once
  host_.during = [&] { ASSERT_EQ(write(far_, "b", 1), 1); };
  EXPECT_EQ(ports_->in(kLineStatus), 0x61);  // the byte that came during the wait
  ASSERT_EQ(host_.waits.size(), 1u);
  EXPECT_GE(host_.waits[0].first, 0);  // the tty's descriptor
  EXPECT_EQ(ports_->in(0x2F8), 'b');
  host_.during = nullptr;
  ports_->in(kLineStatus);
  ports_->in(kLineStatus);
  ports_->out(0x2F8, 'x');  // a probe sent: its line status answers at once
  ports_->in(kLineStatus);
  ports_->in(kLineStatus);
  EXPECT_EQ(host_.waits.size(), 1u);
  ports_->in(kLineStatus);
  EXPECT_EQ(host_.waits.size(), 2u);
}

TEST_F(DriverPortsTest, KeyboardStatusShowsAKeyTypedOnTheTerminalOnce) {
  EXPECT_EQ(ports_->in(0x64), 0x14);
  host_.keysTyped = 1;
  // A waiting key adds bit 1, 0x14 | 0x02 = 0x16, and this read takes it from the host, so the
  // next one shows 0x14 again.
  EXPECT_EQ(ports_->in(0x64), 0x16);
  EXPECT_EQ(ports_->in(0x64), 0x14);  // the key was taken
}

// The status row is drawn again when what it says changes, never for an
// access that changes nothing.
TEST_F(DriverPortsTest, TheHostHearsOfASpeedSetAndOfTheDeviceGoneButNotOfEveryPoll) {
  const std::string com2 = std::string("COM2 ") + ttyname(near_);
  EXPECT_EQ(ports_->describe(), std::vector<std::string>{com2});
  for (int poll = 0; poll < 100; ++poll) ports_->in(0x2F8 + 5);
  EXPECT_EQ(host_.changes, 0);
  ports_->out(0x2F8 + 3, 0x80);  // the divisor latch: 12 is 9600
  ports_->out(0x2F8 + 0, 12);
  ports_->out(0x2F8 + 1, 0);
  ports_->out(0x2F8 + 3, 0x1B);  // 8 data bits, even parity, 1 stop bit
  EXPECT_GE(host_.changes, 1);
  EXPECT_EQ(ports_->describe(), std::vector<std::string>{com2 + " 9600 8E1"});
  int seen = host_.changes;
  for (int poll = 0; poll < 100; ++poll) ports_->in(0x2F8 + 5);
  EXPECT_EQ(host_.changes, seen);
  close(far_);  // the far end goes away
  far_ = -1;
  for (int poll = 0; poll < 3; ++poll) ports_->in(0x2F8 + 5);
  EXPECT_GT(host_.changes, seen);
  EXPECT_EQ(ports_->describe()[0].find(com2 + " 9600"), std::string::npos) << ports_->describe()[0];
}

using DriverPortsDeathTest = DriverPortsTest;

TEST_F(DriverPortsDeathTest, APortWithNoDeviceEndsTheProgramNamingTheOption) {
  const std::pair<uint16_t, const char*> cases[] = {
      {0x378, "port 0x378 was read, which needs pcrun --lpt1 /dev/parportN"},
      {0x379, "port 0x379 was read, which needs pcrun --lpt1 /dev/parportN"},
      {0x3FD, "port 0x3fd was read, which needs pcrun --com1 DEVICE"},
      {0x2EC, "port 0x2ec was read, which needs pcrun --com4 DEVICE"},
      {0x60, "port 0x60 was read, which needs pcrun --keyboard /dev/ttyN"},
      {0x80, "port 0x80 was read, which pcrun maps onto no device"},
  };
  for (auto [port, line] : cases) {
    SCOPED_TRACE(port);
    EXPECT_EXIT(ports_->in(port), testing::ExitedWithCode(1), std::string("^[a-z_]+: ") + line + "\n$");
  }
  EXPECT_EXIT(ports_->out(0x378, 0x18), testing::ExitedWithCode(1),
              "port 0x378 was written, which needs pcrun --lpt1 /dev/parportN");
  EXPECT_EXIT(ports_->out(0x64, 0xAD), testing::ExitedWithCode(1),
              "port 0x64 was written, which pcrun maps onto no device");
}

TEST(DriverPortsWithoutUarts, TheMaskNeedsAComOption) {
  std::string error;
  std::unique_ptr<DriverPorts> ports = DriverPorts::open(DeviceMap{}, error);
  FakeHost host;
  ports->attach(host);
  EXPECT_EXIT(ports->in(0x21), testing::ExitedWithCode(1),
              "port 0x21 was read, which needs pcrun --com1 DEVICE \\(or --com2 to --com4\\)");
}

}  // namespace
}  // namespace platform
