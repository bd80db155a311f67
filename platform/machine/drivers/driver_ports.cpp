/*
 * Routes each port access to the device mapped there, trying the UARTs first, then the printer,
 * the interrupt mask and the keyboard ports. What matches none of them falls through to
 * unmapped(), which ends the program. Devices keep their failures to themselves, so checkDevices()
 * runs after each device access to stop on a stored failure and to tell the host when a device's
 * settings have changed.
 */
#include "machine/drivers/driver_ports.h"

#include <cstdio>

namespace platform {

namespace {

constexpr uint16_t kPrinterData = 0x378, kPrinterStatus = 0x379;
constexpr uint16_t kInterruptMask = 0x21;
constexpr uint16_t kKeyboardData = 0x60, kKeyboardStatus = 0x64;
constexpr uint8_t kControllerIdle = 0x14, kInputBufferFull = 0x02;
constexpr uint16_t kUsualComBase[4] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
constexpr int kUartRegisters = 8;

// The COM slot whose usual registers hold `port`, or -1.
int comSlotOf(uint16_t port) {
  // Port 0x2FD lies in 0x2F8 to 0x2FF, so it gives slot 1. The four ranges don't overlap, so the
  // order of the search doesn't matter.
  for (int com = 0; com < 4; ++com)
    if (port >= kUsualComBase[com] && port < kUsualComBase[com] + kUartRegisters) return com;
  return -1;
}

// The option that maps `port`, for the line that ends a program using it.
std::string optionFor(uint16_t port) {
  if (port == kPrinterData || port == kPrinterStatus) return std::string(kLpt1Option) + " /dev/parportN";
  // The slot counts from 0 and the option from 1: port 0x2F8 is slot 1 and gives "--com2 DEVICE".
  if (int com = comSlotOf(port); com >= 0) return comOption(com) + " DEVICE";
  if (port == kInterruptMask) return "--com1 DEVICE (or --com2 to --com4)";
  if (port == kKeyboardData) return std::string(kKeyboardOption) + " /dev/ttyN";
  // Empty tells unmapped() that no option would help, as for a write to 0x64.
  return "";
}

}  // namespace

std::unique_ptr<DriverPorts> DriverPorts::open(const DeviceMap& map, std::string& error) {
  auto ports = std::make_unique<DriverPorts>();
  // Returning nullptr here or below destroys `ports`, and with it the devices already opened, so a
  // refused map leaves no printer port claimed.
  if (!map.lpt1.empty() && !(ports->printer_ = PpdevPort::open(map.lpt1, error))) return nullptr;
  for (int com = 0; com < 4; ++com) {
    if (map.com[com].empty()) continue;
    if (!(ports->uarts_[com] = TtyUart::open(map.com[com], error))) return nullptr;
    // Filled in only once the tty is open, so the table names no slot without a UART behind it.
    ports->biosCom_[com] = kUsualComBase[com];
  }
  if (!map.keyboard.empty() && !(ports->keyboard_ = ConsoleKeyboard::open(map.keyboard, error))) return nullptr;
  return ports;
}

uint8_t DriverPorts::in(uint16_t port) {
  int offset = 0;
  if (TtyUart* uart = uartAt(port, offset)) {
    // comSlotOf() can't give -1 here, because uartAt() found a UART for the same port.
    uint8_t value = readUart(*uart, pacing_[comSlotOf(port)], offset);
    checkDevices();
    return value;
  }
  if (printer_ != nullptr && (port == kPrinterData || port == kPrinterStatus)) {
    uint8_t value = port == kPrinterData ? printer_->readData() : printer_->readStatus();
    checkDevices();
    return value;
  }
  if (port == kInterruptMask && uartsMapped()) return interruptMask_;
  // takeTypedKey() uses up the key, so one key typed makes one read give 0x16 and the next 0x14
  // again.
  if (port == kKeyboardStatus) return kControllerIdle | (host_->takeTypedKey() ? kInputBufferFull : 0);
  // Reads of 0x60 end here even with a keyboard mapped, as that mapping carries writes only.
  // unmapped() doesn't return, so no value is needed.
  unmapped(port, "read");
}

void DriverPorts::out(uint16_t port, uint8_t value) {
  int offset = 0;
  if (TtyUart* uart = uartAt(port, offset)) {
    // The pacing must hear of writes too, or a status read after one could be taken for idle
    // polling and made to wait.
    pacing_[comSlotOf(port)].wrote(offset);
    uart->write(offset, value);
    return checkDevices();
  }
  if (printer_ != nullptr && (port == kPrinterData || port == kPrinterStatus)) {
    if (port == kPrinterData) printer_->writeData(value);  // the status register takes no writes
    return checkDevices();
  }
  if (port == kInterruptMask && uartsMapped()) {
    interruptMask_ = value;
    return;
  }
  if (keyboard_ != nullptr && port == kKeyboardData) {
    keyboard_->write(value);
    return checkDevices();
  }
  unmapped(port, "written");
}

// A line status read right after one that showed nothing to do first waits
// for the tty or a key: with no write and no read since, only a byte that
// comes in can change it, and the tty is readable as soon as one has.
uint8_t DriverPorts::readUart(TtyUart& uart, LineStatusPacing& pacing, int offset) {
  // The wait comes before the read, so a byte that arrives meanwhile already shows in the value
  // returned.
  if (pacing.idleRead(offset)) host_->idle(uart.descriptor(), LineStatusPacing::kTtyWait);
  uint8_t value = uart.read(offset);
  pacing.accessed(offset, value);
  return value;
}

bool DriverPorts::uartsMapped() const {
  for (const auto& uart : uarts_)
    if (uart != nullptr) return true;
  return false;
}

void DriverPorts::release() {
  if (printer_ != nullptr) printer_->release();
}

// Sets `offset` only when it finds a UART: port 0x3FD with COM1 mapped gives 0x3FD - 0x3F8 = 5.
// Callers use it only after a non-null result.
TtyUart* DriverPorts::uartAt(uint16_t port, int& offset) {
  int com = comSlotOf(port);
  if (com < 0 || uarts_[com] == nullptr) return nullptr;
  offset = port - kUsualComBase[com];
  return uarts_[com].get();
}

// With the keyboard already mapped, a read of 0x60 gets the "no device" line, since naming
// --keyboard would ask for an option already given. snprintf() cuts a line longer than 159
// characters.
void DriverPorts::unmapped(uint16_t port, const char* access) {
  char line[160];
  std::string option = optionFor(port);
  // clang-format off
  if (option.empty() || (port == kKeyboardData && keyboard_ != nullptr))
    std::snprintf(line, sizeof line, "port 0x%x was %s, which pcrun maps onto no device", port, access);
  else
    std::snprintf(line, sizeof line, "port 0x%x was %s, which needs pcrun %s", port, access, option.c_str());
  // clang-format on
  host_->stop(line);
}

std::vector<std::string> DriverPorts::describe() const {
  std::vector<std::string> devices;
  if (printer_ != nullptr) devices.push_back("LPT1 " + printer_->describe());
  for (int com = 0; com < 4; ++com)
    if (uarts_[com] != nullptr) devices.push_back("COM" + std::to_string(com + 1) + " " + uarts_[com]->describe());
  if (keyboard_ != nullptr) devices.push_back("keyboard " + keyboard_->describe());
  return devices;
}

// One sum stands for all devices. It is compared only for inequality, so a counter that wraps past
// its maximum still shows as a change.
uint32_t DriverPorts::deviceChanges() const {
  uint32_t changes = keyboard_ != nullptr ? keyboard_->changes() : 0;
  for (const auto& uart : uarts_)
    if (uart != nullptr) changes += uart->changes();
  return changes;
}

void DriverPorts::checkDevices() {
  if (printer_ != nullptr && !printer_->failure().empty()) host_->stop(printer_->failure());
  if (keyboard_ != nullptr && !keyboard_->failure().empty()) host_->stop(keyboard_->failure());
  if (uint32_t changes = deviceChanges(); changes != changesShown_) {
    // Stored before the call, so each new total is announced once.
    changesShown_ = changes;
    devicesChanged();
  }
}

}  // namespace platform
