#pragma once
// The keyboard as a program reads it: one DOS key code at a time.
//
// Principles of operation:
// - Codes are 0..255 in code page 866 (Enter 13, Esc 27, Backspace 8).
// - A key without a code arrives as two codes: 0, then its scan code.
//
// Calls:
//   readKey()  waits for the next code; kEndOfInput when no key will ever come
namespace platform {

inline constexpr int kEndOfInput = -1;

class KeyInput {
 public:
  virtual ~KeyInput() = default;
  virtual int readKey() = 0;
};

}  // namespace platform
