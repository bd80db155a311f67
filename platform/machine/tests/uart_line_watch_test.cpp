// The line a program sets through a 16550's registers, as raw ports see it.
#include "machine/uart_line_watch.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace platform {
namespace {

using Writes = std::vector<std::pair<int, uint8_t>>;

// Which of the writes changed the line.
std::vector<bool> changes(UartLineWatch& watch, const Writes& writes) {
  std::vector<bool> changed;
  for (auto [offset, value] : writes) changed.push_back(watch.write(offset, value));
  return changed;
}

TEST(UartLineWatch, TheLineChangesWhenTheLatchClosesNotWhileTheDivisorIsWritten) {
  UartLineWatch watch;
  // The terminals' set-up: DLAB, divisor 12, 8N1; bytes sent after it.
  EXPECT_EQ(changes(watch, {{3, 0x80}, {0, 12}, {1, 0}, {3, 0x03}}), (std::vector<bool>{false, false, false, true}));
  EXPECT_EQ(lineFormatText(watch.format()), "9600 8N1");
  EXPECT_EQ(changes(watch, {{0, 'x'}, {1, 0x00}, {4, 0x00}, {7, 0x55}}), (std::vector<bool>(4, false)));
  EXPECT_EQ(lineFormatText(watch.format()), "9600 8N1");  // the transmit byte is no divisor
  // The same settings again change nothing; a new speed does, at the close.
  EXPECT_EQ(changes(watch, {{3, 0x80}, {0, 12}, {1, 0}, {3, 0x03}}), (std::vector<bool>(4, false)));
  EXPECT_EQ(changes(watch, {{3, 0x80}, {0, 48}, {3, 0x1F}}), (std::vector<bool>{false, false, true}));
  EXPECT_EQ(lineFormatText(watch.format()), "2400 8E2");
  // Line control alone.
  EXPECT_EQ(changes(watch, {{3, 0x00}}), std::vector<bool>{true});
  EXPECT_EQ(lineFormatText(watch.format()), "2400 5N1");
  EXPECT_EQ(changes(watch, {{3, 0x04}}), std::vector<bool>{true});
  EXPECT_EQ(lineFormatText(watch.format()), "2400 5N1.5");
}

TEST(UartLineWatch, NothingIsSetUntilADivisorIs) {
  UartLineWatch watch;
  EXPECT_EQ(changes(watch, {{3, 0x03}, {3, 0x80}, {0, 0}, {1, 0}, {3, 0x03}}), (std::vector<bool>(5, false)));
  EXPECT_EQ(watch.format().speed, 0u);
}

}  // namespace
}  // namespace platform
