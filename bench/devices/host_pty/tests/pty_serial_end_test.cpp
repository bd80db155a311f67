// The far end on a pseudo-terminal, on a line to a stand-in for the UART
// whose speed it follows, with this test as the host.
#include "devices/host_pty/pty_serial_end.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "devices/serial_line/null_modem_line.h"
#include "scripted_end.h"

namespace bench {
namespace {

using testing::ScriptedEnd;

// The host: the slave opened raw and non-blocking.
int openHost(const std::string& path) {
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  termios raw{};
  if (fd >= 0 && tcgetattr(fd, &raw) == 0) {
    cfmakeraw(&raw);
    tcsetattr(fd, TCSANOW, &raw);
  }
  return fd;
}

// What the host can read within `ms`.
std::string hostReads(int fd, int ms = 50) {
  std::string got;
  pollfd p{fd, POLLIN, 0};
  while (poll(&p, 1, ms) > 0) {
    char buffer[256];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<size_t>(n));
  }
  return got;
}

// Until the bytes have crossed the pseudo-terminal.
void settle() { usleep(20'000); }

struct PtySerialEndTest : ::testing::Test {
  ScriptedEnd uart{SerialFormat{12}};  // 9600 8N1
  PtySerialEnd far{1, uart};
  NullModemLine line{uart, far};
  int host = openHost(far.slavePath());
  ~PtySerialEndTest() override { close(host); }
};

TEST_F(PtySerialEndTest, HostBytesGoOutBackToBackAtTheUartsSpeedNoEarlierThanAllowed) {
  ASSERT_GE(host, 0);
  ASSERT_EQ(write(host, "abc", 3), 3);
  settle();
  const Time frame = uart.format.frameTime();
  far.takeInput(5 * kMillisecond);
  ASSERT_EQ(write(host, "d", 1), 1);
  settle();
  far.takeInput(5 * kMillisecond + frame);  // the line is still busy then
  uart.format = SerialFormat{1};            // the program sets another speed
  ASSERT_EQ(write(host, "e", 1), 1);
  settle();
  far.takeInput(kSecond);
  ASSERT_EQ(uart.received.size(), 5u);
  Time ends = 5 * kMillisecond;  // each starts as the one before ends
  for (int i = 0; i < 4; ++i) {
    ends += frame;
    EXPECT_EQ(uart.received[i].data, "abcd"[i]);
    EXPECT_EQ(uart.received[i].arrival, ends) << i;
  }
  EXPECT_EQ(uart.received[4].data, 'e');
  EXPECT_EQ(uart.received[4].arrival, kSecond + SerialFormat{1}.frameTime());
}

TEST_F(PtySerialEndTest, HostBytesBeforeTheUartHasASpeedAreDropped) {
  uart.format = SerialFormat{65536};  // the divisor latch's reset value 0
  ASSERT_EQ(write(host, "early", 5), 5);
  settle();
  far.takeInput(0);
  uart.format = SerialFormat{12};
  far.takeInput(kMillisecond);
  EXPECT_TRUE(uart.received.empty());
}

TEST_F(PtySerialEndTest, TheUartsBytesReachTheHostOnceSettledAndNotWhenTakenBack) {
  uart.send(0, {'x', 'y', 'z'});
  const Time frame = uart.format.frameTime();
  far.passOutput(frame - 1);
  EXPECT_EQ(hostReads(host), "");
  far.passOutput(frame);
  EXPECT_EQ(hostReads(host), "x");
  uart.output->unsend(frame + 1);  // 'z' is not sent after all
  far.passOutput(kSecond);
  EXPECT_EQ(hostReads(host), "y");
}

TEST_F(PtySerialEndTest, BytesForAHostThatHasClosedThePortAreDroppedAndTheNextOneGetsItsOwn) {
  close(host);
  uart.send(0, {'o', 'l', 'd'});
  far.passOutput(kSecond);
  host = openHost(far.slavePath());
  ASSERT_GE(host, 0);
  EXPECT_EQ(hostReads(host), "");
  uart.send(kSecond, {'n'});
  far.passOutput(2 * kSecond);
  EXPECT_EQ(hostReads(host), "n");
}

TEST_F(PtySerialEndTest, ACutLineTakesTheHostsBytes) {
  line.cut(0);
  ASSERT_EQ(write(host, "lost", 4), 4);
  settle();
  far.takeInput(kMillisecond);
  line.restore(100 * kMillisecond);
  ASSERT_EQ(write(host, "k", 1), 1);
  settle();
  far.takeInput(200 * kMillisecond);
  ASSERT_EQ(uart.received.size(), 1u);
  EXPECT_EQ(uart.received[0].data, 'k');
}

}  // namespace
}  // namespace bench
