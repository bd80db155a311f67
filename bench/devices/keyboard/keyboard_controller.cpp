/*
 * Answers port accesses from lists of timed events, so a read at a coming time is worked out like
 * one now. A write goes through accept(), which fixes when the byte is taken; its effect is then
 * recorded at once, dated to that moment. status() and outputBuffer() search the lists for what
 * holds at a given time, and peek() steps along them with nextEvent(). The searches are binary, so
 * the lists must stay in time order.
 */
#include "devices/keyboard/keyboard_controller.h"

#include <algorithm>

namespace bench {

namespace {

constexpr uint8_t kReadCommandByte = 0x20, kWriteCommandByte = 0x60, kSelfTest = 0xAA, kInterfaceTest = 0xAB,
                  kDisableInterface = 0xAD, kEnableInterface = 0xAE;
constexpr uint8_t kSelfTestPassed = 0x55, kInterfaceOk = 0x00;

// Equal times go behind those already there. Appending would not do: a controller reply may fall
// before a raise already scheduled for later, and firstAfter() needs sorted times.
void insertInOrder(std::vector<Time>& times, Time t) {
  times.insert(std::upper_bound(times.begin(), times.end(), t), t);
}

// The first time after t in `times` (in order), or kNever.
Time firstAfter(const std::vector<Time>& times, Time t) {
  auto it = std::upper_bound(times.begin(), times.end(), t);
  return it == times.end() ? kNever : *it;
}

Time firstAfter(const std::vector<TimedByte>& bytes, Time t) {
  auto it = std::ranges::upper_bound(bytes, t, {}, &TimedByte::time);
  return it == bytes.end() ? kNever : it->time;
}

// The last byte at or before t, or nullptr.
const TimedByte* lastUpTo(const std::vector<TimedByte>& bytes, Time t) {
  auto it = std::ranges::upper_bound(bytes, t, {}, &TimedByte::time);
  return it == bytes.begin() ? nullptr : &*(it - 1);
}

}  // namespace

void KeyboardController::scheduleKeyPress(Time t) { insertInOrder(keyPresses_, t); }

void KeyboardController::raiseOutputBufferFull(Time t) { insertInOrder(outputRaises_, t); }

uint8_t KeyboardController::read(uint16_t port, Time t) {
  if (isStatusPort(port)) return status(t);
  lastDataRead_ = t;
  return outputBuffer(t);
}

void KeyboardController::write(uint16_t port, uint8_t value, Time t) {
  if (isStatusPort(port)) writeCommand(t, value);
  else writeData(t, value);
}

void KeyboardController::writeData(Time t, uint8_t value) {
  lastWriteCommand_ = false;
  if (!accept(t, kDataPort, value)) return;
  Time taken = inputTakenAt_;
  // A write lost in accept() has returned by now, so the wait for the command byte outlives it.
  if (awaitingCommandByte_) {
    awaitingCommandByte_ = false;
    controllerReceived_.push_back({taken, kDataPort, value});
    setCommandByte(taken, value);
    return;
  }
  // The arrival time decides, not the write time: a byte written just before the self-test ends
  // can still arrive after it and be taken. The misuse entry keeps the write time.
  if (keyboard_.selfTesting(taken)) {
    misuse_.push_back({{t, kDataPort, value}, "reached the keyboard during its self-test: ignored"});
    return;
  }
  keyboard_.receive(taken, value);
}

void KeyboardController::writeCommand(Time t, uint8_t value) {
  lastWriteCommand_ = true;
  if (!accept(t, kStatusPort, value)) return;
  Time taken = inputTakenAt_;
  controllerReceived_.push_back({taken, kStatusPort, value});
  // Any command that gets in drops a pending 0x60, even an unknown one; the 0x60 case below sets
  // the wait anew.
  awaitingCommandByte_ = false;
  switch (value) {
    case kReadCommandByte: reply(taken, commandByte(taken)); break;
    case kWriteCommandByte: awaitingCommandByte_ = true; break;
    case kSelfTest: reply(taken, kSelfTestPassed); break;
    case kInterfaceTest: reply(taken, kInterfaceOk); break;
    case kDisableInterface: setCommandByte(taken, commandByte(taken) | kInterfaceDisabled); break;
    case kEnableInterface: setCommandByte(taken, commandByte(taken) & ~kInterfaceDisabled); break;
    default: misuse_.push_back({{t, kStatusPort, value}, "unknown controller command: ignored"}); break;
  }
}

Forecast KeyboardController::peek(uint16_t port, Time from) const {
  // What a read shows: the status, or the data with whether reading it clears OBF.
  auto observed = [&](Time t) { return isStatusPort(port) ? status(t) : outputBuffer(t) | (outputFull(t) << 8); };
  // For the data port OBF sits in bit 8, so a raise with no new byte still ends the forecast: 0x00
  // turns into 0x100. The cast in the result drops that bit.
  int now = observed(from);
  Time t = from;
  do t = nextEvent(t);
  while (t != kNever && observed(t) == now);
  return {static_cast<uint8_t>(now), t};
}

uint8_t KeyboardController::status(Time t) const {
  uint8_t s = kNotInhibited;
  if (commandByte(t) & kSystemFlag) s |= kSystemFlag;
  if (lastWriteCommand_) s |= kCommandLast;
  if (inputFull(t)) s |= kInputFull;
  if (outputFull(t)) s |= kOutputFull;
  return s;
}

bool KeyboardController::inputFull(Time t) const {
  if (t < inputTakenAt_) return true;
  // The latest press alone decides, since all last equally long: at 50 us each, presses at 0 and
  // 30 us hold the bit until 80 us.
  auto key = std::upper_bound(keyPresses_.begin(), keyPresses_.end(), t);
  return key != keyPresses_.begin() && t < *(key - 1) + timing_.keyHandling;
}

// With raises at 10 and 20 and a read at 15, the bit is set again from 20; a raise at the very
// time of the read counts as read.
bool KeyboardController::outputFull(Time t) const { return firstAfter(outputRaises_, lastDataRead_) <= t; }

uint8_t KeyboardController::outputBuffer(Time t) const {
  const TimedByte* fromKeyboard = lastUpTo(keyboard_.sent(), t);
  const TimedByte* fromController = lastUpTo(controllerReplies_, t);
  // On equal times the controller's byte wins.
  if (fromKeyboard && (!fromController || fromKeyboard->time > fromController->time)) return fromKeyboard->byte;
  return fromController ? fromController->byte : 0x00;
}

Time KeyboardController::nextEvent(Time t) const {
  Time next =
      std::min({firstAfter(keyPresses_, t), firstAfter(keyboard_.sent(), t), firstAfter(controllerReplies_, t)});
  auto key = std::upper_bound(keyPresses_.begin(), keyPresses_.end(), t);
  if (key != keyPresses_.begin()) {
    Time flashEnd = *(key - 1) + timing_.keyHandling;
    if (flashEnd > t) next = std::min(next, flashEnd);
  }
  for (Time at : {inputTakenAt_, firstAfter(outputRaises_, lastDataRead_), commandByteFrom_})
    if (at > t) next = std::min(next, at);
  return next;
}

bool KeyboardController::accept(Time t, uint16_t port, uint8_t value) {
  if (inputFull(t)) {
    misuse_.push_back({{t, port, value}, "written while the input buffer was full: lost"});
    return false;
  }
  inputTakenAt_ = t + timing_.inputTaken;
  return true;
}

void KeyboardController::reply(Time t, uint8_t value) {
  controllerReplies_.push_back({t, value});
  insertInOrder(outputRaises_, t);
}

// t usually lies ahead of the write that caused the change, so the old value is kept for reads
// before t. One old value is enough, because accept() refuses further writes until t.
void KeyboardController::setCommandByte(Time t, uint8_t value) {
  previousCommandByte_ = commandByte_;
  commandByte_ = value;
  commandByteFrom_ = t;
}

}  // namespace bench
