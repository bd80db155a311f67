#include "trace/record_text.h"

#include <algorithm>
#include <charconv>

namespace bench {

RecordText& RecordText::text(std::string_view s) {
  while (!s.empty()) {
    if (used_ == kSize) flush();
    const size_t n = std::min(s.size(), kSize - used_);
    std::copy_n(s.data(), n, text_ + used_);
    used_ += n;
    s.remove_prefix(n);
  }
  return *this;
}

RecordText& RecordText::decimal(uint64_t v) {
  room(kNumber);
  used_ = static_cast<size_t>(std::to_chars(text_ + used_, text_ + kSize, v).ptr - text_);
  return *this;
}

RecordText& RecordText::hex(unsigned v, int digits) {
  room(kNumber + static_cast<size_t>(std::max(digits, 0)));
  char* const at = text_ + used_;
  char* end = std::to_chars(at, text_ + kSize, v, 16).ptr;
  if (const int pad = digits - static_cast<int>(end - at); pad > 0) {
    std::copy_backward(at, end, end + pad);
    std::fill_n(at, pad, '0');
    end += pad;
  }
  used_ = static_cast<size_t>(end - text_);
  return *this;
}

RecordText& RecordText::micros(Time t, bool trimmed) {
  decimal(static_cast<uint64_t>(t / kMicrosecond));
  const Time fraction = t % kMicrosecond;
  if (trimmed && fraction == 0) return *this;
  room(4);
  text_[used_++] = '.';
  for (Time digit = 100; digit > 0; digit /= 10) text_[used_++] = static_cast<char>('0' + fraction / digit % 10);
  return *this;
}

void RecordText::flush() {
  if (used_ == 0) return;
  const auto n = static_cast<std::streamsize>(used_);
  if (out_.rdbuf() == nullptr || out_.rdbuf()->sputn(text_, n) != n) out_.setstate(std::ios::badbit);
  used_ = 0;
}

}  // namespace bench
