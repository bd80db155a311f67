/*
 * Checks the text RecordText builds by comparing whole strings: literals for the record formats,
 * printf output for a sweep of numbers, and a line longer than the buffer. RecordText holds text
 * back until it flushes, so these tests end an inner scope, which runs the destructor, before they
 * read the stream. The last test uses a stream buffer that accepts nothing.
 */
#include "trace/record_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

namespace bench {
namespace {

TEST(RecordText, FormatsNumbersAsTheRecordsWriteThem) {
  std::ostringstream out;
  {
    RecordText text(out);
    text.micros(0).character(' ').micros(1).character(' ').micros(12'345'678).character(' ');
    text.micros(5 * kMicrosecond, true).character(' ').micros(5 * kMicrosecond + 40, true).character(' ');
    text.hex(0x0a, 2).character(' ').hex(0x3f8).character(' ').hex(0).character(' ');
    text.decimal(0).character(' ').decimal(18'446'744'073'709'551'615u);
  }
  EXPECT_EQ(out.str(), "0.000 0.001 12345.678 5 5.040 0a 3f8 0 0 18446744073709551615");
}

// Every number of digits and its edges, written as the standard library writes them.
TEST(RecordText, WritesNumbersAsPrintfDoes) {
  std::vector<uint64_t> values = {0, UINT64_MAX, UINT64_MAX - 1};
  // The bound keeps p *= 10 from wrapping: the last p is 10^18, and the step after it gives 10^19,
  // which still fits in 64 bits.
  for (uint64_t p = 1; p <= UINT64_MAX / 10; p *= 10) values.insert(values.end(), {p - 1, p, p + 1, p * 5});
  for (int bit = 0; bit < 64; ++bit) values.insert(values.end(), {(uint64_t{1} << bit) - 1, uint64_t{1} << bit});
  std::ostringstream out;
  std::string expected;
  {
    RecordText text(out);
    char line[64];
    for (uint64_t v : values) {
      auto small = static_cast<unsigned>(v);
      text.decimal(v).character(' ').hex(small).character(' ').hex(small, 2).character('\n');
      std::snprintf(line, sizeof line, "%llu %x %02x\n", static_cast<unsigned long long>(v), small, small);
      expected += line;
    }
  }
  EXPECT_EQ(out.str(), expected);
}

TEST(RecordText, TextLongerThanItsBufferArrivesWhole) {
  std::string line(100'000, 'x');
  // The letters repeat every 7 * 26 = 182 characters, which does not divide the 16384-character
  // buffer, so blocks out of order would show.
  for (size_t i = 0; i < line.size(); i += 7) line[i] = static_cast<char>('a' + i % 26);
  std::ostringstream out;
  {
    RecordText text(out);
    for (int i = 0; i < 3; ++i) text.text(line).decimal(static_cast<uint64_t>(i));
  }
  EXPECT_EQ(out.str(), line + "0" + line + "1" + line + "2");
}

// A stream whose buffer takes nothing, as on a full disk.
class RefusingBuffer : public std::streambuf {
 protected:
  std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

TEST(RecordText, AWriteTheStreamRefusesMarksTheStreamBad) {
  RefusingBuffer buffer;
  std::ostream out(&buffer);
  RecordText text(out);
  text.text("lost");
  EXPECT_TRUE(out.good()) << "nothing has gone out yet";
  // The refused block is dropped, since flush() empties the buffer either way, so the destructor
  // sends nothing more.
  text.flush();
  EXPECT_TRUE(out.bad());
}

}  // namespace
}  // namespace bench
