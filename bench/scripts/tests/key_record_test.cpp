// A typed key written as a key script line reads back as the same codes at
// the same time, whatever the key.
#include "scripts/key_record.h"

#include <gtest/gtest.h>

#include "scripts/key_script.h"

namespace bench {
namespace {

int asciiOnly(char32_t c) { return c < 0x80 ? static_cast<int>(c) : -1; }

struct Read {
  std::vector<Time> times;
  std::vector<uint8_t> codes;
};

Read readBack(const std::string& script) {
  Read read;
  parseKeyScript(script, "record.txt", asciiOnly, [&](const KeyEvent& e) {
    EXPECT_EQ(e.kind, KeyEvent::Kind::Key);
    read.times.push_back(e.at);
    read.codes.insert(read.codes.end(), e.codes.begin(), e.codes.end());
  });
  return read;
}

TEST(KeyRecord, EveryKeyReadsBackAsItsCodesAtItsTime) {
  std::vector<std::vector<uint8_t>> presses;
  for (int code = 0; code < 256; ++code) presses.push_back({static_cast<uint8_t>(code)});
  presses.push_back({0, 0x48});  // Up
  presses.push_back({0, 0x86});  // F12
  presses.push_back({0, 0x10});  // Alt-Q: no name
  presses.push_back({0, 0x03});  // Ctrl-@
  Time at = 0;
  for (const std::vector<uint8_t>& press : presses) {
    std::string line = keyScriptLine(at, press);
    Read read = readBack(line);
    EXPECT_EQ(read.codes, press) << line;
    ASSERT_FALSE(read.times.empty()) << line;
    EXPECT_EQ(read.times, std::vector<Time>(read.times.size(), at)) << line;
    at += 1'234'567'891;  // whole seconds and nanoseconds both change
  }
}

TEST(KeyRecord, KeysAreWrittenAsAPersonWouldReadThem) {
  EXPECT_EQ(keyScriptLine(1'500'000'000, {13}), "@1.500000000 Enter\n");
  EXPECT_EQ(keyScriptLine(2, {0, 0x49}), "@0.000000002 PgUp\n");
  EXPECT_EQ(keyScriptLine(3 * kSecond, {'5'}), "@3.000000000 \"5\"\n");
  EXPECT_EQ(keyScriptLine(0, {0xA0}), "@0.000000000 0xa0\n");
}

}  // namespace
}  // namespace bench
