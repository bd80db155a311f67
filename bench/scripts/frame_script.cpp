/*
 * Turns a frame script into a waveform in a single pass. Each token either moves the current time,
 * changes the clock timing or appends cycles, and frames and raw bits both end up in cycle(),
 * which alone writes runs and bits. Timing settings stay in force until changed, so the order of
 * tokens matters. The first token that does not fit throws, and no partial waveform is returned.
 */
#include "scripts/frame_script.h"

#include <bit>
#include <optional>
#include <string>

#include "scripts/decimal_time.h"
#include "scripts/script_error.h"
#include "scripts/token_values.h"
#include "scripts/tokenizer.h"

namespace bench {
namespace {

enum class Fault { None, BadStart, BadParity, BadStop };

std::optional<Fault> faultNamed(std::string_view kind) {
  if (kind == "badstart") return Fault::BadStart;
  if (kind == "badparity") return Fault::BadParity;
  if (kind == "badstop") return Fault::BadStop;
  return std::nullopt;
}

std::optional<Time> unitNamed(std::string_view unit) {
  if (unit == "ns") return kNanosecond;
  if (unit == "us") return kMicrosecond;
  if (unit == "ms") return kMillisecond;
  if (unit == "s") return kSecond;
  return std::nullopt;
}

class FrameScriptParser {
 public:
  explicit FrameScriptParser(std::string_view fileName) : fileName_(fileName) {}

  FrameWaveform run(std::string_view text) {
    forEachToken(text, fileName_, [this](const Token& token) {
      if (token.quoted) fail(token, "a frame script has no strings");
      step(token);
    });
    // The waveform is moved out, so a parser serves one script only.
    return std::move(wave_);
  }

 private:
  void step(const Token& token) {
    std::string_view word = token.text;
    size_t colon = word.find(':');
    size_t equals = word.find('=');
    if (word.starts_with('@')) {
      Time at = atTime(token, fileName_);
      // A time equal to the current one passes and adds no idle time.
      if (at < now_) fail(token, "earlier than where the script already is");
      now_ = at;
    } else if (colon != std::string_view::npos) {
      prefixed(token, word.substr(0, colon), word.substr(colon + 1));
    } else if (equals != std::string_view::npos) {
      setting(token, word.substr(0, equals), word.substr(equals + 1));
    } else if (std::optional<uint8_t> byte = hexByte(word)) {
      frame(token, *byte, Fault::None);
    } else {
      fail(token, "not a byte of two hex digits, bits:, a fault:, high=, low=, pause= or @time");
    }
  }

  void prefixed(const Token& token, std::string_view kind, std::string_view rest) {
    if (kind == "bits") {
      if (rest.empty() || rest.find_first_not_of("01") != std::string_view::npos)
        fail(token, "bits: takes a row of 0s and 1s");
      // Raw cycles go straight to cycle() and are not entered in the list of frames.
      for (char bit : rest) cycle(token, bit == '1');
      return;
    }
    std::optional<Fault> fault = faultNamed(kind);
    if (!fault) fail(token, "unknown prefix, not bits:, badstart:, badparity: or badstop:");
    std::optional<uint8_t> byte = hexByte(rest);
    if (!byte) fail(token, "a byte is exactly two hex digits");
    frame(token, *byte, *fault);
  }

  void setting(const Token& token, std::string_view name, std::string_view value) {
    Time* clockTime = name == "high" ? &high_ : name == "low" ? &low_ : nullptr;
    if (!clockTime && name != "pause") fail(token, "unknown setting, not high=, low= or pause=");
    Time d = duration(token, value);
    if (clockTime) {
      *clockTime = d;
    } else {
      // A pause adds no cycle. It only moves now_ past wave_.end, which makes the next cycle begin
      // a new run.
      now_ = later(token, now_, d);
    }
  }

  Time duration(const Token& token, std::string_view text) {
    // Tested first, because a minus sign would otherwise be taken for the start of the unit and
    // reported as a missing one.
    if (text.starts_with('-')) fail(token, "a duration must be more than zero");
    // The unit starts at the first character that is neither digit nor point: "1.5ms" splits into
    // "1.5" and "ms". For "ms" alone the number is empty, which parseDecimalTime() refuses.
    size_t unitStart = text.find_first_not_of("0123456789.");
    std::optional<Time> unit = unitStart == std::string_view::npos ? std::nullopt : unitNamed(text.substr(unitStart));
    if (!unit) fail(token, "a duration needs a unit: ns, us, ms or s");
    DecimalTime d = parseDecimalTime(text.substr(0, unitStart), *unit);
    if (!d.problem.empty()) fail(token, std::string("duration is ") + std::string(d.problem));
    if (d.value == 0) fail(token, "a duration must be more than zero");
    return d.value;
  }

  void frame(const Token& token, uint8_t byte, Fault fault) {
    // Taken before any cycle is added, so it is the index of the frame's start bit.
    size_t first = wave_.bits.size();
    std::vector<FrameRun>& frames = wave_.frames;
    // A frame joins the last run of frames only if no raw cycles came between. After two frames
    // from cycle 0 the next starts at 0 + 2 * 11 = 22 and joins; after two more raw bits it starts
    // at 24 and opens a new run. Idle time does not split a run here.
    if (frames.empty() || frames.back().firstCycle + frames.back().frames * kFrameCycles != first)
      frames.push_back({first, 0});
    ++frames.back().frames;
    if (fault != Fault::None) wave_.faultyFrames.push_back(first);
    bool evenOnes = std::popcount(byte) % 2 == 0;
    cycle(token, fault == Fault::BadStart);
    for (int i = 0; i < 8; ++i) cycle(token, (byte >> i) & 1);
    // The parity bit is 1 when the byte has an even number of 1s, and a parity fault flips it.
    // 0xa5 has four 1s, so the good bit is 1, making five, and the bad one is 0.
    cycle(token, evenOnes != (fault == Fault::BadParity));
    cycle(token, fault != Fault::BadStop);
  }

  // A cycle that follows the last one without idle time and with its timing
  // joins its run; any other begins a run of its own.
  void cycle(const Token& token, bool bit) {
    std::vector<CycleRun>& runs = wave_.runs;
    if (runs.empty() || now_ != wave_.end || runs.back().low != low_ || runs.back().high != high_)
      runs.push_back({now_, low_, high_, wave_.bits.size()});
    // Pushed after the run is opened, since firstBit must be the index of this very bit.
    wave_.bits.push_back(bit);
    // With the starting times a cycle takes 50 + 50 = 100 us, so a frame of eleven takes 1.1 ms.
    now_ = later(token, later(token, now_, low_), high_);
    wave_.end = now_;
  }

  // Sums that overflow or land on kNever are refused, so that value never appears as a time in the
  // waveform.
  Time later(const Token& token, Time t, Time d) const {
    Time sum;
    if (__builtin_add_overflow(t, d, &sum) || sum == kNever) fail(token, "goes past the last virtual time");
    return sum;
  }

  [[noreturn]] void fail(const Token& token, std::string_view problem) const {
    throw ScriptError(fileName_, token.line, token.text, problem);
  }

  std::string_view fileName_;
  Time high_ = 50 * kMicrosecond;
  Time low_ = 50 * kMicrosecond;
  Time now_ = 0;  // where the script is: the end of the last cycle or idle time
  FrameWaveform wave_;
};

}  // namespace

FrameWaveform parseFrameScript(std::string_view text, std::string_view fileName) {
  return FrameScriptParser(fileName).run(text);
}

}  // namespace bench
