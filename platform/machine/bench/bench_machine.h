#pragma once
// The simulated PC: every platform call becomes a step on the bench channel.
//
// Principles of operation:
// - The program's virtual clock lives here. A port access and kbhit cost 1 us,
//   delay(ms) exactly its milliseconds, console output nothing; getch waits
//   until the key has arrived.
// - Each call composes the channel's pieces: a read is answered from what
//   the bench forecast (read_forecasts.h) or else asked, and kept in the
//   history of reads, which goes to the port log's trace (read_trace.h); a
//   changed screen is sent before the clock moves (screen_snapshots.h);
//   all of it goes to the bench through the channel writer
//   (link/channel_writer.h).
// - A poll loop that keeps reading the same values is recognised, and the
//   clock jumps over whole rounds of it to just before the first forecast
//   runs out. The jump lands exactly where polling one read at a time would
//   have, so the run is the same, only faster.
// - On the plain bench (the reference the above is held to), none of that:
//   every read and key poll is asked and answered by its value alone, and
//   the clock moves by the steps themselves; the bench logs every read.
#include <cstdint>

#include "link/channel.h"
#include "link/channel_writer.h"
#include "machine/bench/read_forecasts.h"
#include "machine/bench/read_trace.h"
#include "machine/bench/screen_snapshots.h"
#include "machine/machine.h"

namespace platform {

class BenchMachine final : public Machine {
 public:
  // Takes the channel named in the environment; nullptr when there is none.
  static BenchMachine* attach();

  uint8_t inportb(uint16_t port) override;
  void outportb(uint16_t port, uint8_t value) override;
  void delay(uint16_t ms) override;
  const uint16_t* biosComTable() override;
  int readKey() override;
  bool keyWaiting() override;
  Screen& screen() override;
  void screenChanged() override { snapshots_.changed(); }

 private:
  void recordEnd(EndHow how, int status) override;

  explicit BenchMachine(const benchlink::ChannelWriter& writer);

  static constexpr uint32_t kKeyInput = benchlink::kKeyInput;
  static constexpr int kLongestRound = benchlink::kLongestRound;

  uint8_t ask(benchlink::Op op, uint32_t input);
  // Kept out of line: inlined into inportb, it made lptrecv's fast runs 17 % slower.
  [[gnu::cold, gnu::noinline]] uint8_t askPlainly(benchlink::Op op, uint32_t input);
  // Appends a record, the trace shipped before it.
  void append(benchlink::Op op, uint16_t port, uint8_t value, uint32_t arg = 0);
  void waitForBench();
  void publish();
  void publishScreen();
  void noteRead(uint32_t input, uint8_t value, bool logged);
  void jumpOverRounds();

  benchlink::ChannelWriter writer_;
  int64_t clock_;
  const bool reference_;  // the plain bench: no forecasts, poll loops, jumps or trace here
  ScreenSnapshots snapshots_;
  ReadTrace trace_;
  ReadForecasts forecasts_;
};

}  // namespace platform
