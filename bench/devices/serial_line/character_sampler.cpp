/*
 * Takes one character at a time from a level signal, reading each bit at times measured from a
 * single start edge. The loop repeats only to wait out a break or skip a false start; otherwise it
 * ends with a character, or with nothing once the signal has no further edge. The caller passes
 * each result's `next` back in to continue.
 */
#include "devices/serial_line/character_sampler.h"

namespace bench {

std::optional<SampledChar> sampleNextChar(const SamplerState& state, const LineLevels& line,
                                          const SerialFormat& format) {
  using Mode = SamplerState::Mode;
  SamplerState s = state;
  for (;;) {
    if (s.mode == Mode::AwaitingMark) {
      const Time mark = firstTimeAtLevel(line, true, s.at);
      if (mark == kNever) return std::nullopt;
      s = {Mode::Hunting, mark};
    }
    // When resynchronising, `s.at` is already the edge, and the start sample falls exactly on the
    // old stop sample, which read low.
    const Time edge = s.mode == Mode::Resynchronising ? s.at : firstTimeAtLevel(line, false, s.at);
    if (edge == kNever) return std::nullopt;
    // The middle of bit `index` of this receiver's frame.
    auto sample = [&](int index) { return line.level(edge + format.span(2 * index + 1)); };
    if (sample(0)) {
      s = {Mode::Hunting, edge + format.span(1)};
      continue;
    }
    uint8_t data = 0;
    bool allLow = true;
    for (int bit = 0; bit < format.dataBits; ++bit) {
      const bool level = sample(1 + bit);
      data |= static_cast<uint8_t>(level << bit);
      allLow = allLow && !level;
    }
    bool parityError = false;
    if (format.parity != Parity::None) {
      const bool level = sample(1 + format.dataBits);
      parityError = level != format.parityLevel(data);
      allLow = allLow && !level;
    }
    const int stopBit = format.bitsBeforeStop();
    const Time stopSample = edge + format.span(2 * stopBit + 1);
    const bool framingError = !line.level(stopSample);
    const bool isBreak = allLow && framingError;

    SampledChar got{
        {edge + format.frameTime(), data, parityError, framingError, isBreak}, edge, {Mode::Hunting, stopSample}};
    if (isBreak) {
      got.next = {Mode::AwaitingMark, stopSample};
    } else if (framingError) {
      // Steps back half a bit to where the stop bit began: with 8 data bits and no parity, from 19
      // half bits after the edge to 18.
      got.next = {Mode::Resynchronising, stopSample - format.span(1)};
    }
    return got;
  }
}

}  // namespace bench
