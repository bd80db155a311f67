#pragma once
// An AT keyboard (the enhanced 101/102-key kind) as the keyboard controller
// sees it: the bytes it takes over its cable and the bytes it answers.
//
// Principles of operation:
// - receive(t, byte) is a byte reaching the keyboard at t. The keyboard acts
//   on it at once; its answer bytes go out one after another, each
//   `replyTime` after the byte (or after the previous answer, if that is
//   still on its way). sent() holds them with the times they reach the
//   controller.
// - Commands and their answers:
//     ED  set indicators        FA; argument: bit 0 Scroll, 1 Num, 2 Caps; FA
//     EE  echo                  EE
//     F0  scan code set         FA; argument 1-3 selects, FA; 0 asks, FA and
//                               the set's number; any other is refused, FE
//     F2  identify              FA AB 83
//     F3  typematic rate/delay  FA; argument (see typematic.h); FA
//     F4  enable scanning       FA
//     F5  disable scanning      FA, typematic back to its default
//     F6  set defaults          FA, typematic back to its default
//     FE  resend                the last byte sent, again
//     FF  reset                 FA, then AA after `selfTest`; all defaults
//   anything else               FE
//   F5 and F6 reset the typematic setting only; lights and scan code set
//   stay. The set-3 key type commands F7 to FD are not modelled (FE).
// - Arguments: after ED, F0 or F3 the next byte is the argument, unless it
//   is a command code (ED or above): then, as AT keyboards do, the pending
//   command is given up and the byte is carried out as a command. FE alone
//   leaves the wait in place, since it only asks for the last answer again.
// - Reset: until the AA has gone out the keyboard is in its self-test and
//   takes nothing (selfTesting(t)); the controller reports bytes it offers
//   meanwhile. Before the first command the last byte sent is the AA of the
//   self-test at power-up.
// - Defaults: delay 500 ms, 10.9 characters per second, lights off, scan code
//   set 2, scanning enabled.
//
// Calls:
//   receive(t, byte)         a byte reaching the keyboard at t (never earlier
//                            than the previous one, never while selfTesting)
//   selfTesting(t)           whether a reset's self-test still runs at t
//   received(), sent()       every byte taken and every answer, with times
//   typematic(), lights(), scanCodeSet(), scanning()   the present state
#include <cstdint>
#include <limits>
#include <vector>

#include "core/time.h"
#include "keyboard/typematic.h"

namespace bench {

struct TimedByte {
  Time time;
  uint8_t byte;
  bool operator==(const TimedByte&) const = default;
};

class AtKeyboard {
 public:
  static constexpr uint8_t kAck = 0xFA, kResend = 0xFE, kEcho = 0xEE, kSelfTestPassed = 0xAA;
  static constexpr uint8_t kScrollLock = 0x01, kNumLock = 0x02, kCapsLock = 0x04;

  AtKeyboard(Time replyTime, Time selfTest) : replyTime_(replyTime), selfTest_(selfTest) {}

  void receive(Time t, uint8_t byte);
  bool selfTesting(Time t) const { return t < selfTestEnd_; }

  const std::vector<TimedByte>& received() const { return received_; }
  const std::vector<TimedByte>& sent() const { return sent_; }

  uint8_t typematic() const { return typematic_; }  // as the argument of F3
  uint8_t lights() const { return lights_; }        // kScrollLock | kNumLock | kCapsLock
  int scanCodeSet() const { return scanCodeSet_; }
  bool scanning() const { return scanning_; }

 private:
  // The command whose argument the keyboard waits for.
  enum class Awaiting : uint8_t { Nothing, Indicators, ScanCodeSet, Typematic };
  static constexpr uint8_t kFirstCommand = 0xED;
  static constexpr Time kLongAgo = std::numeric_limits<Time>::min();

  void command(Time t, uint8_t code);
  void argument(Time t, uint8_t value);
  // Sends `byte`, `gap` after t or after the previous answer, whichever is later.
  void send(Time t, uint8_t byte, Time gap);
  void send(Time t, uint8_t byte) { send(t, byte, replyTime_); }

  Time replyTime_, selfTest_;

  uint8_t typematic_ = platform::kDefaultTypematic;
  uint8_t lights_ = 0;
  int scanCodeSet_ = 2;
  bool scanning_ = true;
  Awaiting awaiting_ = Awaiting::Nothing;
  uint8_t lastSent_ = kSelfTestPassed;
  Time lineBusyUntil_ = kLongAgo;  // when the last answer has reached the controller
  Time selfTestEnd_ = kLongAgo;

  std::vector<TimedByte> received_, sent_;
};

}  // namespace bench
