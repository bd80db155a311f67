/*
 * Makes each operation one system call on fd_ and sorts its result into an Outcome by errno. fd_
 * is -1 until open() succeeds and after close(); a call made then fails with EBADF and counts as
 * refused.
 */
#include "machine/drivers/kernel_tty.h"

#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "machine/drivers/device_open.h"

namespace platform {

namespace {

// What a failed call with errno `problem` says of the device.
TtyDevice::Outcome failure(int problem) {
  bool gone = problem == EIO || problem == ENODEV || problem == ENXIO;
  return gone ? TtyDevice::Outcome::gone : TtyDevice::Outcome::refused;
}

// Must wrap the system call directly, because a call in between could overwrite errno.
TtyDevice::Outcome outcomeOf(int result) { return result == 0 ? TtyDevice::Outcome::done : failure(errno); }

}  // namespace

bool KernelTty::open(std::string& error) {
  // The old descriptor has to go first: its flock() would make the new lock fail as busy, even
  // within one process.
  close();
  int fd = openDevice(path_, O_RDWR | O_NONBLOCK, error);
  if (fd < 0) return false;
  termios probe{};
  if (tcgetattr(fd, &probe) != 0) {
    error = deviceError(path_, "not a terminal (a serial port such as /dev/ttyS0 or /dev/ttyUSB0 is)");
  } else if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    error = deviceError(path_, "busy: another program (a terminal program, a modem manager) is using it");
  } else {
    // Taken over only after both checks pass; otherwise the local descriptor is closed and the
    // object stays closed.
    fd_ = fd;
    return true;
  }
  ::close(fd);
  return false;
}

void KernelTty::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

TtyDevice::Outcome KernelTty::setModemLines(bool dtr, bool rts) {
  // TIOCMSET sets both lines at once, so a false argument lowers its line: (true, false) raises
  // DTR and drops RTS.
  int lines = (dtr ? TIOCM_DTR : 0) | (rts ? TIOCM_RTS : 0);
  return outcomeOf(ioctl(fd_, TIOCMSET, &lines));
}

TtyDevice::Outcome KernelTty::setLine(const LineFormat* format) {
  return setRawLine(fd_, format) ? Outcome::done : failure(errno);
}

TtyDevice::Outcome KernelTty::read(uint8_t* into, size_t size, size_t& got) {
  ssize_t n;
  do n = ::read(fd_, into, size);
  while (n < 0 && errno == EINTR);
  got = n > 0 ? static_cast<size_t>(n) : 0;
  // EAGAIN means only that nothing has arrived, so it counts as done with `got` 0.
  if (n > 0 || (n < 0 && errno == EAGAIN)) return Outcome::done;
  return n == 0 ? Outcome::gone : failure(errno);  // 0 bytes: hung up
}

TtyDevice::Outcome KernelTty::write(uint8_t byte) {
  ssize_t n;
  do n = ::write(fd_, &byte, 1);
  while (n < 0 && errno == EINTR);
  // A full queue gives EAGAIN, which failure() turns into refused. A result of 0 sets no errno, so
  // it is refused without a look at it.
  return n == 1 ? Outcome::done : n < 0 ? failure(errno) : Outcome::refused;
}

TtyDevice::Outcome KernelTty::outputQueued(int& bytes) { return outcomeOf(ioctl(fd_, TIOCOUTQ, &bytes)); }

TtyDevice::Outcome KernelTty::modemLines(int& lines) { return outcomeOf(ioctl(fd_, TIOCMGET, &lines)); }

TtyDevice::Outcome KernelTty::flush(bool input, bool output) {
  int which = input && output ? TCIOFLUSH : input ? TCIFLUSH : TCOFLUSH;
  return outcomeOf(tcflush(fd_, which));
}

}  // namespace platform
