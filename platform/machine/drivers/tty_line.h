#pragma once
// A serial line's settings on a termios tty, as a UART's registers give them.
//
// Principles of operation:
// - setRawLine() makes the tty a plain byte pipe, in one change with the
//   UART's speed and frame when it has them: no echo, no line editing, no
//   translation, no signals from bytes, the modem's carrier ignored
//   (CLOCAL), the receiver on, and no hang-up on the last close (HUPCL
//   off), so closing leaves DTR and RTS as the UART set them. A read
//   without data never waits (VMIN 1 with O_NONBLOCK), so a read of 0 bytes
//   means the line was hung up.
// - Speeds the C library names (cfsetspeed) are set through termios, by
//   name, as stty and picocom read them; others, such as 7200 and 3600,
//   through the kernel's termios2 with BOTHER, the whole line in that one
//   call too.
//
//   lineFormatOf(divisor, lcr)      a UART's divisor latch and line control
//                                   as a format (divisor not 0)
//   lineFormatText(format)          "9600 8N1", "2400 5E1.5", for people
//   encodeLineFormat(line, format)  the format's flags and speed in `line`;
//                                   false when the speed has no name
//   setRawLine(fd, format)          the raw line with `format` (nullptr: the
//                                   tty's own speed, 8N1); false with errno
//                                   when the tty refuses
//   setLineAtCustomSpeed(fd, flags, speed)   the line's flags and termios2's
//                                   BOTHER speed, both directions, one call
#include <cstdint>
#include <string>

struct termios;

namespace platform {

struct LineFormat {
  uint32_t speed;  // bits per second
  int dataBits;    // 5 to 8
  char parity;     // 'N' none, 'O' odd, 'E' even, 'M' mark, 'S' space
  int stopBits;    // 1 or 2 (2 stands for 1.5 with 5 data bits)
  bool operator==(const LineFormat&) const = default;
};

// A termios line's four flag words and its read settings, which the C
// library's termios and the kernel's termios2 hold alike.
struct LineFlags {
  uint32_t input, output, control, local;
  uint8_t minimum, time;  // VMIN, VTIME
};

LineFormat lineFormatOf(uint16_t divisor, uint8_t lcr);
std::string lineFormatText(const LineFormat& format);
bool encodeLineFormat(termios& line, const LineFormat& format);
bool setRawLine(int fd, const LineFormat* format);
bool setLineAtCustomSpeed(int fd, const LineFlags& flags, uint32_t speed);

}  // namespace platform
