#pragma once
// The machine a program runs on: the simulated PC of pcbench or a real PC.
// Program code never sees this; the platform calls reach it through
// currentMachine().
#include <cstdint>
#include <string_view>

#include "console/key_input.h"
#include "console/screen.h"
#include "machine/port_needs.h"

namespace platform {

enum class EndHow : uint8_t { Exit = 1, Return, Terminated };

class Machine : public KeyInput {
 public:
  virtual uint8_t inportb(uint16_t port) = 0;
  virtual void outportb(uint16_t port, uint8_t value) = 0;
  virtual void delay(uint16_t ms) = 0;
  virtual const uint16_t* biosComTable() = 0;  // the four words at 0x400

  // readKey() (from KeyInput) waits for the next key code.
  virtual bool keyWaiting() = 0;

  virtual Screen& screen() = 0;
  virtual void screenChanged() = 0;  // the console was written
  // Bytes written to standard output, after the screen took them: for a
  // console that also sends them on where standard output leads.
  virtual void standardOutput(std::string_view /*bytes*/) {}

  // Ends the process: the machine is told how, then the process exits.
  [[noreturn]] void end(EndHow how, int status);

 protected:
  virtual void recordEnd(EndHow how, int status) = 0;
};

// Picks the machine at start-up: the bench when it started this process,
// otherwise the real PC, which grants the ports in `needs`. Returns nullptr
// after printing why in one line when neither can serve; the process then
// exits with startFailureStatus(): 2 when what pcrun handed in cannot be
// used (devices for ports the program does not use, a table or devices
// handed to a set-user-ID program), 1 when it could not be had.
Machine* startMachine(const PortNeeds& needs);
int startFailureStatus();
Machine& currentMachine();

}  // namespace platform
