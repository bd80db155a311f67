/*
 * Writes the sender's waveform to a VCD on a second thread. reached() and stop() set reached_
 * under the mutex and wake write(), which copies it and then works through the changes unlocked.
 * finish() or the destructor joins the thread; only finish() commits the record.
 */
#include "pc_assembly/frame_trace.h"

#include <algorithm>

#include "trace/vcd_writer.h"

namespace bench {

FrameTrace::FrameTrace(const FrameSender& sender, std::unique_ptr<RecordFile> vcd)
    : sender_(sender), vcd_(std::move(vcd)) {
  writer_ = std::thread([this] { write(); });
}

FrameTrace::~FrameTrace() {
  // After finish() the thread is already joined, and joining it again would throw.
  if (!writer_.joinable()) return;
  Time at;
  {
    std::lock_guard lock(mutex_);
    at = reached_;
  }
  stop(at);
}

void FrameTrace::reached(Time t) {
  std::lock_guard lock(mutex_);
  if (t <= reached_) return;
  reached_ = t;
  changed_.notify_all();
}

void FrameTrace::finish(Time end) {
  stop(end);
  // stop() has joined the writer thread, so it no longer uses the stream.
  vcd_->commit();
}

void FrameTrace::stop(Time end) {
  {
    std::lock_guard lock(mutex_);
    reached_ = end;
    finishing_ = true;
  }
  changed_.notify_all();
  writer_.join();
}

void FrameTrace::write() {
  VcdWriter vcd(vcd_->stream(), VcdWriter::Timescale::Microsecond);
  uint8_t bits = sender_.statusBits(0);
  VcdWriter::Signal clock = vcd.declare("CLK", bits & FrameSender::kClockBit, "sender");
  VcdWriter::Signal data = vcd.declare("DATA", bits & FrameSender::kDataBit, "sender");
  Time last = 0, end = 0;
  for (Time t = sender_.nextChange(0);;) {
    bool finishing;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return t <= reached_ || finishing_; });
      end = reached_;
      finishing = finishing_;
    }
    // Every change up to what was reached, without the lock.
    for (; t <= end; t = sender_.nextChange(t)) {
      bits = sender_.statusBits(t);
      vcd.change(t, clock, bits & FrameSender::kClockBit);
      vcd.change(t, data, bits & FrameSender::kDataBit);
      last = t;
    }
    // Tested after the loop above, so the changes up to the final time are written before the
    // thread ends.
    if (finishing) break;
  }
  vcd.finish(std::max(end, last));
}

}  // namespace bench
