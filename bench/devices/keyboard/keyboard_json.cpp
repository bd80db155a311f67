// KeyboardController::toJson: the keyboard.json record (its layout is in
// keyboard_controller.h).
#include <string>
#include <vector>

#include "devices/keyboard/json_text.h"
#include "devices/keyboard/keyboard_controller.h"

namespace bench {

namespace {

std::string field(const char* name, const std::string& value) { return jsonString(name) + ": " + value; }

std::string jsonBool(bool value) { return value ? "true" : "false"; }

std::string jsonPort(uint16_t port) { return jsonString(port == KeyboardController::kDataPort ? "60" : "64"); }

template <typename Entry, typename Format>
std::string list(const std::vector<Entry>& entries, Format format) {
  if (entries.empty()) return "[]";
  std::string out = "[";
  for (size_t i = 0; i < entries.size(); ++i) out += (i ? ",\n    {" : "\n    {") + format(entries[i]) + "}";
  return out + "\n  ]";
}

std::string timedByte(const TimedByte& b) {
  return field("time", jsonSeconds(b.time)) + ", " + field("byte", jsonHexByte(b.byte));
}

std::string portByte(const PortByte& b) {
  return field("time", jsonSeconds(b.time)) + ", " + field("port", jsonPort(b.port)) + ", " +
         field("byte", jsonHexByte(b.byte));
}

std::string oneDecimal(int tenths) { return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10); }

}  // namespace

std::string KeyboardController::toJson() const {
  const AtKeyboard& kb = keyboard_;
  std::string misuse = list(misuse_, [](const KeyboardMisuse& m) {
    return portByte(m.write) + ", " + field("what", jsonString(m.what));
  });
  std::string typematic = "{" + field("delay_ms", std::to_string(typematicDelayMs(kb.typematic()))) + ", " +
                          field("rate_cps", oneDecimal(typematicRateTenths(kb.typematic()))) + "}";
  std::string lights = "{" + field("scroll_lock", jsonBool(kb.lights() & AtKeyboard::kScrollLock)) + ", " +
                       field("num_lock", jsonBool(kb.lights() & AtKeyboard::kNumLock)) + ", " +
                       field("caps_lock", jsonBool(kb.lights() & AtKeyboard::kCapsLock)) + "}";
  return "{\n  " + field("received", list(kb.received(), timedByte)) + ",\n  " +
         field("replies", list(kb.sent(), timedByte)) + ",\n  " +
         field("controller_received", list(controllerReceived_, portByte)) + ",\n  " +
         field("controller_replies", list(controllerReplies_, timedByte)) + ",\n  " + field("misuse", misuse) +
         ",\n  " + field("typematic", typematic) + ",\n  " + field("lights", lights) + ",\n  " +
         field("scan_code_set", std::to_string(kb.scanCodeSet())) + ",\n  " +
         field("scanning", jsonBool(kb.scanning())) + ",\n  " +
         field("command_byte", jsonHexByte(commandByte(kNever))) + "\n}\n";
}

}  // namespace bench
