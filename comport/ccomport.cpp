#include "comport/ccomport.h"

#include <cstring>

#include "platform.h"

namespace comport {

using platform::delay;
using platform::inportb;
using platform::outportb;

CCOMport::CCOMport(uint16_t iBasePort, int8_t cDiv) : iBasePort(iBasePort) {
  outportb(iBasePort + 1, 0x00);  // interrupt enable: all sources off
  outportb(iBasePort + 3, 0x80);  // line control: divisor latch access on
  outportb(iBasePort + 0, cDiv);  // divisor latch low byte
  outportb(iBasePort + 1, 0x00);  // divisor latch high byte
  outportb(iBasePort + 3, 0x03);  // 8 data bits, 1 stop bit, no parity, latch access off
  outportb(iBasePort + 4, 0x00);  // modem control: DTR, RTS, OUT1, OUT2, loopback off
  outportb(iBasePort + 2, 0xC7);  // FIFOs on and cleared, receive trigger at 14 bytes
}

CCOMport::~CCOMport() {
  outportb(0x21, inportb(0x21) | 0x78);  // mask IRQ3 to IRQ6
  outportb(iBasePort + 1, 0x00);
  outportb(iBasePort + 4, 0x00);
}

bool CCOMport::GetChar(int8_t* Ch) {
  if ((inportb(iBasePort + 5) & 0x01) == 0) return false;  // no data ready
  *Ch = static_cast<int8_t>(inportb(iBasePort + 0));
  return true;
}

void CCOMport::GetString(int8_t* cpBuffer, uint16_t iLength) {
  int8_t* cpBuffer1 = cpBuffer;
  int8_t EndStr = 0;
  int8_t Ch;
  while (iLength > 1 && EndStr == 0) {
    if (!GetChar(&Ch)) break;
    *cpBuffer1 = Ch;
    cpBuffer1++;
    iLength--;
    if (cpBuffer1 - cpBuffer >= 2 && cpBuffer1[-2] == 0x13 && cpBuffer1[-1] == 0x10) EndStr = 1;
  }
  *cpBuffer1 = 0;
}

bool CCOMport::PutChar(int8_t Ch) {
  uint16_t iTimeOut = 50;
  while (iTimeOut != 0) {
    if (inportb(iBasePort + 4) & 0x20) break;
    iTimeOut--;
    delay(1);
  }
  outportb(iBasePort + 0, Ch);
  return true;
}

bool CCOMport::PutString(const int8_t* cpString) {
  for (size_t i = 0; i < strlen(reinterpret_cast<const char*>(cpString)); i++) {
    if (!PutChar(cpString[i])) return false;
  }
  return true;
}

}  // namespace comport
