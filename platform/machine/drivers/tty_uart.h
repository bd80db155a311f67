#pragma once
// A 16550 UART emulated over a termios tty (a serial port's /dev/ttyS*, a
// USB adapter's /dev/ttyUSB*, a pseudo-terminal), register for register,
// that outlives the device: pulled out and plugged back, it carries the
// line again.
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
//        on, bit 1 empties the receive side (the tty's input and the
//        read-ahead) and bit 2 the transmit side (the tty's output).
//     3  line control: data bits, stop bits, parity (mark and space too),
//        DLAB. Break (bit 6) is kept but not sent.
//     4  modem control: DTR and RTS set on the tty's modem lines when they
//        change; OUT1, OUT2 and loopback kept only; reads give bits 0 to 4,
//        bits 5 to 7 read 0 as on a 16550.
//     5  line status: bit 0 data ready, from a read-ahead that never waits;
//        bits 5 and 6 (transmit holding and transmitter empty) while the
//        tty's output queue is empty. No error bits.
//     6  modem status: CTS, DSR, RI and DCD from the tty's modem lines, with
//        their changes since the last read in bits 0 to 3 (0 where the tty
//        has no modem lines).
//     7  scratch, kept.
// - Speed (115200 / divisor) and frame go to the tty as one change when the
//   divisor latch closes (a line control write with DLAB clear) and differ
//   from what it has: the frame the latch is opened with (often 5 bits)
//   never reaches the device (uart_line_watch.h). A divisor of 0 sets
//   nothing.
// - The modem lines and the line settings are the first calls on every
//   open, before any byte moves: DTR and RTS as the modem control register
//   holds them (off from reset, as on a 16550), then the raw line at the
//   UART's speed and frame (the tty's own speed until the program sets
//   one).
// - The read-ahead takes what the tty holds when data ready is asked or the
//   receive buffer read with nothing taken; bytes stay in the kernel's
//   buffer until then, so none is lost between polls.
// - A device that goes away (a USB adapter pulled, a pseudo-terminal's far
//   end closed: a call that fails with EIO, ENODEV or ENXIO, or a hang-up)
//   is a dead line, as with the cable pulled: nothing more received (what
//   the read-ahead holds is still read, as a FIFO's bytes would be),
//   transmitter empty, bytes written dropped and counted. Its descriptor is
//   closed at once, so the kernel can give a returning adapter the same
//   name. From then on a register access tries the path again, at most
//   once every kReopenPace, and the first open that succeeds carries the
//   line again with the UART's settings of that moment.
//
// Calls:
//   TtyUart::open(path, error)  opens the tty (kernel_tty.h) and sets its
//                               lines; nullptr and one line in `error`
//   TtyUart::open(device, path, now, error)   the same on any TtyDevice,
//                               with `now` the clock that paces reopening
//   read(offset), write(offset, value)   a register access, offset 0 to 7
//   unplugged()                 the device is away, the line dead
//   dropped()                   bytes written and lost: while unplugged, or
//                               to a full output queue
//   descriptor()                the tty to wait on with poll(), -1 while
//                               unplugged
//   describe()                  the device and its state for people:
//                               "/dev/ttyUSB0 9600 8N1" (the speed and
//                               frame once the UART has set them), "unplugged,
//                               waiting for /dev/ttyUSB0", and once back
//                               ", back at 14:02:31"; ", N bytes dropped"
//                               after any loss
//   changes()                   counts the changes of what describe() says
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "machine/drivers/tty_device.h"
#include "machine/drivers/tty_line.h"
#include "machine/uart_line_watch.h"

namespace platform {

class TtyUart {
 public:
  using Clock = std::chrono::steady_clock;
  using Now = Clock::time_point (*)();
  static constexpr std::chrono::milliseconds kReopenPace{250};

  static std::unique_ptr<TtyUart> open(const std::string& path, std::string& error);
  static std::unique_ptr<TtyUart> open(std::unique_ptr<TtyDevice> device, std::string path, Now now,
                                       std::string& error);
  TtyUart(const TtyUart&) = delete;
  TtyUart& operator=(const TtyUart&) = delete;

  uint8_t read(int offset);
  void write(int offset, uint8_t value);
  bool unplugged() const { return unplugged_; }
  uint64_t dropped() const { return dropped_; }
  int descriptor() const { return unplugged_ ? -1 : device_->descriptor(); }
  std::string describe() const;
  uint32_t changes() const { return changes_; }

 private:
  TtyUart(std::unique_ptr<TtyDevice> device, std::string path, Now now)
      : device_(std::move(device)), path_(std::move(path)), now_(now) {}
  bool divisorLatch() const { return lcr_ & 0x80; }
  uint8_t receive();
  void transmit(uint8_t value);
  bool dataReady();
  void fillReadAhead();
  uint8_t lineStatus();
  uint8_t modemStatus();
  void fifoControl(uint8_t value);
  bool lineSet() const { return line_.format().speed != 0; }
  void lineChanged();
  void modemControl(uint8_t value);
  TtyDevice::Outcome setModemLines();
  bool setUpOpened();
  bool stillThere(TtyDevice::Outcome outcome);
  void unplug();
  void lookForDevice();
  void drop();

  std::unique_ptr<TtyDevice> device_;
  std::string path_;
  Now now_;
  bool unplugged_ = false;
  Clock::time_point nextLook_{};
  std::string backAt_;  // the wall-clock time the device last came back
  uint64_t dropped_ = 0;
  uint32_t changes_ = 0;
  uint8_t dll_ = 0, dlm_ = 0, ier_ = 0, lcr_ = 0, mcr_ = 0, scratch_ = 0, msr_ = 0;
  uint8_t modemLinesSet_ = 0;  // DTR and RTS as the device has them
  bool fifos_ = false;
  uint8_t lastReceived_ = 0;
  UartLineWatch line_;  // the speed and frame the registers give
  std::array<uint8_t, 4096> readAhead_{};
  size_t next_ = 0, end_ = 0;  // the bytes of readAhead_ not yet taken
};

}  // namespace platform
