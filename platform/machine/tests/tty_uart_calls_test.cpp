// The UART's register logic against a fake tty that records each call made
// of it and plays a device pulled out and plugged back, on a clock of the
// test's own: what reaches the device, in what order, and when it is looked
// for again.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "machine/drivers/tty_uart.h"

namespace platform {
namespace {

constexpr int kRbr = 0, kThr = 0, kDll = 0, kDlm = 1, kIer = 1, kFcr = 2, kLcr = 3, kMcr = 4, kLsr = 5, kMsr = 6;
using Outcome = TtyDevice::Outcome;
using TimePoint = TtyUart::Clock::time_point;

TimePoint fakeTime;
TimePoint fakeNow() { return fakeTime; }

// What the device does, and what was asked of it.
struct Device {
  bool present = true;  // an open finds it
  bool gone = false;    // every call on the open device fails as a pulled adapter's do
  std::string input, sent;
  std::vector<std::string> calls;  // all but the reads that find nothing and the queue's size
};

class FakeTty final : public TtyDevice {
 public:
  explicit FakeTty(Device& device) : d_(device) {}
  bool open(std::string& error) override {
    d_.calls.push_back("open");
    if (!d_.present) error = "absent";
    open_ = d_.present;
    return open_;
  }
  void close() override {
    d_.calls.push_back("close");
    open_ = false;
  }
  int descriptor() const override { return open_ ? 3 : -1; }
  Outcome setModemLines(bool dtr, bool rts) override {
    return call(std::string("modem DTR ") + (dtr ? "on" : "off") + " RTS " + (rts ? "on" : "off"));
  }
  Outcome setLine(const LineFormat* format) override {
    return call(format != nullptr ? "line " + lineFormatText(*format) : "line raw");
  }
  Outcome read(uint8_t* into, size_t size, size_t& got) override {
    got = 0;
    if (d_.gone || d_.input.empty()) return d_.gone ? call("read") : Outcome::done;
    got = d_.input.copy(reinterpret_cast<char*>(into), size);
    d_.input.erase(0, got);
    return call("read");
  }
  Outcome write(uint8_t byte) override {
    Outcome outcome = call(std::string("write ") + static_cast<char>(byte));
    if (outcome == Outcome::done) d_.sent += static_cast<char>(byte);
    return outcome;
  }
  Outcome outputQueued(int& bytes) override {
    bytes = 0;
    return d_.gone ? Outcome::gone : Outcome::done;
  }
  Outcome modemLines(int& lines) override {
    lines = 0;
    return d_.gone ? call("modem status") : Outcome::refused;  // no modem lines, as on a pseudo-terminal
  }
  Outcome flush(bool input, bool output) override {
    return call(std::string("flush") + (input ? " input" : "") + (output ? " output" : ""));
  }

 private:
  Outcome call(std::string what) {
    EXPECT_TRUE(open_) << what << " on a closed device";
    d_.calls.push_back(std::move(what));
    return d_.gone ? Outcome::gone : Outcome::done;
  }
  Device& d_;
  bool open_ = false;
};

class TtyUartCalls : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    uart_ = TtyUart::open(std::make_unique<FakeTty>(device_), "/dev/ttyUSB0", fakeNow, error);
    ASSERT_NE(uart_, nullptr) << error;
  }

  void writes(std::initializer_list<std::pair<int, uint8_t>> registers) {
    for (auto [offset, value] : registers) uart_->write(offset, value);
  }
  // The calls made since the last look.
  std::vector<std::string> newCalls() {
    std::vector<std::string> calls(device_.calls.begin() + static_cast<long>(seen_), device_.calls.end());
    seen_ = device_.calls.size();
    return calls;
  }
  void pull() {
    device_.present = false;
    device_.gone = true;
  }
  void plugBack() {
    device_.present = true;
    device_.gone = false;
  }

  Device device_;
  size_t seen_ = 0;
  std::unique_ptr<TtyUart> uart_;
};

using Calls = std::vector<std::string>;

TEST_F(TtyUartCalls, OpeningSetsDtrAndRtsOffThenTheRawLineBeforeAnythingElse) {
  EXPECT_EQ(newCalls(), (Calls{"open", "modem DTR off RTS off", "line raw"}));
}

TEST_F(TtyUartCalls, TheLineGoesOutOnceAsTheDivisorLatchClosesWithNoneOfTheLatchsFrame) {
  newCalls();
  // The terminals' own set-up: the latch opened with line control 0x80 (5
  // data bits) and closed with 0x03.
  writes({{kIer, 0x00}, {kLcr, 0x80}, {kDll, 12}, {kDlm, 0x00}, {kLcr, 0x03}, {kMcr, 0x00}, {kFcr, 0xC7}});
  EXPECT_EQ(newCalls(), (Calls{"line 9600 8N1", "flush input output"}));

  writes({{kLcr, 0x83}, {kDll, 1}, {kDlm, 0}, {kLcr, 0x1A}});  // both speed and frame: still one change
  EXPECT_EQ(newCalls(), Calls{"line 115200 7E1"});
  writes({{kLcr, 0x80}, {kDll, 1}, {kLcr, 0x1A}, {kLcr, 0x1A}});  // nothing new
  writes({{kLcr, 0x9A}, {kDll, 0}});  // a divisor of 0 while the latch is open sets nothing even as it closes
  writes({{kLcr, 0x1A}});
  EXPECT_EQ(newCalls(), Calls{});
  writes({{kLcr, 0x80}, {kDll, 48}, {kLcr, 0x07}});  // frame without the latch's
  EXPECT_EQ(newCalls(), Calls{"line 2400 8N2"});
}

TEST_F(TtyUartCalls, ModemControlReachesTheDeviceOnlyWhenDtrOrRtsChange) {
  newCalls();
  writes({{kMcr, 0x00}, {kMcr, 0x08}, {kMcr, 0x01}, {kMcr, 0x09}, {kMcr, 0x03}, {kMcr, 0x10}});
  EXPECT_EQ(newCalls(), (Calls{"modem DTR on RTS off", "modem DTR on RTS on", "modem DTR off RTS off"}));
  EXPECT_EQ(uart_->read(kMcr), 0x10);
}

TEST_F(TtyUartCalls, AnUnpluggedDeviceIsADeadLineThatComesBackWithTheUartsSettingsOfThatMoment) {
  writes({{kLcr, 0x80}, {kDll, 12}, {kDlm, 0x00}, {kLcr, 0x03}, {kMcr, 0x01}, {kFcr, 0xC7}});
  device_.input = "ab";
  EXPECT_EQ(uart_->read(kLsr), 0x61);
  EXPECT_EQ(uart_->read(kRbr), 'a');
  newCalls();

  pull();
  EXPECT_EQ(uart_->read(kLsr), 0x61);  // found gone by the output queue's size
  EXPECT_TRUE(uart_->unplugged());
  EXPECT_EQ(uart_->read(kRbr), 'b');   // taken before it went, so still read
  EXPECT_EQ(uart_->read(kLsr), 0x60);  // then no data, the transmitter empty
  EXPECT_EQ(uart_->read(kRbr), 'b');
  writes({{kThr, 'x'}, {kThr, 'y'}});
  EXPECT_EQ(uart_->dropped(), 2u);
  EXPECT_EQ(uart_->describe(), "unplugged, waiting for /dev/ttyUSB0, 2 bytes dropped");
  // Set while away: applied as it comes back.
  writes({{kLcr, 0x80}, {kDll, 1}, {kLcr, 0x03}, {kMcr, 0x03}});
  EXPECT_EQ(newCalls(), Calls{"close"});

  // Looked for once every pace, from the moment it went.
  fakeTime += TtyUart::kReopenPace - std::chrono::milliseconds(1);
  uart_->read(kLsr);
  EXPECT_EQ(newCalls(), Calls{});
  fakeTime += std::chrono::milliseconds(1);
  for (int reads = 0; reads < 100; ++reads) uart_->read(kLsr);
  EXPECT_EQ(newCalls(), Calls{"open"});

  plugBack();
  device_.input = "b";
  fakeTime += TtyUart::kReopenPace;
  EXPECT_EQ(uart_->read(kLsr), 0x61);
  uart_->write(kThr, 'z');
  EXPECT_EQ(uart_->read(kRbr), 'b');
  EXPECT_EQ(newCalls(), (Calls{"open", "modem DTR on RTS on", "line 115200 8N1", "read", "write z"}));
  EXPECT_EQ(device_.sent, "z");
  EXPECT_FALSE(uart_->unplugged());
  std::string state = uart_->describe();
  EXPECT_EQ(state.rfind("/dev/ttyUSB0 115200 8N1, back at ", 0), 0u) << state;
  EXPECT_NE(state.find(", 2 bytes dropped"), std::string::npos) << state;
}

TEST_F(TtyUartCalls, EveryCallThatFindsTheDeviceGoneUnplugsIt) {
  writes({{kLcr, 0x80}, {kDll, 12}, {kLcr, 0x03}});
  const std::pair<const char*, std::function<void(TtyUart&)>> accesses[] = {
      {"data ready", [](TtyUart& u) { u.read(kLsr); }},
      {"receive", [](TtyUart& u) { u.read(kRbr); }},
      {"transmit", [](TtyUart& u) { u.write(kThr, 'x'); }},
      {"modem status", [](TtyUart& u) { u.read(kMsr); }},
      {"modem control", [](TtyUart& u) { u.write(kMcr, 0x02); }},
      {"line control", [](TtyUart& u) { u.write(kLcr, 0x07); }},
      {"FIFO reset", [](TtyUart& u) { u.write(kFcr, 0x07); }},
  };
  for (const auto& [name, access] : accesses) {
    SCOPED_TRACE(name);
    uart_->write(kMcr, 0x00);
    uart_->write(kLcr, 0x03);
    pull();
    access(*uart_);
    EXPECT_TRUE(uart_->unplugged());
    EXPECT_EQ(device_.calls.back(), "close");
    plugBack();
    fakeTime += TtyUart::kReopenPace;
    uart_->read(kIer);
    EXPECT_FALSE(uart_->unplugged());
  }
}

TEST_F(TtyUartCalls, ADeviceBackButFailingAtOnceStaysUnplugged) {
  pull();
  uart_->read(kLsr);
  newCalls();
  device_.present = true;  // found, but failing as it is set up
  fakeTime += TtyUart::kReopenPace;
  uart_->read(kLsr);
  EXPECT_EQ(newCalls(), (Calls{"open", "modem DTR off RTS off", "close"}));
  EXPECT_TRUE(uart_->unplugged());
  EXPECT_EQ(uart_->describe(), "unplugged, waiting for /dev/ttyUSB0");
}

}  // namespace
}  // namespace platform
