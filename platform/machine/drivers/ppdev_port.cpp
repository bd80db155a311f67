/*
 * Claims a parallel port and carries each register access out as one ioctl. The first failure is
 * kept in failure_ and blocks later register ioctls, so the owner has to look at failure() after
 * an access to learn of it. When the claim is refused, the drivers registered on the port are
 * looked up to name the holder.
 */
#include "machine/drivers/ppdev_port.h"

#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "machine/drivers/device_open.h"

namespace platform {

namespace {

// The drivers registered on the port, as the parport layer lists them
// (/proc/sys/dev/parport/parportN/devices/lp): "lp", or empty.
std::string driversOn(const std::string& path) {
  std::error_code ignored;
  // Follows links, so a link to /dev/parport0 still yields the name parport0. Errors go to
  // `ignored`, and a path that can't be resolved ends in an empty list.
  std::filesystem::path node = std::filesystem::canonical(path, ignored);
  std::filesystem::path listed = "/proc/sys/dev/parport/" + node.filename().string() + "/devices";
  std::string names;
  for (const auto& entry : std::filesystem::directory_iterator(listed, ignored)) {
    std::string name = entry.path().filename().string();
    // "active" is the parport layer's own entry in this directory, not a driver.
    if (name != "active") names += (names.empty() ? "" : ", ") + name;
  }
  return names;
}

std::string claimRefused(const std::string& path, int problem) {
  if (problem == ENOTTY || problem == EINVAL)
    return deviceError(path, "not a parallel port of the ppdev driver (/dev/parport0 is one; modprobe ppdev)");
  // ENXIO and EBUSY are the errors that can mean another driver has the port, so only they lead to
  // the search for a holder.
  if (problem != ENXIO && problem != EBUSY)
    return deviceError(path, std::string("cannot claim the port: ") + std::strerror(problem));
  std::string holders = driversOn(path);
  if (holders.empty()) return deviceError(path, "cannot be claimed: no such port, or another driver holds it");
  return deviceError(path, "held by the driver " + holders + ": free it with `sudo rmmod " + holders +
                               "` (a line `blacklist lp` in /etc/modprobe.d keeps the printer driver off)");
}

}  // namespace

std::unique_ptr<PpdevPort> PpdevPort::open(const std::string& path, std::string& error) {
  int fd = openDevice(path, O_RDWR, error);
  if (fd < 0) return nullptr;
  // PPEXCL has to precede PPCLAIM, because the claim registers the device with the exclusive flag
  // set by then.
  if (ioctl(fd, PPEXCL) != 0 || ioctl(fd, PPCLAIM) != 0) {
    // errno is passed on before close() can change it.
    error = claimRefused(path, errno);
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
  // Also the result when no ioctl runs, after release() or an earlier failure.
  uint8_t value = 0xFF;
  if (fd_ >= 0 && failure_.empty() && ioctl(fd_, request, &value) != 0)
    failure_ = deviceError(path_, std::string("reading the ") + name + " register failed: " + std::strerror(errno));
  return value;
}

// The descriptor doubles as the claimed flag, so a second call, such as the destructor's, returns
// at once. PPRELEASE needs it still open.
void PpdevPort::release() {
  if (fd_ < 0) return;
  ioctl(fd_, PPRELEASE);
  close(fd_);
  fd_ = -1;
}

}  // namespace platform
