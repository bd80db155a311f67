/*
 * Sets the chip's output lines through setLine, which changes one bit of the port byte and then
 * pauses, while DO_read takes the chip's answer from the status register without a pause of its
 * own.
 */
#include "cellprog/microwire.h"

#include "platform.h"

namespace cellprog {

using platform::delay;
using platform::inportb;
using platform::outportb;

int8_t byteLptData;

namespace {

// One line of the data register: value 0 ANDs the byte read with clearMask,
// value 1 ORs it with setMask.
void setLine(int8_t value, uint8_t setMask, uint8_t clearMask) {
  if (value == 0) {
    byteLptData = static_cast<int8_t>(inportb(lpt));
    byteLptData = static_cast<int8_t>(byteLptData & clearMask);
    outportb(lpt, static_cast<uint8_t>(byteLptData));
  }
  if (value == 1) {
    byteLptData = static_cast<int8_t>(inportb(lpt));
    byteLptData = static_cast<int8_t>(byteLptData | setMask);
    outportb(lpt, static_cast<uint8_t>(byteLptData));
  }
  delay(10);
}

}  // namespace

void SK(int8_t value) { setLine(value, 0x02, 0xFD); }
void CS(int8_t value) { setLine(value, 0x01, 0xFE); }
void DI(int8_t value) { setLine(value, 0x04, 0xFB); }

uint8_t DO_read() {
  int8_t byteLptStatus;
  byteLptStatus = static_cast<int8_t>(inportb(lpt + 1));
  // Masking before the shift keeps the signed byte positive: a status of 0xC0 becomes 0x40 and
  // then 1, where shifting first would drag the sign bit along.
  byteLptStatus = static_cast<int8_t>(byteLptStatus & 0x40);
  byteLptStatus = static_cast<int8_t>(byteLptStatus >> 6);
  return static_cast<uint8_t>(byteLptStatus);
}

}  // namespace cellprog
