/*
 * Copies the frame sender's two lines into a VCD by stepping from one change to the next, so an
 * idle stretch costs no samples.
 */
#include "cli/frame_trace.h"

#include <algorithm>

#include "trace/vcd_writer.h"

namespace bench {

void writeFrameTrace(const FrameSender& sender, std::ostream& out, Time end) {
  VcdWriter vcd(out, VcdWriter::Timescale::Microsecond);
  uint8_t bits = sender.statusBits(0);
  VcdWriter::Signal clock = vcd.declare("CLK", bits & FrameSender::kClockBit, "sender");
  VcdWriter::Signal data = vcd.declare("DATA", bits & FrameSender::kDataBit, "sender");
  Time last = 0;
  for (Time t = sender.nextChange(0); t <= end; t = sender.nextChange(t)) {
    bits = sender.statusBits(t);
    vcd.change(t, clock, bits & FrameSender::kClockBit);
    vcd.change(t, data, bits & FrameSender::kDataBit);
    last = t;
  }
  // Inside the loop `last` never passes `end`, so the maximum matters only for a negative `end`,
  // which closes the trace at 0.
  vcd.finish(std::max(end, last));
}

}  // namespace bench
