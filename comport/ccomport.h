#pragma once
// One 16550-compatible UART, named by its base port, driven by polling alone.
//
// Principles of operation:
// - The UART is the only state: the object keeps its base port and nothing
//   else, and the 16-byte receive FIFO is the only receive buffer.
// - No UART interrupt is enabled; the interrupt controller is touched only
//   by the destructor.
// - Line format: 8 data bits, no parity, 1 stop bit, FIFOs on, DTR and RTS
//   off; speed 115200 / cDiv bits per second.
// - Sending is paced: PutChar polls modem control bit 5, which a 16550 reads
//   as 0, up to 50 times 1 ms apart, then writes the byte regardless.
//
// Calls:
//   CCOMport(iBasePort, cDiv)    programs the UART; reads nothing back
//   ~CCOMport()                  masks IRQ3 to IRQ6, interrupts and modem control off
//   GetChar(&Ch)                 a received byte into Ch if one is ready; never waits
//   GetString(cpBuffer, iLength) what has arrived, up to iLength - 1 bytes or the
//                                end pair 0x13 0x10, then a 0 byte; never waits
//   PutChar(Ch)                  sends Ch after the pacing wait; always true
//   PutString(cpString)          PutChar for each byte before the terminating 0
#include <cstdint>

namespace comport {

class CCOMport {
 public:
  CCOMport(uint16_t iBasePort, int8_t cDiv);
  ~CCOMport();

  bool GetChar(int8_t* Ch);
  void GetString(int8_t* cpBuffer, uint16_t iLength);
  bool PutChar(int8_t Ch);
  bool PutString(const int8_t* cpString);

 private:
  uint16_t iBasePort;
};

}  // namespace comport
