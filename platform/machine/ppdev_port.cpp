#include "machine/ppdev_port.h"

#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "machine/device_open.h"

namespace platform {

std::unique_ptr<PpdevPort> PpdevPort::open(const std::string& path, std::string& error) {
  int fd = openDevice(path, O_RDWR, error);
  if (fd < 0) return nullptr;
  if (ioctl(fd, PPEXCL) != 0 || ioctl(fd, PPCLAIM) != 0) {
    int problem = errno;
    if (problem == ENOTTY || problem == EINVAL)
      error = deviceError(path, "not a parallel port of the ppdev driver (/dev/parport0 is one; modprobe ppdev)");
    else if (problem == ENXIO || problem == EBUSY)
      error = deviceError(path, "held by another driver, the printer driver lp for one; free it with "
                                "`sudo rmmod lp` (and keep lp from loading at boot)");
    else
      error = deviceError(path, std::string("cannot claim the port: ") + std::strerror(problem));
    close(fd);
    return nullptr;
  }
  return std::unique_ptr<PpdevPort>(new PpdevPort(fd, path));
}

void PpdevPort::writeData(uint8_t value) {
  if (fd_ >= 0 && failure_.empty() && ioctl(fd_, PPWDATA, &value) != 0)
    failure_ = deviceError(path_, std::string("writing the data register failed: ") + std::strerror(errno));
}

uint8_t PpdevPort::readData() { return readRegister(PPRDATA, "data"); }
uint8_t PpdevPort::readStatus() { return readRegister(PPRSTATUS, "status"); }

uint8_t PpdevPort::readRegister(unsigned long request, const char* name) {
  // The caller gets 0xFF when the port is released, has failed before, or fails now.
  uint8_t value = 0xFF;
  if (fd_ >= 0 && failure_.empty() && ioctl(fd_, request, &value) != 0)
    failure_ = deviceError(path_, std::string("reading the ") + name + " register failed: " + std::strerror(errno));
  return value;
}

void PpdevPort::release() {
  if (fd_ < 0) return;
  ioctl(fd_, PPRELEASE);
  close(fd_);
  // The destructor calls release() again; -1 makes that second call return at once.
  fd_ = -1;
}

}  // namespace platform
