// KeyboardController::toJson: the keyboard.json record (its layout is in
// keyboard_controller.h).
#include <nlohmann/json.hpp>

#include "devices/keyboard/keyboard_controller.h"

namespace bench {

namespace {

using Json = nlohmann::ordered_json;

// Converting before dividing keeps the fraction: 1001 ms comes out as 1.001, not 1.
double seconds(Time t) { return static_cast<double>(t) / kSecond; }

// High digit first and always two digits, so 0x05 gives "05".
std::string hexByte(uint8_t byte) {
  static const char kDigits[] = "0123456789abcdef";
  return {kDigits[byte >> 4], kDigits[byte & 15]};
}

// Starting from an explicit array makes an empty record print as [] instead of null.
Json timedBytes(const std::vector<TimedByte>& bytes) {
  Json list = Json::array();
  for (const TimedByte& b : bytes) list.push_back({{"time", seconds(b.time)}, {"byte", hexByte(b.byte)}});
  return list;
}

Json portByte(const PortByte& b) {
  return {{"time", seconds(b.time)},
          {"port", b.port == KeyboardController::kDataPort ? "60" : "64"},
          {"byte", hexByte(b.byte)}};
}

}  // namespace

std::string KeyboardController::toJson() const {
  const AtKeyboard& kb = keyboard_;
  Json controllerReceived = Json::array(), misuse = Json::array();
  for (const PortByte& b : controllerReceived_) controllerReceived.push_back(portByte(b));
  for (const KeyboardMisuse& m : misuse_) {
    // The ordered JSON type keeps insertion order, so "what" follows time, port and byte.
    Json entry = portByte(m.write);
    entry["what"] = m.what;
    misuse.push_back(entry);
  }
  // Keys print in the order they are assigned here; moving a line changes the layout of the
  // record.
  Json record;
  record["received"] = timedBytes(kb.received());
  record["replies"] = timedBytes(kb.sent());
  record["controller_received"] = controllerReceived;
  record["controller_replies"] = timedBytes(controllerReplies_);
  record["misuse"] = misuse;
  // The rate comes in tenths; dividing by 10.0 keeps it a floating-point number, so 200 prints as
  // 20.0.
  record["typematic"] = {{"delay_ms", platform::typematicDelayMs(kb.typematic())},
                         {"rate_cps", platform::typematicRateTenths(kb.typematic()) / 10.0}};
  record["lights"] = {{"scroll_lock", (kb.lights() & AtKeyboard::kScrollLock) != 0},
                      {"num_lock", (kb.lights() & AtKeyboard::kNumLock) != 0},
                      {"caps_lock", (kb.lights() & AtKeyboard::kCapsLock) != 0}};
  record["scan_code_set"] = kb.scanCodeSet();
  record["scanning"] = kb.scanning();
  // Asking at kNever gives the last command byte set, even if the program's final write had not
  // been taken when the run ended.
  record["command_byte"] = hexByte(commandByte(kNever));
  return record.dump(2) + "\n";
}

}  // namespace bench
