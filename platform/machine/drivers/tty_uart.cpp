#include "machine/drivers/tty_uart.h"

#include <sys/ioctl.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "machine/drivers/device_open.h"
#include "machine/drivers/kernel_tty.h"

namespace platform {

namespace {

constexpr uint8_t kDataReady = 0x01, kTransmitterEmpty = 0x60;
constexpr uint8_t kDtr = 0x01, kRts = 0x02, kModemControlBits = 0x1F;
constexpr uint8_t kNoInterrupt = 0x01, kFifosOn = 0xC0;

std::string wallClockNow() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  char text[16];
  localtime_r(&now, &local);
  return std::strftime(text, sizeof text, "%H:%M:%S", &local) > 0 ? text : "";
}

}  // namespace

std::unique_ptr<TtyUart> TtyUart::open(const std::string& path, std::string& error) {
  return open(std::make_unique<KernelTty>(path), path, Clock::now, error);
}

std::unique_ptr<TtyUart> TtyUart::open(std::unique_ptr<TtyDevice> device, std::string path, Now now,
                                       std::string& error) {
  std::unique_ptr<TtyUart> uart(new TtyUart(std::move(device), std::move(path), now));
  if (!uart->device_->open(error)) return nullptr;
  if (!uart->setUpOpened()) {
    error = deviceError(uart->path_, std::string("cannot set the line: ") + std::strerror(errno));
    return nullptr;
  }
  return uart;
}

std::string TtyUart::describe() const {
  std::string text = unplugged_ ? "unplugged, waiting for " + path_ : path_;
  if (!unplugged_ && lineSet()) text += " " + lineFormatText(line_.format());
  if (!unplugged_ && !backAt_.empty()) text += ", back at " + backAt_;
  if (dropped_ > 0) text += ", " + std::to_string(dropped_) + (dropped_ == 1 ? " byte" : " bytes") + " dropped";
  return text;
}

uint8_t TtyUart::read(int offset) {
  if (unplugged_) lookForDevice();
  switch (offset) {
    case 0: return divisorLatch() ? dll_ : receive();
    case 1: return divisorLatch() ? dlm_ : ier_;
    case 2: return kNoInterrupt | (fifos_ ? kFifosOn : 0);
    case 3: return lcr_;
    case 4: return mcr_;
    case 5: return lineStatus();
    case 6: return modemStatus();
    default: return scratch_;
  }
}

void TtyUart::write(int offset, uint8_t value) {
  if (unplugged_) lookForDevice();
  if (line_.write(offset, value)) lineChanged();
  switch (offset) {
    case 0:
      if (!divisorLatch()) return transmit(value);
      dll_ = value;
      return;
    case 1:
      if (divisorLatch()) dlm_ = value;
      else ier_ = value & 0x0F;
      return;
    case 2: return fifoControl(value);
    case 3: lcr_ = value; return;
    case 4: return modemControl(value);
    case 5:
    case 6: return;  // line and modem status are read-only
    default: scratch_ = value;
  }
}

uint8_t TtyUart::receive() {
  if (dataReady()) lastReceived_ = readAhead_[next_++];
  return lastReceived_;
}

void TtyUart::transmit(uint8_t value) {
  if (unplugged_) return drop();
  TtyDevice::Outcome sent = device_->write(value);
  // A full output queue loses the byte, as a full transmit FIFO would.
  if (sent != TtyDevice::Outcome::done) drop();
  stillThere(sent);
}

bool TtyUart::dataReady() {
  if (next_ == end_) fillReadAhead();
  return next_ < end_;
}

void TtyUart::fillReadAhead() {
  if (unplugged_) return;
  size_t got = 0;
  if (!stillThere(device_->read(readAhead_.data(), readAhead_.size(), got)) || got == 0) return;
  next_ = 0;
  end_ = got;
}

uint8_t TtyUart::lineStatus() {
  uint8_t status = dataReady() ? kDataReady : 0;
  int queued = 0;
  if (!unplugged_) stillThere(device_->outputQueued(queued));
  if (unplugged_ || queued == 0) status |= kTransmitterEmpty;
  return status;
}

uint8_t TtyUart::modemStatus() {
  int lines = 0;
  if (!unplugged_) {
    TtyDevice::Outcome read = device_->modemLines(lines);
    if (read != TtyDevice::Outcome::done) lines = 0;
    stillThere(read);
  }
  uint8_t now = static_cast<uint8_t>(((lines & TIOCM_CTS) ? 0x10 : 0) | ((lines & TIOCM_DSR) ? 0x20 : 0) |
                                     ((lines & TIOCM_RNG) ? 0x40 : 0) | ((lines & TIOCM_CD) ? 0x80 : 0));
  uint8_t changed = static_cast<uint8_t>((now ^ msr_) >> 4);
  // Bit 2 marks only the trailing edge of the ring indicator.
  if ((now & 0x40) != 0) changed &= ~0x04;
  msr_ = now;
  return now | (changed & 0x0F);
}

void TtyUart::fifoControl(uint8_t value) {
  fifos_ = value & 0x01;
  if (!fifos_) return;
  if (value & 0x02) next_ = end_ = 0;
  if (!unplugged_ && (value & 0x06)) stillThere(device_->flush(value & 0x02, value & 0x04));
}

void TtyUart::lineChanged() {
  ++changes_;
  if (!unplugged_) stillThere(device_->setLine(&line_.format()));
}

void TtyUart::modemControl(uint8_t value) {
  mcr_ = value & kModemControlBits;
  if (!unplugged_ && (mcr_ & (kDtr | kRts)) != modemLinesSet_) stillThere(setModemLines());
}

TtyDevice::Outcome TtyUart::setModemLines() {
  modemLinesSet_ = mcr_ & (kDtr | kRts);
  return device_->setModemLines(mcr_ & kDtr, mcr_ & kRts);
}

bool TtyUart::setUpOpened() {
  // The modem lines first: the open has just raised DTR and RTS.
  if (setModemLines() == TtyDevice::Outcome::gone) return false;
  return device_->setLine(lineSet() ? &line_.format() : nullptr) == TtyDevice::Outcome::done;
}

bool TtyUart::stillThere(TtyDevice::Outcome outcome) {
  if (outcome == TtyDevice::Outcome::gone) unplug();
  return !unplugged_;
}

void TtyUart::unplug() {
  device_->close();
  unplugged_ = true;
  nextLook_ = now_() + kReopenPace;
  ++changes_;
}

void TtyUart::lookForDevice() {
  Clock::time_point now = now_();
  if (now < nextLook_) return;
  nextLook_ = now + kReopenPace;
  std::string error;
  if (!device_->open(error)) return;
  if (!setUpOpened()) return device_->close();
  unplugged_ = false;
  backAt_ = wallClockNow();
  ++changes_;
}

void TtyUart::drop() {
  ++dropped_;
  ++changes_;
}

}  // namespace platform
