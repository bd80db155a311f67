#pragma once
// The chip's four signals on LPT1: CS, SK and DI are bits 0, 1 and 2 of the
// data register 0x378, DO is bit 6 of the status register 0x379.
//
// Principles of operation:
// - A line is set by reading the data register, changing its one bit and
//   writing the byte back, also when the line already has that level; the
//   other bits go out as they were read. Every setting then waits 10 ms, so
//   each level holds for at least 10 ms.
// - A value other than 0 or 1 leaves the port alone but still waits.
// - byteLptData keeps a copy of the last byte read and written; nothing
//   reads it back.
//
//   SK(value)   serial clock low (0) or high (1), then 10 ms
//   CS(value)   chip select low (0) or high (1), then 10 ms
//   DI(value)   data into the chip low (0) or high (1), then 10 ms
//   DO_read()   the chip's data output now, 0 or 1, without waiting
#include <cstdint>

namespace cellprog {

inline constexpr uint16_t lpt = 0x378;  // LPT1 data register; the status register follows it

extern int8_t byteLptData;

void SK(int8_t value);
void CS(int8_t value);
void DI(int8_t value);
uint8_t DO_read();

}  // namespace cellprog
