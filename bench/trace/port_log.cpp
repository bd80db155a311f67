#include "trace/port_log.h"

#include <algorithm>

namespace bench {

// Accesses and lines go from thread to thread in batches of this many, and
// at most this many batches wait: a thread slower for a while does not hold
// up the one before. A batch is some tens of kilobytes, which the allocator
// keeps on its heap: a larger one it maps afresh, and a short run then pays
// for the pages of each.
constexpr size_t kBatch = 1 << 11;
constexpr size_t kWaitingBatches = 64;

PortLog::PortLog(std::ostream& out, Time until)
    : out_(out), accesses_(kBatch, kWaitingBatches), lines_(kBatch, kWaitingBatches), until_(until) {}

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
  if (!accesses_.add(a) || folder_.joinable()) return;
  folder_ = std::thread([this] { fold(); });
  writer_ = std::thread([this] { writeLines(); });
}

void PortLog::stopWriting() {
  if (stopped_) return;
  stopped_ = true;
  accesses_.close();
  if (folder_.joinable()) {
    folder_.join();
    writer_.join();
    return;
  }
  // Less than a batch of accesses: folded and written here, line by line.
  writesHere_ = true;
  fold();
  flushText();
}

void PortLog::finish() { stopWriting(); }

void PortLog::fold() {
  BatchHandoff<Access>::Batch batch;
  while (accesses_.take(batch))
    for (const Access& a : batch) apply(a);
  for (ReadFolder& f : programs_) f.finish();
  now_ = kNever;
  putReady();
  lines_.close();
}

void PortLog::apply(const Access& a) {
  while (a.program > static_cast<int>(programs_.size()))
    programs_.emplace_back(static_cast<uint16_t>(programs_.size() + 1));
  now_ = std::max(now_, a.t);
  for (ReadFolder& f : programs_) f.settle(now_);
  ReadFolder& folder = programs_[a.program - 1];
  switch (a.kind) {
    case Access::Kind::Read: folder.read({a.t, a.port, a.value}); break;
    case Access::Kind::Write: folder.write(a.t, a.port, a.value); break;
    case Access::Kind::Repeat: folder.repeat(a.reads, a.period, a.rounds, a.partial, until_); break;
  }
  putReady();
}

// Writes each finished line that no program can still precede: the
// program with the earliest line gives all of its lines that come before
// every other program's next line and the time it is still open from (at
// the same time, the lower-numbered program first). A program alone gives
// all of its lines.
void PortLog::putReady() {
  if (programs_.size() == 1) {
    for (const LogLine& line : programs_[0].lines) give(line);
    programs_[0].lines.clear();
    return;
  }
  for (;;) {
    int first = -1;
    for (int p = 0; p < static_cast<int>(programs_.size()); ++p)
      if (!programs_[p].lines.empty() && (first < 0 || programs_[p].lines.front().t < programs_[first].lines.front().t))
        first = p;
    if (first < 0) return;
    Time bound = kNever;
    bool boundWaits = false;  // a line at `bound` itself waits for a lower-numbered program
    for (int p = 0; p < static_cast<int>(programs_.size()); ++p) {
      if (p == first) continue;
      Time open = std::min(programs_[p].openFrom(), now_);
      if (!programs_[p].lines.empty()) open = std::min(open, programs_[p].lines.front().t);
      if (open < bound || (open == bound && p < first)) {
        bound = open;
        boundWaits = p < first;
      }
    }
    std::vector<LogLine>& lines = programs_[first].lines;
    size_t given = 0;
    for (; given < lines.size() && (lines[given].t < bound || (lines[given].t == bound && !boundWaits)); ++given)
      give(lines[given]);
    lines.erase(lines.begin(), lines.begin() + static_cast<long>(given));
    if (given == 0) return;
  }
}

void PortLog::give(const LogLine& line) {
  if (writesHere_) put(line);
  else lines_.add(line);
}

void PortLog::writeLines() {
  BatchHandoff<LogLine>::Batch batch;
  while (lines_.take(batch))
    for (const LogLine& line : batch) put(line);
  flushText();
}

void PortLog::flushText() {
  text_.flush();
  out_.flush();
}

void PortLog::put(const LogLine& line) {
  text_.micros(line.t, true).character(' ').decimal(line.program);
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
