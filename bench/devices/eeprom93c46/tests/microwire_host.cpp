/*
 * Builds frames from single line changes: every change goes through writeLatch, which keeps the
 * other bits, hands the whole byte to the writer and moves the host's clock on.
 */
#include "microwire_host.h"

namespace bench::testing {

void MicrowireHost::writeLatch(unsigned value) {
  latch_ = static_cast<uint8_t>(value);
  writer_(now_, latch_);
  // Advancing after the write makes now() the time of the next write, so DO is sampled one spacing
  // after the last edge.
  now_ += spacing_;
}

void MicrowireHost::sendBits(unsigned bits, int count) {
  for (int i = count - 1; i >= 0; --i) {
    sk(false);
    di((bits >> i) & 1);
    sk(true);
  }
}

void MicrowireHost::beginFrame(unsigned opcode, unsigned address) {
  cs(true);
  di(false);
  for (int i = 0; i < style_.leadingPulses; ++i) {
    sk(true);
    sk(false);
  }
  sendBits(1, 1);
  sendBits(opcode, 2);
  sendBits(address, 6);
}

void MicrowireHost::endFrame() {
  di(false);
  if (style_.clockLowAtEnd) sk(false);
  cs(false);
}

uint16_t MicrowireHost::readWord() {
  // Ends the pulse of the last address bit; its rising edge brought the dummy 0, not bit 15.
  sk(false);
  unsigned word = 0;
  for (int i = 0; i < 16; ++i) {
    sk(true);
    sk(false);
    word = word << 1 | (doHigh() ? 1 : 0);
  }
  return static_cast<uint16_t>(word);
}

uint16_t MicrowireHost::read(uint8_t address) {
  beginFrame(0b10, address);
  const uint16_t word = readWord();
  endFrame();
  return word;
}

void MicrowireHost::write(uint8_t address, uint16_t word) {
  beginFrame(0b01, address);
  sendBits(word, 16);
  endFrame();
}

void MicrowireHost::wral(uint16_t word) {
  // Opcode 00 leaves the choice to the top two address bits: 01 is WRAL.
  beginFrame(0b00, 0b010000);
  sendBits(word, 16);
  endFrame();
}

}  // namespace bench::testing
