#pragma once
// Text for a record, put together in a buffer of its own and handed to the
// stream's buffer a block at a time, so that a record of many lines pays
// neither the stream's formatting nor a stream call per number.
//
// What is held goes out at flush() and in the destructor; a block the stream
// did not take whole sets the stream's badbit, for whoever owns the stream to
// see.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string_view>

#include "core/time.h"

namespace bench {

class RecordText {
 public:
  explicit RecordText(std::ostream& out) : out_(out) {}
  ~RecordText() { flush(); }
  RecordText(const RecordText&) = delete;
  RecordText& operator=(const RecordText&) = delete;

  RecordText& text(std::string_view s) {
    if (s.size() > kSize - used_) return longText(s);
    std::memcpy(text_ + used_, s.data(), s.size());
    used_ += s.size();
    return *this;
  }
  RecordText& character(char c) {
    room(1);
    text_[used_++] = c;
    return *this;
  }
  RecordText& decimal(uint64_t v) {
    room(kNumber);
    used_ += putDecimal(text_ + used_, v);
    return *this;
  }
  // Lower-case hexadecimal, zero-padded to `digits`.
  RecordText& hex(unsigned v, int digits = 1) {
    const size_t padded = digits > 1 ? static_cast<size_t>(digits) : 1;
    room(kNumber + padded);
    const size_t nibbles = static_cast<size_t>(35 - __builtin_clz(v | 1)) / 4;
    const size_t n = nibbles > padded ? nibbles : padded;
    for (char* p = text_ + used_ + n; p != text_ + used_; v >>= 4) *--p = "0123456789abcdef"[v & 15];
    used_ += n;
    return *this;
  }
  // `t` (not negative) in microseconds: with three decimals, or (trimmed)
  // with none when it is a whole number of microseconds.
  RecordText& micros(Time t, bool trimmed = false) {
    decimal(static_cast<uint64_t>(t / kMicrosecond));
    const auto fraction = static_cast<unsigned>(t % kMicrosecond);
    if (trimmed && fraction == 0) return *this;
    room(4);
    text_[used_] = '.';
    text_[used_ + 1] = static_cast<char>('0' + fraction / 100);
    text_[used_ + 2] = static_cast<char>('0' + fraction / 10 % 10);
    text_[used_ + 3] = static_cast<char>('0' + fraction % 10);
    used_ += 4;
    return *this;
  }

  void flush();

 private:
  static constexpr size_t kSize = 1 << 14;
  static constexpr size_t kNumber = 32;  // room for any number

  void room(size_t n) {
    if (kSize - used_ < n) flush();
  }
  RecordText& longText(std::string_view s);
  // Writes `v` in decimal at `at`; how many characters.
  static size_t putDecimal(char* at, uint64_t v);

  std::ostream& out_;
  char text_[kSize];
  size_t used_ = 0;
};

}  // namespace bench
