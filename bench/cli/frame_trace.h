#pragma once
// The frame sender's two lines as a VCD for a waveform viewer: CLK on the
// acknowledge input (status bit 6) and DATA on paper end (status bit 5),
// from 0 to `end`, at 1 us.
#include <ostream>

#include "core/time.h"
#include "devices/frame_sender/frame_sender.h"

namespace bench {

void writeFrameTrace(const FrameSender& sender, std::ostream& out, Time end);

}  // namespace bench
