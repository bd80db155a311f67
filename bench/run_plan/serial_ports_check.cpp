/*
 * Guards a run's serial wiring in two stages. Construction rejects a COM table whose UARTs would
 * share a port with a fixed device or with one another; after that, take() books ports one by one
 * against the saved table. checkCut() looks only at what is booked so far, so cuts have to be
 * checked once the lines, peers and bridges have been taken.
 */
#include "run_plan/serial_ports_check.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "devices/interrupt_controller/interrupt_mask.h"
#include "devices/keyboard/keyboard_port.h"
#include "devices/printer_port/printer_port.h"
#include "devices/uart16550/uart_registers.h"

namespace bench {

namespace {

bool same(PortName a, PortName b) { return a.program == b.program && a.com == b.com; }

// A UART takes its eight registers' ports, from its base on.
bool uartClaims(uint16_t base, uint16_t port) { return base != 0 && port >= base && port <= base + uart::kScr; }

}  // namespace

SerialPortsCheck::SerialPortsCheck(const uint16_t biosCom[4]) {
  std::copy(biosCom, biosCom + 4, biosCom_);
  // The devices every PC has before its UARTs, asked as the PC would ask them.
  const PrinterPort printer;
  const KeyboardPort keyboard;
  const InterruptMask mask;
  for (int com = 0; com < 4; ++com) {
    if (biosCom[com] == 0) continue;
    // The counter is wider than 16 bits so that a base near FFFF still ends the loop: from FFFC
    // the bound is 10003, which a uint16_t would never pass.
    for (unsigned port = biosCom[com]; port <= biosCom[com] + unsigned{uart::kScr}; ++port) {
      const uint16_t p = static_cast<uint16_t>(port);
      bool claimed = printer.claims(p) || keyboard.claims(p) || mask.claims(p);
      // A pair is compared once, when its later UART is checked: with COM1 at 3F8 and COM2 at 3FC,
      // port 3FC already lies in COM1's 3F8 to 3FF.
      for (int earlier = 0; earlier < com; ++earlier) claimed = claimed || uartClaims(biosCom[earlier], p);
      if (!claimed) continue;
      char text[200];
      std::snprintf(text, sizeof text,
                    "--bios-com: the UART of COM%d at %x would share port %x with another device "
                    "(printer port, keyboard controller, interrupt controller or UART)",
                    com + 1, biosCom[com], port);
      throw std::runtime_error(text);
    }
  }
}

void SerialPortsCheck::take(PortName port) {
  // Ports are numbered from 1 and the table from 0, so port.com has to be 1 to 4 here; a zero
  // entry means no UART.
  if (biosCom_[port.com - 1] == 0)
    throw std::runtime_error("program " + std::to_string(port.program) + " has no COM" + std::to_string(port.com) +
                             " (see --bios-com)");
  if (std::any_of(taken_.begin(), taken_.end(), [&](PortName t) { return same(t, port); }))
    throw std::runtime_error("COM" + std::to_string(port.com) + " of program " + std::to_string(port.program) +
                             " is wired twice");
  taken_.push_back(port);
}

void SerialPortsCheck::checkCut(PortName port) const {
  if (std::none_of(taken_.begin(), taken_.end(), [&](PortName t) { return same(t, port); }))
    throw std::runtime_error("--cut " + port.text() + ": no line, peer or pseudo-terminal is wired to that port");
}

}  // namespace bench
