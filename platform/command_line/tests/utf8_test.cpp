#include "command_line/utf8.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(Utf8, DecodesOneToFourByteForms) {
  EXPECT_EQ(decodeUtf8("aа€😀"), std::u32string({0x61, 0x430, 0x20AC, 0x1F600}));
  EXPECT_EQ(decodeUtf8(""), std::u32string());
}

TEST(Utf8, RejectsWhatIsNotUtf8) {
  // clang-format off
  const char* cases[] = {
      "\x80",              // continuation without a lead
      "\xD0",              // cut off
      "\xD0" "A",          // lead without its continuation
      "\xC0\x80",          // overlong NUL
      "\xE0\x80\xAF",      // overlong '/'
      "\xED\xA0\x80",      // surrogate
      "\xF4\x90\x80\x80",  // past U+10FFFF
      "\xF8\x88\x80\x80\x80",
  };
  // clang-format on
  for (const char* text : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(text)));
    EXPECT_FALSE(decodeUtf8(text).has_value());
  }
}

}  // namespace
}  // namespace platform
