/*
 * Turns register reads and writes into system calls on one non-blocking tty descriptor. read() and
 * write() pick the register by offset, with bit 7 of line control switching offsets 0 and 1 to the
 * divisor latch. Received bytes pass through a read-ahead buffer that is refilled only once it is
 * empty. A call that finds the device gone ends in goSilent(), after which fd_ is -1, so helpers
 * test silent() before touching the descriptor.
 */
#include "machine/tty_uart.h"

#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "machine/device_open.h"

namespace platform {

namespace {

constexpr uint8_t kDataReady = 0x01, kTransmitterEmpty = 0x60;
constexpr uint8_t kDtr = 0x01, kRts = 0x02, kModemControlBits = 0x1F;
constexpr uint8_t kNoInterrupt = 0x01, kFifosOn = 0xC0;

// A failure that means the device is gone, not one it does not support.
bool deviceGone(int problem) { return problem != ENOTTY && problem != EINVAL; }

}  // namespace

std::unique_ptr<TtyUart> TtyUart::open(const std::string& path, std::string& error) {
  int fd = openDevice(path, O_RDWR | O_NONBLOCK, error);
  if (fd < 0) return nullptr;
  termios probe{};
  // The checks run in this order so that a tty locked elsewhere is refused before makeRawLine()
  // changes its settings.
  if (tcgetattr(fd, &probe) != 0) {
    error = deviceError(path, "not a terminal (a serial port such as /dev/ttyS0 or /dev/ttyUSB0 is)");
  } else if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    error = deviceError(path, "busy: another program (a terminal program, a modem manager) is using it");
  } else if (!makeRawLine(fd)) {
    error = deviceError(path, std::string("cannot set the line: ") + std::strerror(errno));
  } else {
    // The constructor is private, so std::make_unique cannot reach it.
    return std::unique_ptr<TtyUart>(new TtyUart(fd, path));
  }
  close(fd);
  return nullptr;
}

TtyUart::~TtyUart() {
  if (fd_ >= 0) close(fd_);
}

std::string TtyUart::describe() const {
  if (silent()) return path_ + " gone, the line is silent";
  return applied_.speed == 0 ? path_ : path_ + " " + lineFormatText(applied_);
}

uint8_t TtyUart::read(int offset) {
  switch (offset) {
    case 0:
      return divisorLatch() ? dll_ : receive();
    case 1:
      return divisorLatch() ? dlm_ : ier_;
    case 2:
      return kNoInterrupt | (fifos_ ? kFifosOn : 0);
    case 3:
      return lcr_;
    case 4:
      return mcr_;
    case 5:
      return lineStatus();
    case 6:
      return modemStatus();
    default:
      return scratch_;
  }
}

void TtyUart::write(int offset, uint8_t value) {
  switch (offset) {
    case 0:
      if (!divisorLatch()) return transmit(value);
      dll_ = value;
      return lineChanged();
    case 1:
      if (!divisorLatch()) {
        ier_ = value & 0x0F;
        return;
      }
      dlm_ = value;
      return lineChanged();
    case 2:
      return fifoControl(value);
    case 3:
      lcr_ = value;
      return lineChanged();
    case 4:
      return modemControl(value);
    case 5:
    case 6:
      return;  // line and modem status are read-only
    default:
      scratch_ = value;
  }
}

uint8_t TtyUart::receive() {
  // With "AB" buffered, next_ goes 0, 1, 2; at 2 it equals end_ and the next call tries a refill.
  if (dataReady()) lastReceived_ = readAhead_[next_++];
  return lastReceived_;
}

void TtyUart::transmit(uint8_t value) {
  if (silent()) return;
  ssize_t written;
  do written = ::write(fd_, &value, 1);
  while (written < 0 && errno == EINTR);
  // A full output queue loses the byte, as a full transmit FIFO would.
  if (written < 0 && errno != EAGAIN) goSilent();
}

bool TtyUart::dataReady() {
  if (next_ == end_) fillReadAhead();
  return next_ < end_;
}

// Call only with the read-ahead used up, since a read overwrites it from the start. EAGAIN leaves
// next_ equal to end_, which means no data.
void TtyUart::fillReadAhead() {
  if (silent()) return;
  ssize_t got;
  do got = ::read(fd_, readAhead_.data(), readAhead_.size());
  while (got < 0 && errno == EINTR);
  if (got > 0) {
    next_ = 0;
    end_ = static_cast<size_t>(got);
  } else if (got == 0 || errno != EAGAIN) {
    goSilent();  // hung up, or failing
  }
}

uint8_t TtyUart::lineStatus() {
  uint8_t status = dataReady() ? kDataReady : 0;
  int queued = 0;
  // silent() is asked again because dataReady() may just have closed the descriptor. A tty that
  // does not support the query leaves queued at 0 and so counts as empty.
  if (!silent() && ioctl(fd_, TIOCOUTQ, &queued) != 0 && deviceGone(errno)) goSilent();
  if (silent() || queued == 0) status |= kTransmitterEmpty;
  return status;
}

uint8_t TtyUart::modemStatus() {
  int lines = 0;
  if (!silent() && ioctl(fd_, TIOCMGET, &lines) != 0) {
    if (deviceGone(errno)) goSilent();
    lines = 0;
  }
  uint8_t now = static_cast<uint8_t>(((lines & TIOCM_CTS) ? 0x10 : 0) | ((lines & TIOCM_DSR) ? 0x20 : 0) |
                                     ((lines & TIOCM_RNG) ? 0x40 : 0) | ((lines & TIOCM_CD) ? 0x80 : 0));
  // Each line's change bit sits four below its state bit: CTS going on from msr_ 0 gives now 0x10
  // and changed 0x01, so this read returns 0x11 and the next 0x10.
  uint8_t changed = static_cast<uint8_t>((now ^ msr_) >> 4);
  // Bit 2 marks only the trailing edge of the ring indicator.
  if ((now & 0x40) != 0) changed &= ~0x04;
  msr_ = now;
  return now | (changed & 0x0F);
}

void TtyUart::fifoControl(uint8_t value) {
  fifos_ = value & 0x01;
  if (!fifos_ || silent()) return;
  if (value & 0x02) {
    tcflush(fd_, TCIFLUSH);
    next_ = end_ = 0;
  }
  if (value & 0x04) tcflush(fd_, TCOFLUSH);
}

void TtyUart::lineChanged() {
  uint16_t divisor = static_cast<uint16_t>(dlm_ << 8 | dll_);
  // Divisor 12 gives 115200 / 12 = 9600. A format equal to the applied one makes no system call
  // and leaves changes_ alone.
  if (divisor == 0 || silent()) return;
  LineFormat format = lineFormatOf(divisor, lcr_);
  if (format == applied_) return;
  if (!applyLineFormat(fd_, format) && deviceGone(errno)) return goSilent();
  applied_ = format;
  ++changes_;
}

void TtyUart::modemControl(uint8_t value) {
  mcr_ = value & kModemControlBits;
  if (silent()) return;
  int lines = ((mcr_ & kDtr) ? TIOCM_DTR : 0) | ((mcr_ & kRts) ? TIOCM_RTS : 0);
  if (ioctl(fd_, TIOCMSET, &lines) != 0 && deviceGone(errno)) goSilent();
}

// Needs an open descriptor. Unread bytes are discarded, while lastReceived_ stays for later
// receive buffer reads.
void TtyUart::goSilent() {
  close(fd_);
  fd_ = -1;
  next_ = end_ = 0;
  ++changes_;
}

}  // namespace platform
