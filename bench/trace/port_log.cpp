#include "trace/port_log.h"

#include <algorithm>
#include <charconv>

namespace bench {

namespace {

char* putDecimal(char* at, uint64_t v) { return std::to_chars(at, at + 20, v).ptr; }

char* putHex(char* at, unsigned v) { return std::to_chars(at, at + 8, v, 16).ptr; }

char* putText(char* at, const char* text) {
  while (*text) *at++ = *text++;
  return at;
}

// Microseconds, with three decimals when not whole.
char* putTime(char* at, Time t) {
  at = putDecimal(at, static_cast<uint64_t>(t / kMicrosecond));
  if (Time fraction = t % kMicrosecond) {
    *at++ = '.';
    for (Time digit = 100; digit > 0; digit /= 10) *at++ = static_cast<char>('0' + fraction / digit % 10);
  }
  return at;
}

}  // namespace

// Accesses go to the writer in batches of this many.
constexpr size_t kBatch = 1 << 14;

PortLog::PortLog(std::ostream& out) : out_(out) {
  filling_.reserve(kBatch);
  writer_ = std::thread([this] { work(); });
}

PortLog::~PortLog() { stopWriting(); }

void PortLog::read(int program, Time t, uint16_t port, uint8_t value) {
  add({Access::Kind::Read, value, port, 0, 0, program, t, 0, 0});
}

void PortLog::write(int program, Time t, uint16_t port, uint8_t value) {
  add({Access::Kind::Write, value, port, 0, 0, program, t, 0, 0});
}

void PortLog::repeat(int program, Time t, int reads, Time period, uint64_t rounds, int partial) {
  add({Access::Kind::Repeat, 0, 0, static_cast<int16_t>(reads), static_cast<int16_t>(partial), program, t, period,
       rounds});
}

void PortLog::add(const Access& a) {
  filling_.push_back(a);
  if (filling_.size() == kBatch) hand();
}

// Gives the filled batch to the writer once it has taken the one before.
void PortLog::hand() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !handedFull_; });
  std::swap(filling_, handed_);
  handedFull_ = true;
  changed_.notify_all();
}

void PortLog::stopWriting() {
  if (!writer_.joinable()) return;
  if (!filling_.empty()) hand();
  {
    std::lock_guard lock(mutex_);
    done_ = true;
  }
  changed_.notify_all();
  writer_.join();
}

void PortLog::finish() { stopWriting(); }

void PortLog::work() {
  std::vector<Access> batch;
  batch.reserve(kBatch);
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return handedFull_ || done_; });
      if (!handedFull_) break;
      std::swap(batch, handed_);
      handedFull_ = false;
    }
    changed_.notify_all();
    for (const Access& a : batch) apply(a);
    batch.clear();
  }
  for (ReadFolder& f : programs_) f.finish();
  now_ = kNever;
  putReady();
  drain();
  out_.flush();
}

void PortLog::apply(const Access& a) {
  if (a.program > static_cast<int>(programs_.size())) programs_.resize(a.program);
  now_ = std::max(now_, a.t);
  for (ReadFolder& f : programs_) f.settle(now_);
  ReadFolder& folder = programs_[a.program - 1];
  switch (a.kind) {
    case Access::Kind::Read:
      folder.read({a.t, a.port, a.value});
      break;
    case Access::Kind::Write:
      folder.write(a.t, a.port, a.value);
      break;
    case Access::Kind::Repeat:
      folder.repeat(a.reads, a.period, a.rounds, a.partial);
      break;
  }
  putReady();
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
  char* at = putTime(text_ + used_, line.t);
  *at++ = ' ';
  at = putDecimal(at, static_cast<uint64_t>(program));
  switch (line.kind) {
    case LogLine::Kind::In:
    case LogLine::Kind::Out:
      at = putText(at, line.kind == LogLine::Kind::In ? " in " : " out ");
      at = putHex(at, line.port);
      *at++ = ' ';
      at = putHex(at, line.value);
      break;
    case LogLine::Kind::Repeats:
      at = putText(at, " repeats ");
      at = putDecimal(at, line.rounds);
      *at++ = ' ';
      at = putDecimal(at, line.reads);
      *at++ = ' ';
      at = putTime(at, line.period);
      break;
  }
  *at++ = '\n';
  used_ = static_cast<size_t>(at - text_);
  if (used_ >= kChunk) drain();
}

void PortLog::drain() {
  out_.write(text_, static_cast<std::streamsize>(used_));
  used_ = 0;
}

}  // namespace bench
