/*
 * Answers the bytes a host sends to the keyboard, one at a time, and queues the replies with the
 * times they are due. receive sorts each byte into a resend request, the argument of an earlier
 * command, or a new command. A command that takes an argument is acknowledged and leaves its kind
 * in awaiting_ for the next byte. Replies go through send, which keeps them in order on one line.
 */
#include "devices/keyboard/at_keyboard.h"

#include <algorithm>

namespace bench {

namespace {

constexpr uint8_t kSetIndicators = 0xED, kScanCodeSet = 0xF0, kIdentify = 0xF2, kSetTypematic = 0xF3, kEnable = 0xF4,
                  kDisable = 0xF5, kSetDefaults = 0xF6, kReset = 0xFF;
constexpr uint8_t kIdentity[] = {0xAB, 0x83};

}  // namespace

void AtKeyboard::receive(Time t, uint8_t byte) {
  received_.push_back({t, byte});
  // Handled before awaiting_ is looked at, so a resend request leaves a pending argument still
  // expected.
  if (byte == kResend) {
    send(t, lastSent_);
    return;
  }
  // A byte from kFirstCommand up is taken as a new command even while an argument is due, and the
  // old command is dropped.
  if (awaiting_ != Awaiting::Nothing && byte < kFirstCommand) {
    argument(t, byte);
    return;
  }
  awaiting_ = Awaiting::Nothing;
  command(t, byte);
}

void AtKeyboard::command(Time t, uint8_t code) {
  switch (code) {
    case kSetIndicators:
      send(t, kAck);
      awaiting_ = Awaiting::Indicators;
      break;
    case kEcho: send(t, kEcho); break;
    case kScanCodeSet:
      send(t, kAck);
      awaiting_ = Awaiting::ScanCodeSet;
      break;
    case kIdentify:
      send(t, kAck);
      for (uint8_t b : kIdentity) send(t, b);
      break;
    case kSetTypematic:
      send(t, kAck);
      awaiting_ = Awaiting::Typematic;
      break;
    case kEnable:
      send(t, kAck);
      scanning_ = true;
      break;
    case kDisable:
      send(t, kAck);
      scanning_ = false;
      typematic_ = platform::kDefaultTypematic;
      break;
    case kSetDefaults:
      send(t, kAck);
      typematic_ = platform::kDefaultTypematic;
      break;
    case kReset:
      send(t, kAck);
      typematic_ = platform::kDefaultTypematic;
      lights_ = 0;
      scanCodeSet_ = 2;
      scanning_ = true;
      send(t, kSelfTestPassed, selfTest_);
      // Must follow the send above directly, as lineBusyUntil_ then holds the time of the
      // self-test's result byte.
      selfTestEnd_ = lineBusyUntil_;
      break;
    default: send(t, kResend); break;
  }
}

void AtKeyboard::argument(Time t, uint8_t value) {
  Awaiting command = awaiting_;
  awaiting_ = Awaiting::Nothing;
  switch (command) {
    case Awaiting::Indicators:
      lights_ = value & (kScrollLock | kNumLock | kCapsLock);
      send(t, kAck);
      break;
    case Awaiting::Typematic:
      typematic_ = value & 0x7F;
      send(t, kAck);
      break;
    case Awaiting::ScanCodeSet:
      if (value > 3) {
        send(t, kResend);
        break;
      }
      send(t, kAck);
      // Zero asks for the current set, which follows the acknowledgement.
      if (value == 0) send(t, static_cast<uint8_t>(scanCodeSet_));
      else scanCodeSet_ = value;
      break;
    case Awaiting::Nothing: break;
  }
}

void AtKeyboard::send(Time t, uint8_t byte, Time gap) {
  // With the line busy until 100, a byte sent at 40 with gap 10 is due at 110; sent at 200, at
  // 210.
  lineBusyUntil_ = std::max(t, lineBusyUntil_) + gap;
  sent_.push_back({lineBusyUntil_, byte});
  lastSent_ = byte;
}

}  // namespace bench
