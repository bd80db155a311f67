#pragma once
// The printer port's data and status registers through the kernel's ppdev
// driver (/dev/parportN), for a user in the group lp instead of root.
//
// Principles of operation:
// - open() asks for the port alone (PPEXCL) and claims it (PPCLAIM) once:
//   another driver registered on it (the printer driver lp) would otherwise
//   share the lines between the program's bus cycles. The claim is held
//   until release() (PPRELEASE); the kernel releases it too when the
//   process ends any other way.
// - Data register writes are PPWDATA, its reads PPRDATA (the latched byte,
//   the port driving its data lines forward); status register reads are
//   PPRSTATUS. Writes to the status register do nothing, as on the port.
// - An ioctl that fails mid-run is reported through failure(): the lines
//   can no longer be trusted.
//
// Calls:
//   PpdevPort::open(path, error)  nullptr and one line in `error`
//   writeData(value), readData(), readStatus()
//   failure()                     empty, or the line saying what failed
//   release()                     PPRELEASE and close; later calls do nothing
//   describe()                    "/dev/parport0 claimed", for people
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class PpdevPort {
 public:
  static std::unique_ptr<PpdevPort> open(const std::string& path, std::string& error);
  ~PpdevPort() { release(); }
  PpdevPort(const PpdevPort&) = delete;
  PpdevPort& operator=(const PpdevPort&) = delete;

  void writeData(uint8_t value);
  uint8_t readData();
  uint8_t readStatus();
  const std::string& failure() const { return failure_; }
  void release();
  std::string describe() const { return path_ + (fd_ >= 0 ? " claimed" : " released"); }

 private:
  PpdevPort(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  uint8_t readRegister(unsigned long request, const char* name);

  int fd_;
  std::string path_;
  std::string failure_;
};

}  // namespace platform
