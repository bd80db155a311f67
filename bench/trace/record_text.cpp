#include "trace/record_text.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace bench {

namespace {

constexpr char kDigitPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                               "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                               "8081828384858687888990919293949596979899";

// 10^n for n up to 19.
constexpr auto kPowersOfTen = [] {
  std::array<uint64_t, 20> p{};
  p[0] = 1;
  for (size_t n = 1; n < p.size(); ++n) p[n] = p[n - 1] * 10;
  return p;
}();

}  // namespace

RecordText& RecordText::longText(std::string_view s) {
  while (!s.empty()) {
    if (used_ == kSize) flush();
    const size_t n = std::min(s.size(), kSize - used_);
    std::copy_n(s.data(), n, text_ + used_);
    used_ += n;
    s.remove_prefix(n);
  }
  return *this;
}

// Two digits at a time from the end, as numbers of up to twenty digits
// come by the million in a long record.
size_t RecordText::putDecimal(char* at, uint64_t v) {
  // Digits from the number of bits (log10(2) ~ 1233 / 4096), one short at most.
  const size_t guess = static_cast<size_t>((64 - __builtin_clzll(v | 1)) * 1233 >> 12);
  const size_t digits = std::max<size_t>(guess + (v >= kPowersOfTen[guess] ? 1 : 0), 1);
  char* p = at + digits;
  while (v >= 100) {
    p -= 2;
    std::memcpy(p, kDigitPairs + v % 100 * 2, 2);
    v /= 100;
  }
  if (v >= 10) {
    std::memcpy(p - 2, kDigitPairs + v * 2, 2);
  } else {
    p[-1] = static_cast<char>('0' + v);
  }
  return digits;
}

void RecordText::flush() {
  if (used_ == 0) return;
  const auto n = static_cast<std::streamsize>(used_);
  if (out_.rdbuf() == nullptr || out_.rdbuf()->sputn(text_, n) != n) out_.setstate(std::ios::badbit);
  used_ = 0;
}

}  // namespace bench
