#pragma once
// A serial line's settings on a termios tty, as a UART's registers give them.
//
// Principles of operation:
// - makeRawLine() makes the tty a plain byte pipe: no echo, no line editing,
//   no translation, no signals from bytes, the modem's carrier ignored
//   (CLOCAL), the receiver on. A read without data never waits (VMIN 1 with
//   O_NONBLOCK), so a read of 0 bytes means the line was hung up.
// - applyLineFormat() sets speed, data bits, parity and stop bits. Speeds
//   the C library names (cfsetspeed) are set through termios; others, such as
//   7200 and 3600, through the kernel's termios2 with BOTHER.
//
//   lineFormatOf(divisor, lcr)      a UART's divisor latch and line control
//                                   as a format (divisor not 0)
//   lineFormatText(format)          "9600 8N1", "2400 5E1.5", for people
//   encodeLineFormat(line, format)  the format's flags and speed in `line`;
//                                   false when the speed has no name
//   makeRawLine(fd)                 false with errno when the tty refuses
//   applyLineFormat(fd, format)     false with errno when the tty refuses
//   setCustomSpeed(fd, speed)       termios2's BOTHER speed, both directions
#include <cstdint>
#include <string>

struct termios;

namespace platform {

struct LineFormat {
  uint32_t speed;     // bits per second
  int dataBits;       // 5 to 8
  char parity;        // 'N' none, 'O' odd, 'E' even, 'M' mark, 'S' space
  int stopBits;       // 1 or 2 (2 stands for 1.5 with 5 data bits)
  bool operator==(const LineFormat&) const = default;
};

LineFormat lineFormatOf(uint16_t divisor, uint8_t lcr);
std::string lineFormatText(const LineFormat& format);
bool encodeLineFormat(termios& line, const LineFormat& format);
bool makeRawLine(int fd);
bool applyLineFormat(int fd, const LineFormat& format);
bool setCustomSpeed(int fd, uint32_t speed);

}  // namespace platform
