#include "trace/port_log.h"

#include <algorithm>

namespace bench {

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
  text_.flush();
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
  text_.micros(line.t, true).character(' ').decimal(static_cast<uint64_t>(program));
  switch (line.kind) {
    case LogLine::Kind::In:
    case LogLine::Kind::Out:
      text_.text(line.kind == LogLine::Kind::In ? " in " : " out ").hex(line.port).character(' ').hex(line.value);
      break;
    case LogLine::Kind::Repeats:
      text_.text(" repeats ").decimal(line.rounds).character(' ').decimal(static_cast<uint64_t>(line.reads));
      text_.character(' ').micros(line.period, true);
      break;
  }
  text_.character('\n');
}

}  // namespace bench
