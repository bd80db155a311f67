#pragma once
// The seven instructions of the 93C46 in 16-bit organisation (64 cells), each
// a fixed sequence of line settings. Every instruction raises CS, gives one
// leading clock pulse that the chip ignores (DI is low), then the start bit,
// two opcode bits and a six-bit address or field, bit 5 first; only the six
// low bits of an address go out. Nothing waits for the chip or reads it back.
//
//   readCell(adres)             READ: the cell's word into data, bit 15 first
//   writeCell(adres, localData) WRITE: localData into the cell; returns with SK high
//   erase(adres)                ERASE: the cell to 0xFFFF
//   wral(data)                  WRAL: data into every cell
//   eral()                      ERAL: every cell to 0xFFFF
//   ewen()                      EWEN: writing and erasing enabled
//   ewds()                      EWDS: writing and erasing disabled
#include <cstdint>

namespace cellprog {

// Scratch shared by the instructions. data also carries the word that the
// console reads for WRITE and WRAL and prints after READ.
extern int16_t data;
extern uint8_t buf;           // the address or field bit being sent
extern uint8_t multiplierl;   // its mask, 0x20 down to 0x01, then 0
extern uint16_t buf2;         // the data bit sent, or the bit read times its weight
extern uint16_t multiplier2;  // its mask or weight, 0x8000 down to 0x0001, then 0
extern uint16_t i;            // every loop's counter

void readCell(int8_t adres);
void writeCell(int8_t adres, int16_t localData);
void erase(uint8_t adres);
void wral(int16_t data);
void eral();
void ewen();
void ewds();

}  // namespace cellprog
