#pragma once
// The frame sender's two lines as a VCD for a waveform viewer: CLK on the
// acknowledge input (status bit 6) and DATA on paper end (status bit 5),
// from 0 to the end of the run, at 1 us.
//
// The waveform is fixed before the run, so the trace is written on a thread
// of its own while the run goes on: up to the time the bench has carried out
// the program's records to (its end cannot come earlier), and at finish() up
// to the end, when the record is committed. A long run does not then wait
// for its trace at the end.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "core/time.h"
#include "devices/frame_sender/frame_sender.h"
#include "output/out_dir.h"

namespace bench {

class FrameTrace {
 public:
  FrameTrace(const FrameSender& sender, std::unique_ptr<RecordFile> vcd);
  ~FrameTrace();  // writes up to what was reached, without committing
  FrameTrace(const FrameTrace&) = delete;
  FrameTrace& operator=(const FrameTrace&) = delete;

  // The run is carried out up to `t`: changes up to it may be written.
  void reached(Time t);
  // Writes the rest up to `end`, waits until the trace is written and
  // commits the record.
  void finish(Time end);

 private:
  void stop(Time end);
  void write();

  const FrameSender& sender_;
  std::unique_ptr<RecordFile> vcd_;
  std::mutex mutex_;
  std::condition_variable changed_;
  Time reached_ = 0;
  bool finishing_ = false;
  std::thread writer_;
};

}  // namespace bench
