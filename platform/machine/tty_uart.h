#pragma once
// A 16550 UART emulated over a termios tty (a serial port's /dev/ttyS*, a
// USB adapter's /dev/ttyUSB*, a pseudo-terminal), register for register.
//
// Principles of operation:
// - Registers by offset, as the 16550 has them:
//     0  read: receive buffer (the next byte of the read-ahead; the last one
//        again when none waits); write: transmit, one write() to the tty.
//        With line control bit 7 (DLAB): divisor latch low byte.
//     1  interrupt enable, kept and read back, driving nothing; with DLAB:
//        divisor latch high byte.
//     2  read: interrupt identification, none pending (0x01, with 0xC0 while
//        the FIFOs are on); write: FIFO control, bit 0 FIFOs on, and while
//        on, bit 1 empties the receive side (tcflush of the input and the
//        read-ahead) and bit 2 the transmit side (tcflush of the output).
//     3  line control: data bits, stop bits, parity (mark and space too),
//        DLAB. Break (bit 6) is kept but not sent.
//     4  modem control: DTR and RTS set on the tty's modem lines (TIOCMSET)
//        when written; OUT1, OUT2 and loopback kept only; reads give bits
//        0 to 4, bits 5 to 7 read 0 as on a 16550.
//     5  line status: bit 0 data ready, from a read-ahead that never waits;
//        bits 5 and 6 (transmit holding and transmitter empty) while the
//        tty's output queue is empty (TIOCOUTQ). No error bits.
//     6  modem status: CTS, DSR, RI and DCD from TIOCMGET, with their
//        changes since the last read in bits 0 to 3 (0 where the tty has no
//        modem lines).
//     7  scratch, kept.
// - The divisor and line control go to the tty (see tty_line.h) whenever a
//   write changes them: speed 115200 / divisor. A divisor of 0 sets nothing.
// - The read-ahead takes what the tty holds when data ready is asked or the
//   receive buffer read with nothing taken; bytes stay in the kernel's
//   buffer until then, so none is lost between polls.
// - A device that goes away (a USB adapter pulled, a pseudo-terminal's far
//   end closed, a read or write error) makes the line silent for good: no
//   data ready, transmitter empty, bytes written dropped. silent() tells.
//
// Calls:
//   TtyUart::open(path, error)  opens and locks the tty (flock, so other
//                               programs that lock it see it busy) and makes
//                               it raw; nullptr and one line in `error`
//   read(offset), write(offset, value)   a register access, offset 0 to 7
//   silent()                    the device has gone away
//   descriptor()                the tty, to wait on for input (-1 when silent)
//   describe()                  the device and its state for people:
//                               "/dev/ttyUSB0 9600 8N1" (the speed and
//                               frame once the UART has set them)
//   changes()                   counts the changes of what describe() says
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "machine/tty_line.h"

namespace platform {

class TtyUart {
 public:
  static std::unique_ptr<TtyUart> open(const std::string& path, std::string& error);
  ~TtyUart();
  TtyUart(const TtyUart&) = delete;
  TtyUart& operator=(const TtyUart&) = delete;

  uint8_t read(int offset);
  void write(int offset, uint8_t value);
  bool silent() const { return fd_ < 0; }
  int descriptor() const { return fd_; }
  std::string describe() const;
  uint32_t changes() const { return changes_; }

 private:
  TtyUart(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  bool divisorLatch() const { return lcr_ & 0x80; }
  uint8_t receive();
  void transmit(uint8_t value);
  bool dataReady();
  void fillReadAhead();
  uint8_t lineStatus();
  uint8_t modemStatus();
  void fifoControl(uint8_t value);
  void lineChanged();
  void modemControl(uint8_t value);
  void goSilent();

  int fd_;
  std::string path_;
  uint32_t changes_ = 0;
  uint8_t dll_ = 0, dlm_ = 0, ier_ = 0, lcr_ = 0, mcr_ = 0, scratch_ = 0, msr_ = 0;
  bool fifos_ = false;
  uint8_t lastReceived_ = 0;
  LineFormat applied_{};
  std::array<uint8_t, 4096> readAhead_{};
  size_t next_ = 0, end_ = 0;  // the bytes of readAhead_ not yet taken
};

}  // namespace platform
