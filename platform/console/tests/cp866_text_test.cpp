// Code page 866 text for files and pipes, judged by the C library's own
// converter.
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "console/cp866.h"

namespace platform {
namespace {

// Failures come back as bracketed text, so the comparison in the test fails and shows the reason.
std::string iconvFromCp866(const std::string& bytes) {
  iconv_t converter = iconv_open("UTF-8", "CP866");
  if (converter == reinterpret_cast<iconv_t>(-1)) return "(no CP866 converter)";
  std::string in = bytes;
  // UTF-8 needs at most 4 bytes for a character, so the output cannot run out of room.
  std::string out(bytes.size() * 4, '\0');
  char* inPointer = in.data();
  char* outPointer = out.data();
  size_t inLeft = in.size();
  size_t outLeft = out.size();
  size_t result = iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft);
  iconv_close(converter);
  if (result == static_cast<size_t>(-1)) return "(iconv failed)";
  // iconv lowered outLeft by the bytes it wrote; what remains is unused space.
  out.resize(out.size() - outLeft);
  return out;
}

TEST(Cp866Text, EveryByteAsTheCLibraryConvertsIt) {
  std::string all;
  for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
  EXPECT_EQ(cp866TextToUtf8(all), iconvFromCp866(all));
}

TEST(Cp866Text, ScreenGlyphsOfLettersAndBoxesAreTheCodePagesOwn) {
  std::string upper;
  // Starts at 0x80 because below 0x20 the screen shows glyphs where text keeps control codes.
  for (int byte = 0x80; byte < 256; ++byte) upper += static_cast<char>(byte);
  EXPECT_EQ(cp866ToUtf8(upper), iconvFromCp866(upper));
}

TEST(Cp866Text, LineEndsAndTabsStayControlCodes) {
  EXPECT_EQ(cp866TextToUtf8("\x8F\xE0\xA8\xA2\xA5\xE2\r\n\t1\n"), "Привет\r\n\t1\n");
}

}  // namespace
}  // namespace platform
