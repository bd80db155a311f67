#pragma once
// A tty device node as TtyDevice's calls (tty_device.h): /dev/ttyS*,
// /dev/ttyUSB*, /dev/ttyACM*, a pseudo-terminal, or a link to one such as
// /dev/serial/by-id/..., opened anew by its path each time.
//
// Principles of operation:
// - open() opens the path without waiting for a carrier (O_NONBLOCK), checks
//   that it is a terminal and locks it (flock, as picocom and minicom lock
//   theirs, so either sees the other busy), and sets nothing: Linux raises
//   DTR and RTS as a tty opens (unless its saved speed is B0), before any
//   call of the opener can run, and the caller's next call sets the modem
//   lines, to keep that pulse short; setLine() makes it a raw line after.
// - EIO, ENODEV and ENXIO, and a read of 0 bytes (a hang-up), are `gone`;
//   ENOTTY and EINVAL (no such call on this device), EAGAIN (a full queue)
//   and the rest are `refused`.
//
// Calls:
//   KernelTty(path)   a device not yet opened; the TtyDevice calls
#include <string>

#include "machine/drivers/tty_device.h"

namespace platform {

class KernelTty final : public TtyDevice {
 public:
  explicit KernelTty(std::string path) : path_(std::move(path)) {}
  ~KernelTty() override { close(); }
  KernelTty(const KernelTty&) = delete;
  KernelTty& operator=(const KernelTty&) = delete;

  bool open(std::string& error) override;
  void close() override;
  int descriptor() const override { return fd_; }
  Outcome setModemLines(bool dtr, bool rts) override;
  Outcome setLine(const LineFormat* format) override;
  Outcome read(uint8_t* into, size_t size, size_t& got) override;
  Outcome write(uint8_t byte) override;
  Outcome outputQueued(int& bytes) override;
  Outcome modemLines(int& lines) override;
  Outcome flush(bool input, bool output) override;

 private:
  std::string path_;
  int fd_ = -1;
};

}  // namespace platform
