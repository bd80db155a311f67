/*
 * Translates a UART's divisor and line control byte into a format, and a format into termios
 * flags. setRawLine() starts from the tty's current settings, makes them raw, adds the format and
 * applies it all at once, through termios2 when the speed has no name.
 */
#include "machine/drivers/tty_line.h"

#include <termios.h>

namespace platform {

namespace {

tcflag_t characterSize(int dataBits) {
  switch (dataBits) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    default: return CS8;
  }
}

tcflag_t parityFlags(char parity) {
  switch (parity) {
    case 'O': return PARENB | PARODD;
    case 'E': return PARENB;
    // CMSPAR fixes the parity bit: at 1 with PARODD, at 0 without.
    case 'M': return PARENB | CMSPAR | PARODD;
    case 'S': return PARENB | CMSPAR;
    default: return 0;
  }
}

constexpr uint32_t kUartClockRate = 115200;  // 1.8432 MHz over 16 clocks a bit

}  // namespace

LineFormat lineFormatOf(uint16_t divisor, uint8_t lcr) {
  // Line control bits 3 to 5: parity enable, even, stick.
  static constexpr char kParity[8] = {'N', 'O', 'N', 'E', 'N', 'M', 'N', 'S'};
  // Divisor 48 with lcr 0x1C gives 115200 / 48 = 2400, 5 data bits, parity index 3 ('E') and 2
  // stop bits: "2400 5E1.5".
  return {kUartClockRate / divisor, 5 + (lcr & 0x03), kParity[(lcr >> 3) & 0x07], (lcr & 0x04) ? 2 : 1};
}

std::string lineFormatText(const LineFormat& format) {
  // Two stop bits with five data bits are one and a half.
  const char* stop = format.stopBits == 1 ? "1" : format.dataBits == 5 ? "1.5" : "2";
  return std::to_string(format.speed) + " " + std::to_string(format.dataBits) + format.parity + stop;
}

bool encodeLineFormat(termios& line, const LineFormat& format) {
  // Old bits are cleared first, as the new ones are ORed in.
  line.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
  line.c_cflag |= characterSize(format.dataBits) | parityFlags(format.parity) | (format.stopBits == 2 ? CSTOPB : 0);
  return cfsetspeed(&line, format.speed) == 0;
}

bool setRawLine(int fd, const LineFormat* format) {
  termios line{};
  if (tcgetattr(fd, &line) != 0) return false;
  // Has to precede encodeLineFormat(), since it resets the line to 8 bits without parity.
  cfmakeraw(&line);
  line.c_cflag |= CLOCAL | CREAD;
  line.c_cflag &= ~HUPCL;
  line.c_cc[VMIN] = 1;
  line.c_cc[VTIME] = 0;
  if (format == nullptr || encodeLineFormat(line, *format)) return tcsetattr(fd, TCSANOW, &line) == 0;
  // Though the speed was refused, the frame bits are already in c_cflag.
  LineFlags flags{line.c_iflag, line.c_oflag, line.c_cflag, line.c_lflag, line.c_cc[VMIN], line.c_cc[VTIME]};
  return setLineAtCustomSpeed(fd, flags, format->speed);
}

}  // namespace platform
