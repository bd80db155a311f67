#pragma once
// The machine seam every program links: ports, the BIOS COM table, the
// millisecond delay, process end and the text console. A program brings the
// names into its own namespace with using-declarations, so they are found
// before the C library's printf, scanf and exit.
//
//   inportb(port)          one byte from an I/O port
//   outportb(port, value)  one byte to an I/O port
//   delay(ms)              waits at least ms milliseconds
//   biosComTable()         the four COM base words of the BIOS data area (0x400)
//   exit(status)           ends the program with status
//   terminate(status)      ends the program at once, without exit processing
//   window, clrscr, gotoxy, wherex, wherey, cprintf   console output in a window
//   printf                 standard output, ignoring the window
//   scanf                  one number from a typed line, the rest kept pending
//   getch, kbhit           single keys
//   discardPendingInput()  drops what is left of the last typed line
#include <cstdint>
#include <string>

#include "console/format.h"
#include "console/scanner.h"
#include "machine/machine.h"

namespace platform {

uint8_t inportb(uint16_t port);
void outportb(uint16_t port, uint8_t value);
void delay(uint16_t ms);
const uint16_t* biosComTable();
[[noreturn]] void exit(int status);
[[noreturn]] void terminate(int status);

void window(int left, int top, int right, int bottom);
void clrscr();
void gotoxy(int x, int y);
int wherex();
int wherey();
int getch();
int kbhit();
void discardPendingInput();

void writeConsole(const std::string& bytes);
void writeStandardOutput(const std::string& bytes);
Scanner& scanner();

template <class... Args>
void cprintf(FormatString<std::type_identity_t<Args>...> format, const Args&... args) {
  std::string bytes;
  formatTo(bytes, format, args...);
  writeConsole(bytes);
}

template <class... Args>
void printf(FormatString<std::type_identity_t<Args>...> format, const Args&... args) {
  std::string bytes;
  formatTo(bytes, format, args...);
  writeStandardOutput(bytes);
}

template <class T>
int scanf(ScanString<std::type_identity_t<T>> format, T* target) {
  Machine& machine = currentMachine();
  int stored = scanner().scan(format, target, machine.screen(), machine);
  machine.screenChanged();
  return stored;
}

// Runs a program's main on the machine that started it; the executable's
// ::main returns what this returns (1 when no machine can run it). `needs`
// are the ports the program uses, which a real PC grants it.
int run(void (*programMain)(), const PortNeeds& needs = {});

}  // namespace platform
