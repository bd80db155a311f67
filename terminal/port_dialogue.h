#pragma once
// The start of both terminals: the COM ports the BIOS lists, the port and
// speed the user picks, the header line; and DoExit, the terminals' only end.
//
//   choosePortAndSpeed()  clears the screen, lists the ports, asks for a port
//                         and a speed, clears again and prints the header;
//                         a rejected or unreadable answer ends through DoExit
//   DoExit()              clears the current window, prompts, waits for a
//                         key, exit(0)
#include <cstdint>

namespace terminal {

struct PortChoice {
  const uint16_t* PortAddr;  // the chosen port's word of the BIOS table
  int8_t cDiv;               // divisor latch low byte of the chosen speed
};

PortChoice choosePortAndSpeed();
[[noreturn]] void DoExit();

}  // namespace terminal
