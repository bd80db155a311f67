#pragma once
// The processor's in and out instructions, one byte each. The port must be
// granted to the process (ioperm); otherwise the instruction faults.
#include <cstdint>

#if !defined(__x86_64__) && !defined(__i386__)
#error "direct port access needs an x86 processor"
#endif

namespace platform {

inline uint8_t portIn(uint16_t port) {
  uint8_t value;
  asm volatile("inb %w1, %b0" : "=a"(value) : "Nd"(port) : "memory");
  return value;
}

inline void portOut(uint16_t port, uint8_t value) {
  asm volatile("outb %b0, %w1" : : "a"(value), "Nd"(port) : "memory");
}

}  // namespace platform
