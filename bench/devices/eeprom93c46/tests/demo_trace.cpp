/*
 * Loads a chip with 0x8001 in cell 5 and plays a fixed list of host calls through a recorder into
 * the stream.
 */
#include "demo_trace.h"

#include "bus_recorder.h"
#include "microwire_host.h"

namespace bench::testing {

void writeDemoTrace(std::ostream& out) {
  Eeprom93C46 chip;
  EepromImage image = erasedEepromImage();
  image[5] = 0x8001;
  chip.loadImage(image);

  VcdWriter vcd(out, VcdWriter::Timescale::Microsecond);
  BusRecorder recorder(vcd, chip);
  MicrowireHost host(chip, kMillisecond, FrameStyle{.leadingPulses = 0, .clockLowAtEnd = true});
  // Without this the host would write straight to the chip and bypass the recorder.
  host.writeThrough([&recorder](Time t, uint8_t value) { recorder.write(t, value); });

  host.powerOn();
  host.ewen();
  host.read(5);
  host.write(7, 0x1235);
  host.cs(true);  // ready/busy check
  host.wait(5 * kMillisecond);
  host.cs(false);
  host.read(7);
  recorder.finish(host.now());
}

}  // namespace bench::testing
