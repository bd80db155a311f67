#include "cellprog/instructions.h"

#include "cellprog/microwire.h"

namespace cellprog {

int16_t data;
uint8_t buf;
uint8_t multiplierl;
uint16_t buf2;
uint16_t multiplier2;
uint16_t i;

namespace {

void pulse() {
  SK(1);
  SK(0);
}

// Bits 5 to 0 of source, each set on DI while SK is low and taken by the
// rising edge that ends the pass. 18 line settings.
void addressLoop(uint8_t source) {
  multiplierl = 0x20;
  i = 6;
  while (i > 0) {
    SK(0);
    buf = static_cast<uint8_t>((source & multiplierl) >> (i - 1));
    DI(static_cast<int8_t>(buf));
    SK(1);
    multiplierl = static_cast<uint8_t>(multiplierl >> 1);
    i--;
  }
}

// The sixteen bits of word, bit 15 first; ends with SK high. 48 line settings.
void dataOutLoop(int16_t word) {
  multiplier2 = 0x8000;
  i = 16;
  while (i > 0) {
    SK(0);
    buf2 = static_cast<uint16_t>((static_cast<uint16_t>(word) & multiplier2) >> (i - 1));
    DI(static_cast<int8_t>(buf2));
    multiplier2 = static_cast<uint16_t>(multiplier2 >> 1);
    SK(1);
    i--;
  }
}

// Sixteen bits from DO into data, bit 15 first, each sampled 10 ms after the
// falling edge of its pulse. 32 line settings.
void dataInLoop() {
  multiplier2 = 0x8000;
  i = 0;
  while (i < 16) {
    pulse();
    buf2 = DO_read();
    buf2 = static_cast<uint16_t>(buf2 * multiplier2);
    data = static_cast<int16_t>(data | buf2);
    multiplier2 = static_cast<uint16_t>(multiplier2 >> 1);
    i++;
  }
}

// CS high, the leading pulse with DI low, which the chip ignores, and the
// start bit. 6 line settings.
void startBit() {
  CS(1);
  pulse();
  DI(1);
  pulse();
}

// The start bit and the opcode 0 0 of EWEN, EWDS, WRAL and ERAL, which tell
// each other apart by the field after it. 11 line settings.
void startWithOpcode00() {
  startBit();
  DI(0);
  pulse();
  pulse();
}

// EWEN and EWDS: the field tDat in place of an address. 31 line settings.
void writeEnableInstruction(int8_t tDat) {
  startWithOpcode00();
  addressLoop(static_cast<uint8_t>(tDat));
  SK(0);
  CS(0);
}

}  // namespace

void readCell(int8_t adres) {
  data = 0;
  startBit();
  pulse();  // opcode 1 0
  DI(0);
  pulse();
  addressLoop(static_cast<uint8_t>(adres));
  SK(0);
  dataInLoop();
  DI(0);
  CS(0);
}

void writeCell(int8_t adres, int16_t localData) {
  startBit();
  DI(0);  // opcode 0 1
  pulse();
  DI(1);
  pulse();
  addressLoop(static_cast<uint8_t>(adres));
  SK(0);
  dataOutLoop(localData);
  DI(0);
  CS(0);  // falls while SK is high: the write cycle starts
}

void erase(uint8_t adres) {
  startBit();
  pulse();  // opcode 1 1
  pulse();
  addressLoop(adres);
  SK(0);
  DI(0);
  CS(0);
}

void wral(int16_t data) {
  startWithOpcode00();
  pulse();  // field 0 1 0 0 0 0
  DI(1);
  pulse();
  DI(0);
  for (i = 0; i < 4; i++) pulse();
  dataOutLoop(data);
  DI(0);
  SK(0);
  CS(0);
}

void eral() {
  startWithOpcode00();
  DI(1);  // field 1 0 0 0 0 0
  pulse();
  DI(0);
  pulse();
  DI(0);
  for (i = 0; i < 4; i++) pulse();
  DI(0);
  CS(0);
}

void ewen() { writeEnableInstruction(0x30); }  // field 1 1 0 0 0 0
void ewds() { writeEnableInstruction(0x00); }  // field 0 0 0 0 0 0

}  // namespace cellprog
