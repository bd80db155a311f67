/*
 * Builds the bracketed line telling how a program ended, writing into a caller's buffer through
 * LineWriter. The second endLine wraps the first with a local buffer and returns a string.
 */
#include "console/end_line.h"

namespace platform {

namespace {

class LineWriter {
 public:
  LineWriter(char* out, size_t capacity) : out_(out), capacity_(capacity) {}
  void put(std::string_view text) {
    // Text past the capacity is dropped silently, so a full buffer loses the line's end, the
    // closing bracket included.
    for (char c : text)
      if (length_ < capacity_) out_[length_++] = c;
  }
  // `value` in decimal, at least `digits` digits.
  void number(uint64_t value, int digits) {
    char reversed[24];
    int n = 0;
    // The digits come out lowest first and are reversed below; running at least once makes zero
    // print as "0".
    do {
      reversed[n++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0 || n < digits);
    while (n > 0) put(std::string_view(&reversed[--n], 1));
  }
  size_t length() const { return length_; }

 private:
  char* out_;
  size_t capacity_;
  size_t length_ = 0;
};

}  // namespace

size_t endLine(char* out, size_t capacity, std::string_view name, std::string_view how, std::string_view why,
               int64_t microseconds, std::string_view leftBehind) {
  LineWriter line(out, capacity);
  line.put("[");
  line.put(name);
  line.put(" ended: ");
  line.put(how);
  if (!why.empty()) {
    line.put(", ");
    line.put(why);
  }
  line.put(", at ");
  // A negative time is shown as zero.
  uint64_t us = microseconds < 0 ? 0 : static_cast<uint64_t>(microseconds);
  line.number(us / 1000000, 1);
  line.put(".");
  // Padding to six digits keeps the fraction right: 1050000 gives "1.050000", not "1.50000".
  line.number(us % 1000000, 6);
  line.put(" s");
  if (!leftBehind.empty()) {
    line.put("; ");
    line.put(leftBehind);
  }
  line.put("]");
  return line.length();
}

std::string endLine(std::string_view name, std::string_view how, std::string_view why, int64_t microseconds,
                    std::string_view leftBehind) {
  char text[kEndLineCapacity];
  // No terminator is written, so the returned length delimits the text.
  return std::string(text, endLine(text, sizeof text, name, how, why, microseconds, leftBehind));
}

}  // namespace platform
