#pragma once
// The PC AT keyboard controller (8042) at ports 0x60 (data) and 0x64 (status
// on reads, commands on writes), with an AT keyboard on its cable.
//
// Principles of operation:
// - Status port 0x64:
//     bit 0  output buffer full: a byte waits for the program at 0x60
//     bit 1  input buffer full: the controller has not yet taken a byte
//            written to 0x60 or 0x64
//     bit 2  system flag, bit 2 of the command byte (1 after POST)
//     bit 3  command/data: the last write went to 0x64
//     bit 4  keyboard not inhibited (the key lock is open): always 1
//     bits 5-7  time-out and parity errors: never, 0
//   so the status of an idle controller is 0x14 (kIdleStatus); it is 0x1C
//   once a command has been written.
// - The model is lazy and exact: it changes only at writes and reads of 0x60,
//   and everything it will do by itself (key presses and OBF raises told in
//   advance, bytes on their way, the keyboard's answers) is held with its
//   time, so peek() predicts reads exactly.
// - Writes: a byte written to 0x60 or 0x64 sets the input-buffer-full bit
//   for `inputTaken`, until the controller has taken it (and, for 0x60,
//   passed it to the keyboard); the controller and the keyboard act on it
//   at that time. A byte written while the bit is set, whatever set it, is
//   lost and recorded as misuse (bit 3 still follows the write, as the
//   chip latches it on every write). Bytes for the keyboard are recorded by
//   the keyboard (see at_keyboard.h); one that reaches it during its
//   self-test is recorded as misuse.
// - Controller commands (0x64), carried out when taken:
//     20  read the command byte into the output buffer
//     60  the next byte written to 0x60 is the new command byte
//     AA  self-test: 55 into the output buffer
//     AB  keyboard interface test: 00 into the output buffer
//     AD  disable the keyboard interface (command byte bit 4 set)
//     AE  enable it (bit 4 clear)
//   Any other command is ignored and recorded as misuse. The command byte
//   starts as the BIOS leaves it, 0x45; disabling the interface only shows
//   in the command byte (the keyboard's answers and key presses go on).
// - Output buffer: the controller's own answers set the output-buffer-full
//   bit until the program reads 0x60; an AT BIOS that talks to the
//   controller holds interrupts off, so they are left to the program. The
//   keyboard's answers are taken by the system's keyboard handling as they
//   arrive: they pass through the output buffer without showing the bit, so
//   a program sees them only if it reads 0x60 (the buffer keeps the last
//   byte put there, 0x00 before any). raiseOutputBufferFull(t) sets the
//   bit alone at t, with no new byte, until 0x60 is read.
// - Key presses: scheduleKeyPress(t) shows the input-buffer-full bit from t
//   for `keyHandling`, as the BIOS's keyboard interrupt writes its commands
//   to the controller while it handles the key. The key's codes reach the
//   program another way; nothing else of the model changes, whatever the
//   keyboard's scanning state.
// - Reads of 0x60 have a side effect while the output-buffer-full bit is
//   set (they clear it); reads of 0x64 never have one.
//
// Calls:
//   scheduleKeyPress(t), raiseOutputBufferFull(t)
//                               events told in advance, in time order
//   read(port, t)               a read at t, with its side effect
//   write(port, value, t)       a write at t: writeCommand for 0x64,
//                               writeData for 0x60
//   peek(port, from)            what a read at `from` gives, and until when
//                               (reads in [from, until) give the same, and a
//                               read of 0x60 keeps having no side effect)
//   readHasSideEffects(port, t) whether a read at t would change the model
//   status(t), commandByte(t)   the status port and the command byte at t
//   keyboard()                  the keyboard: its records and state
//   controllerReceived(), controllerReplies(), misuse()
//                               the controller's own records
//   toJson()                    all records and the keyboard's final state,
//                               for keyboard.json:
//   {
//     "received": [{"time": 1.001, "byte": "f3"}, ...],     bytes the keyboard took
//     "replies": [{"time": 1.002, "byte": "fa"}, ...],      its answers
//     "controller_received": [{"time": ..., "port": "64", "byte": "aa"}, ...],
//                                                           commands and command bytes
//     "controller_replies": [{"time": ..., "byte": "55"}, ...],
//     "misuse": [{"time": ..., "port": "60", "byte": "ed", "what": "..."}, ...],
//     "typematic": {"delay_ms": 1000, "rate_cps": 20.0},
//     "lights": {"scroll_lock": true, "num_lock": false, "caps_lock": false},
//     "scan_code_set": 2, "scanning": true, "command_byte": "45"
//   }
//   Times are seconds of virtual time (the moment the byte was taken or
//   answered; for misuse the moment of the write); bytes and ports are hex.
//   The state is the final one, after every byte written has been acted on.
//
// The port is decoded by address bit 2, as the chip's A0 pin is wired:
// 0x64 is the status and command port, 0x60 the data port. Times never go
// backwards from one call to the next.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/time.h"
#include "devices/keyboard/at_keyboard.h"

namespace bench {

struct KeyboardTiming {
  Time keyHandling = 50 * kMicrosecond;  // input buffer full per key press
  Time inputTaken = 1 * kMillisecond;    // from a write until the byte is taken (eleven bits
                                         // to the keyboard at its clock of about 11 kHz)
  Time replyTime = 1 * kMillisecond;     // from a byte reaching the keyboard to its answer
                                         // reaching the controller
  Time selfTest = 500 * kMillisecond;    // the keyboard's self-test after a reset
};

struct PortByte {
  Time time;
  uint16_t port;
  uint8_t byte;
  bool operator==(const PortByte&) const = default;
};

// A write the controller or keyboard could not take: the write, and why.
struct KeyboardMisuse {
  PortByte write;
  std::string what;
};

class KeyboardController {
 public:
  static constexpr uint16_t kDataPort = 0x60, kStatusPort = 0x64;
  static constexpr uint8_t kOutputFull = 0x01, kInputFull = 0x02, kSystemFlag = 0x04, kCommandLast = 0x08,
                           kNotInhibited = 0x10;
  static constexpr uint8_t kIdleStatus = kSystemFlag | kNotInhibited;
  static constexpr uint8_t kPostCommandByte = 0x45;  // interrupt on, system flag, translation
  static constexpr uint8_t kInterfaceDisabled = 0x10;

  explicit KeyboardController(KeyboardTiming timing = {})
      : timing_(timing), keyboard_(timing.replyTime, timing.selfTest) {}

  void scheduleKeyPress(Time t);
  void raiseOutputBufferFull(Time t);

  uint8_t read(uint16_t port, Time t);
  void write(uint16_t port, uint8_t value, Time t);
  void writeData(Time t, uint8_t value);
  void writeCommand(Time t, uint8_t value);
  Forecast peek(uint16_t port, Time from) const;
  bool readHasSideEffects(uint16_t port, Time t) const { return isStatusPort(port) ? false : outputFull(t); }

  uint8_t status(Time t) const;
  uint8_t commandByte(Time t) const { return t >= commandByteFrom_ ? commandByte_ : previousCommandByte_; }

  const AtKeyboard& keyboard() const { return keyboard_; }
  const std::vector<PortByte>& controllerReceived() const { return controllerReceived_; }
  const std::vector<TimedByte>& controllerReplies() const { return controllerReplies_; }
  const std::vector<KeyboardMisuse>& misuse() const { return misuse_; }

  std::string toJson() const;

 private:
  static constexpr Time kLongAgo = std::numeric_limits<Time>::min();
  static bool isStatusPort(uint16_t port) { return (port & 0x04) != 0; }

  bool inputFull(Time t) const;
  bool outputFull(Time t) const;
  uint8_t outputBuffer(Time t) const;
  // The first time after t at which anything the model holds takes effect.
  Time nextEvent(Time t) const;
  // Takes the byte unless the input buffer is full; records it lost if it is.
  bool accept(Time t, uint16_t port, uint8_t value);
  void reply(Time t, uint8_t value);
  void setCommandByte(Time t, uint8_t value);

  KeyboardTiming timing_;
  AtKeyboard keyboard_;

  std::vector<Time> keyPresses_;    // in time order
  std::vector<Time> outputRaises_;  // in time order: OBF raised alone, and the controller's answers
  Time lastDataRead_ = kLongAgo;    // reads of 0x60 clear the raises up to their time
  Time inputTakenAt_ = kLongAgo;    // the last byte taken is in the input buffer until then
  bool lastWriteCommand_ = false;
  bool awaitingCommandByte_ = false;
  uint8_t commandByte_ = kPostCommandByte, previousCommandByte_ = kPostCommandByte;
  Time commandByteFrom_ = kLongAgo;  // commandByte_ holds from then, previousCommandByte_ before

  std::vector<PortByte> controllerReceived_;
  std::vector<TimedByte> controllerReplies_;
  std::vector<KeyboardMisuse> misuse_;
};

}  // namespace bench
