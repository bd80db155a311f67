#include "console/scanner.h"

namespace platform {

namespace {

constexpr int kBackspace = 8;
constexpr int kEnter = 13;
constexpr int kTwoCodePrefix = 0;
constexpr int kFirstPrintable = 0x20;

// The value of c as a digit of the base, or -1.
int digitValue(char c, unsigned base) {
  int value = -1;
  if (c >= '0' && c <= '9') {
    value = c - '0';
  } else if (c >= 'a' && c <= 'f') {
    value = c - 'a' + 10;
  } else if (c >= 'A' && c <= 'F') {
    value = c - 'A' + 10;
  }
  return value < static_cast<int>(base) ? value : -1;
}

}  // namespace

void Scanner::discardPending() { pending_.clear(); }

int Scanner::scanValue(char conversion, bool blanksAfter, uint16_t& value, Screen& screen, KeyInput& keys) {
  if (!skipBlanks(screen, keys)) return -1;
  if (!takeNumber(conversion, value)) return 0;
  if (blanksAfter) skipBlanks(screen, keys);
  return 1;
}

// Drops blanks and line ends, reading lines until a character that is none
// of them is pending; false at end of input.
bool Scanner::skipBlanks(Screen& screen, KeyInput& keys) {
  for (;;) {
    std::size_t first = 0;
    while (first < pending_.size() && scan_detail::isBlank(pending_[first])) ++first;
    pending_.erase(0, first);
    if (!pending_.empty()) return true;
    if (!readLine(screen, keys)) return false;
  }
}

bool Scanner::readLine(Screen& screen, KeyInput& keys) {
  std::string line;
  for (;;) {
    const int key = keys.readKey();
    if (key == kEndOfInput) return false;
    if (key == kEnter) {
      screen.streamPut('\n');
      pending_ += line;
      pending_ += '\n';
      return true;
    }
    if (key == kBackspace) {
      if (!line.empty()) {
        line.pop_back();
        screen.streamRubOut();
      }
    } else if (key == kTwoCodePrefix) {
      if (keys.readKey() == kEndOfInput) return false;
    } else if (key >= kFirstPrintable && line.size() < kMaxLineLength) {
      line += static_cast<char>(key);
      screen.streamPut(static_cast<uint8_t>(key));
    }
  }
}

// Takes the number at the start of the pending text; without one it takes
// nothing and returns false.
bool Scanner::takeNumber(char conversion, uint16_t& value) {
  const unsigned base = conversion == 'x' ? 16 : 10;
  std::size_t pos = 0;
  bool negative = false;
  if (pos < pending_.size() && (pending_[pos] == '-' || pending_[pos] == '+')) {
    negative = pending_[pos] == '-';
    ++pos;
  }
  if (base == 16 && pos + 2 < pending_.size() && pending_[pos] == '0' &&
      (pending_[pos + 1] == 'x' || pending_[pos + 1] == 'X') && digitValue(pending_[pos + 2], base) >= 0) {
    pos += 2;
  }
  const std::size_t firstDigit = pos;
  uint16_t accumulated = 0;  // modulo 2^16, however long the digits run
  while (pos < pending_.size()) {
    const int digit = digitValue(pending_[pos], base);
    if (digit < 0) break;
    accumulated = static_cast<uint16_t>(accumulated * base + static_cast<unsigned>(digit));
    ++pos;
  }
  if (pos == firstDigit) return false;
  value = negative ? static_cast<uint16_t>(0u - accumulated) : accumulated;
  pending_.erase(0, pos);
  return true;
}

}  // namespace platform
