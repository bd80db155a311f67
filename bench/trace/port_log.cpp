#include "trace/port_log.h"

#include <charconv>
#include <stdexcept>

namespace bench {

namespace {

constexpr size_t kChunk = 1 << 16;

void putDecimal(std::string& s, uint64_t v) {
  char digits[20];
  s.append(digits, std::to_chars(digits, digits + sizeof digits, v).ptr);
}

void putHex(std::string& s, unsigned v) {
  char digits[8];
  s.append(digits, std::to_chars(digits, digits + sizeof digits, v, 16).ptr);
}

// Microseconds, with three decimals when not whole.
void putTime(std::string& s, Time t) {
  putDecimal(s, static_cast<uint64_t>(t / kMicrosecond));
  if (Time fraction = t % kMicrosecond) {
    s += '.';
    for (Time digit = 100; digit > 0; digit /= 10) s += static_cast<char>('0' + fraction / digit % 10);
  }
}

}  // namespace

PortLog::PortLog(std::ostream& out) : out_(out) { text_.reserve(kChunk + 128); }

ReadFolder& PortLog::folder(int program, Time t) {
  if (program > static_cast<int>(programs_.size())) programs_.resize(program);
  now_ = std::max(now_, t);
  for (ReadFolder& f : programs_) f.settle(now_);
  return programs_[program - 1];
}

void PortLog::read(int program, Time t, uint16_t port, uint8_t value) {
  folder(program, t).read({t, port, value});
  putReady();
}

void PortLog::write(int program, Time t, uint16_t port, uint8_t value) {
  folder(program, t).write(t, port, value);
  putReady();
}

void PortLog::repeat(int program, Time t, int reads, Time period, uint64_t rounds) {
  folder(program, t).repeat(reads, period, rounds);
  putReady();
}

void PortLog::finish() {
  for (ReadFolder& f : programs_) f.finish();
  now_ = kNever;
  putReady();
  drain();
  out_.flush();
  if (!out_) throw std::runtime_error("the port log could not be written");
}

// Writes each finished line that no program can still precede.
void PortLog::putReady() {
  for (;;) {
    int first = -1;
    for (int p = 0; p < static_cast<int>(programs_.size()); ++p)
      if (!programs_[p].lines.empty() && (first < 0 || programs_[p].lines.front().t < programs_[first].lines.front().t))
        first = p;
    if (first < 0) return;
    Time t = programs_[first].lines.front().t;
    for (int p = 0; p < static_cast<int>(programs_.size()); ++p) {
      if (p == first) continue;
      Time open = std::min(programs_[p].openFrom(), now_);
      if (open < t || (open == t && p < first)) return;
    }
    put(first + 1, programs_[first].lines.front());
    programs_[first].lines.pop_front();
  }
}

void PortLog::put(int program, const LogLine& line) {
  putTime(text_, line.t);
  text_ += ' ';
  putDecimal(text_, static_cast<uint64_t>(program));
  switch (line.kind) {
    case LogLine::Kind::In:
    case LogLine::Kind::Out:
      text_ += line.kind == LogLine::Kind::In ? " in " : " out ";
      putHex(text_, line.port);
      text_ += ' ';
      putHex(text_, line.value);
      break;
    case LogLine::Kind::Repeats:
      text_ += " repeats ";
      putDecimal(text_, line.rounds);
      text_ += ' ';
      putDecimal(text_, line.reads);
      text_ += ' ';
      putTime(text_, line.period);
      break;
  }
  text_ += '\n';
  if (text_.size() >= kChunk) drain();
}

void PortLog::drain() {
  out_.write(text_.data(), static_cast<std::streamsize>(text_.size()));
  text_.clear();
}

}  // namespace bench
