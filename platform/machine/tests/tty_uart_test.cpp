// The 16550 over a tty, register by register, against a pseudo-terminal
// pair: the UART on the pair's terminal end, the test on its far end and on
// a second descriptor of the terminal end, whose settings it reads.
#include "machine/drivers/tty_uart.h"

#include "machine/drivers/tty_line.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "machine/drivers/kernel_tty.h"
#include "tty_speed_probe.h"

namespace platform {
namespace {

constexpr int kRbr = 0, kThr = 0, kDll = 0, kDlm = 1, kIer = 1, kFcr = 2, kLcr = 3, kMcr = 4, kLsr = 5;
using TimePoint = TtyUart::Clock::time_point;

// The register writes of a port opened with `divisor`, 8N1, FIFOs reset.
void programPort(TtyUart& uart, uint8_t divisor) {
  const std::pair<int, uint8_t> writes[] = {{kIer, 0x00}, {kLcr, 0x80}, {kDll, divisor}, {kDlm, 0x00},
                                            {kLcr, 0x03}, {kMcr, 0x00}, {kFcr, 0xC7}};
  for (auto [offset, value] : writes) uart.write(offset, value);
}

class TtyUartTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(openpty(&far_, &near_, nullptr, nullptr, nullptr), 0);
    path_ = ttyname(near_);
    std::string error;
    uart_ = TtyUart::open(path_, error);
    ASSERT_NE(uart_, nullptr) << error;
  }
  void TearDown() override {
    uart_.reset();
    if (far_ >= 0) close(far_);
    close(near_);
  }

  void program(uint8_t divisor) { programPort(*uart_, divisor); }

  // Sends from the far end and waits until the bytes have reached the
  // terminal end's input.
  void sendFromFarEnd(const std::string& bytes) {
    ASSERT_EQ(write(far_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    pollfd ready{near_, POLLIN, 0};
    ASSERT_EQ(poll(&ready, 1, 2000), 1);
    int waiting = 0;
    for (int tries = 0; tries < 200 && waiting < static_cast<int>(bytes.size()); ++tries) {
      ioctl(near_, FIONREAD, &waiting);
      if (waiting < static_cast<int>(bytes.size())) usleep(1000);
    }
  }

  std::string receivedAtFarEnd() {
    std::string got;
    pollfd ready{far_, POLLIN, 0};
    while (poll(&ready, 1, 200) == 1) {
      char buffer[64];
      ssize_t n = read(far_, buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<size_t>(n));
    }
    return got;
  }

  termios settings() {
    termios line{};
    tcgetattr(near_, &line);
    return line;
  }

  int far_ = -1, near_ = -1;
  std::string path_;
  std::unique_ptr<TtyUart> uart_;
};

TEST_F(TtyUartTest, EveryDivisorOfTheSpeedTableSetsItsSpeed) {
  const std::pair<uint8_t, uint32_t> table[] = {{1, 115200}, {2, 57600}, {3, 38400}, {6, 19200}, {12, 9600},
                                                {16, 7200},  {24, 4800}, {32, 3600}, {48, 2400}};
  for (auto [divisor, speed] : table) {
    SCOPED_TRACE(divisor);
    program(divisor);
    EXPECT_EQ(testsupport::ttyOutputSpeed(near_), speed);
  }
  // A speed the C library names is set by name, as stty and picocom read it.
  program(12);
  termios line = settings();
  EXPECT_EQ(cfgetospeed(&line), B9600);
}

struct Format {
  uint8_t lcr;
  tcflag_t size, parity;
  bool twoStops;
};
const Format kFormats[] = {
    {0x03, CS8, 0, false},                         // 8N1, as the terminals program it
    {0x1A, CS7, PARENB, false},                    // 7E1
    {0x0F, CS8, PARENB | PARODD, true},            // 8O2
    {0x28, CS5, PARENB | CMSPAR | PARODD, false},  // 5, mark parity
    {0x39, CS6, PARENB | CMSPAR, false},           // 6, space parity
};

TEST(LineFormat, LineControlGivesDataBitsParityAndStopBits) {
  for (const Format& f : kFormats) {
    SCOPED_TRACE(f.lcr);
    termios line{};
    line.c_cflag = CS8 | PARENB | PARODD | CMSPAR | CSTOPB | CREAD;
    EXPECT_TRUE(encodeLineFormat(line, lineFormatOf(12, f.lcr)));
    EXPECT_EQ(line.c_cflag & CSIZE, f.size);
    EXPECT_EQ(line.c_cflag & (PARENB | PARODD | CMSPAR), f.parity);
    EXPECT_EQ((line.c_cflag & CSTOPB) != 0, f.twoStops);
    EXPECT_NE(line.c_cflag & CREAD, 0u);
    EXPECT_EQ(cfgetospeed(&line), B9600);
  }
}

// A pseudo-terminal keeps every byte 8 bits without parity whatever it is
// told (the kernel's pty driver forces CS8 and clears PARENB), so on one
// only the stop bits and the parity's kind show what the UART set.
TEST_F(TtyUartTest, LineControlReachesTheTty) {
  uart_->write(kLcr, 0x80);
  uart_->write(kDll, 12);
  uart_->write(kDlm, 0);
  for (const Format& f : kFormats) {
    SCOPED_TRACE(f.lcr);
    uart_->write(kLcr, f.lcr);
    termios line = settings();
    EXPECT_EQ(line.c_cflag & (PARODD | CMSPAR), f.parity & (PARODD | CMSPAR));
    EXPECT_EQ((line.c_cflag & CSTOPB) != 0, f.twoStops);
    EXPECT_EQ(uart_->read(kLcr), f.lcr);
  }
  // Raw: nothing echoed or translated, the carrier ignored.
  termios line = settings();
  EXPECT_EQ(line.c_lflag & (ECHO | ICANON | ISIG), 0u);
  EXPECT_EQ(line.c_oflag & OPOST, 0u);
  EXPECT_NE(line.c_cflag & CLOCAL, 0u);
}

TEST_F(TtyUartTest, BytesGoBothWaysWithDataReadyFromTheReadAhead) {
  program(1);
  EXPECT_EQ(uart_->read(kLsr) & 0x01, 0);
  sendFromFarEnd("AB");
  EXPECT_EQ(uart_->read(kLsr) & 0x01, 1);
  EXPECT_EQ(uart_->read(kRbr), 'A');
  EXPECT_EQ(uart_->read(kLsr) & 0x01, 1);
  EXPECT_EQ(uart_->read(kRbr), 'B');
  EXPECT_EQ(uart_->read(kLsr) & 0x01, 0);
  EXPECT_EQ(uart_->read(kRbr), 'B');  // the buffer holds its last byte
  for (char c : std::string("hi\r\n\x00\xff", 6)) uart_->write(kThr, static_cast<uint8_t>(c));
  EXPECT_EQ(receivedAtFarEnd(), std::string("hi\r\n\x00\xff", 6));  // raw: no translation
  EXPECT_EQ(uart_->read(kLsr) & 0x60, 0x60);                        // all sent
}

TEST_F(TtyUartTest, FifoReceiveResetFlushesWhatWaits) {
  program(12);
  sendFromFarEnd("stale");
  uart_->write(kFcr, 0xC7);
  EXPECT_EQ(uart_->read(kLsr) & 0x01, 0);
  sendFromFarEnd("x");
  EXPECT_EQ(uart_->read(kLsr) & 0x01, 1);
  // The read-ahead is emptied too, and a reset with the FIFOs off does nothing.
  uart_->write(kFcr, 0x02);
  EXPECT_EQ(uart_->read(kRbr), 'x');
}

TEST_F(TtyUartTest, ModemControlBitsFiveToSevenReadZeroSoPutCharPaces) {
  program(12);
  uart_->write(kMcr, 0xFF);
  EXPECT_EQ(uart_->read(kMcr), 0x1F);
  uart_->write(kMcr, 0x00);
  EXPECT_EQ(uart_->read(kMcr) & 0x20, 0);
  EXPECT_FALSE(uart_->unplugged());  // the pseudo-terminal's missing modem lines are no failure
}

TEST_F(TtyUartTest, DtrAndRtsReachTheModemLines) {
  program(12);
  int lines = 0;
  if (ioctl(near_, TIOCMGET, &lines) != 0)
    GTEST_SKIP() << "a pseudo-terminal has no modem lines (TIOCMGET: " << strerror(errno)
                 << "); DTR and RTS need a serial port";
  uart_->write(kMcr, 0x03);
  ioctl(near_, TIOCMGET, &lines);
  EXPECT_EQ(lines & (TIOCM_DTR | TIOCM_RTS), TIOCM_DTR | TIOCM_RTS);
  uart_->write(kMcr, 0x00);
  ioctl(near_, TIOCMGET, &lines);
  EXPECT_EQ(lines & (TIOCM_DTR | TIOCM_RTS), 0);
}

TimePoint fakeTime;
TimePoint fakeNow() { return fakeTime; }

// socat stopped and started again at the same link: the far end closes, a
// new pseudo-terminal appears where the link points.
TEST(TtyUartReturn, APseudoTerminalWhoseFarEndClosedComesBackAtItsLink) {
  char folder[] = "/tmp/tty-uart-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  std::string link = std::string(folder) + "/com";
  int far = -1, near = -1;
  ASSERT_EQ(openpty(&far, &near, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(symlink(ttyname(near), link.c_str()), 0);
  close(near);
  std::string error;
  auto uart = TtyUart::open(std::make_unique<KernelTty>(link), link, fakeNow, error);
  ASSERT_NE(uart, nullptr) << error;
  programPort(*uart, 12);
  ASSERT_EQ(write(far, "z", 1), 1);
  pollfd ready{uart->descriptor(), POLLIN, 0};
  ASSERT_EQ(poll(&ready, 1, 2000), 1);
  EXPECT_EQ(uart->read(kRbr), 'z');

  close(far);
  EXPECT_EQ(uart->read(kLsr), 0x60);  // nothing received, nothing waiting to go
  EXPECT_TRUE(uart->unplugged());
  EXPECT_EQ(uart->descriptor(), -1);
  uart->write(kThr, 'q');
  EXPECT_EQ(uart->dropped(), 1u);
  EXPECT_EQ(uart->describe(), "unplugged, waiting for " + link + ", 1 byte dropped");

  ASSERT_EQ(openpty(&far, &near, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(unlink(link.c_str()), 0);
  ASSERT_EQ(symlink(ttyname(near), link.c_str()), 0);
  EXPECT_EQ(uart->read(kLsr), 0x60);  // not looked for again yet
  EXPECT_TRUE(uart->unplugged());
  fakeTime += TtyUart::kReopenPace;
  EXPECT_EQ(uart->read(kLsr), 0x60);
  ASSERT_FALSE(uart->unplugged());
  EXPECT_EQ(testsupport::ttyOutputSpeed(near), 9600u);  // the UART's settings, on the new tty
  EXPECT_EQ(uart->describe().rfind(link + " 9600 8N1, back at ", 0), 0u) << uart->describe();

  uart->write(kThr, 'k');
  char got = 0;
  ready = {far, POLLIN, 0};
  ASSERT_EQ(poll(&ready, 1, 2000), 1);
  EXPECT_EQ(read(far, &got, 1), 1);
  EXPECT_EQ(got, 'k');
  ASSERT_EQ(write(far, "w", 1), 1);
  ready = {uart->descriptor(), POLLIN, 0};
  ASSERT_EQ(poll(&ready, 1, 2000), 1);
  EXPECT_EQ(uart->read(kRbr), 'w');
  uart.reset();
  close(far);
  close(near);
  std::filesystem::remove_all(folder);
}

TEST_F(TtyUartTest, ATtyLockedByAnotherProgramIsBusy) {
  std::string error;
  EXPECT_EQ(TtyUart::open(path_, error), nullptr);
  EXPECT_EQ(error, path_ + ": busy: another program (a terminal program, a modem manager) is using it");
}

TEST(TtyUartOpen, RefusesWhatIsNoTty) {
  std::string error;
  EXPECT_EQ(TtyUart::open("/dev/null", error), nullptr);
  EXPECT_NE(error.find("/dev/null: not a terminal"), std::string::npos) << error;
  EXPECT_EQ(TtyUart::open("/dev/no-such-tty", error), nullptr);
  EXPECT_NE(error.find("/dev/no-such-tty: no such device"), std::string::npos) << error;
}

}  // namespace
}  // namespace platform
