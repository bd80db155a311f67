/*
 * Forwards the free functions a program calls to the current machine, which run() has to start
 * before the program's main uses any of them. Calls that alter the screen change its model first
 * and then tell the machine, so the new state is what gets shown. Typed input left over between
 * reads lives in one shared scanner.
 */
#include "platform.h"

namespace platform {

namespace {

Machine& machine() { return currentMachine(); }

}  // namespace

uint8_t inportb(uint16_t port) { return machine().inportb(port); }
void outportb(uint16_t port, uint8_t value) { machine().outportb(port, value); }
void delay(uint16_t ms) { machine().delay(ms); }
const uint16_t* biosComTable() { return machine().biosComTable(); }
void exit(int status) { machine().end(EndHow::Exit, status); }
void terminate(int status) { machine().end(EndHow::Terminated, status); }

void window(int left, int top, int right, int bottom) {
  machine().screen().window(left, top, right, bottom);
  machine().screenChanged();
}

void clrscr() {
  machine().screen().clrscr();
  machine().screenChanged();
}

void gotoxy(int x, int y) {
  machine().screen().gotoxy(x, y);
  machine().screenChanged();
}
int wherex() { return machine().screen().wherex(); }
int wherey() { return machine().screen().wherey(); }

int getch() { return machine().readKey(); }
int kbhit() { return machine().keyWaiting() ? 1 : 0; }

Scanner& scanner() {
  // One instance for the whole process, so what one scanf leaves of a line is there for the next.
  static Scanner pending;
  return pending;
}

void discardPendingInput() { scanner().discardPending(); }

void writeConsole(const std::string& bytes) {
  Screen& screen = machine().screen();
  for (char byte : bytes) screen.consolePut(static_cast<uint8_t>(byte));
  machine().screenChanged();
}

void writeStandardOutput(const std::string& bytes) {
  Screen& screen = machine().screen();
  for (char byte : bytes) screen.streamPut(static_cast<uint8_t>(byte));
  machine().standardOutput(bytes);
  machine().screenChanged();
}

int run(void (*programMain)(), const PortNeeds& needs) {
  // Without a machine the program's main is never entered, and the caller gets the failure status.
  if (startMachine(needs) == nullptr) return startFailureStatus();
  programMain();
  // Nothing is returned after this, so control must not come back from end().
  machine().end(EndHow::Return, 0);
}

}  // namespace platform
