#pragma once
// The bench's end of a program's shared region: the one place on the bench's
// side that reads or writes it.
//
// Principles of operation:
// - The reader maps the region, sets it up before the program starts, and
//   counts what it has taken of each ring: records, trace words, snapshots
//   and their rows. Taking something frees its slots by publishing that
//   count, so the program may write there again.
// - What the program says is not trusted: a head further ahead than the
//   ring holds is cut to one ring's worth, and a snapshot is taken only in
//   turn and with rows the screen has; the caller decides what a program
//   that broke the channel deserves.
// - An answer is the reply, then `answered`, then the wake-up byte on the
//   socket, which goes only to a program that said it sleeps.
// - What runs per record or per answer is inline here, as the bench is
//   built without link-time optimisation.
#include <atomic>
#include <cstdint>
#include <vector>

#include "link/channel.h"

namespace benchlink {

class ChannelReader {
 public:
  // Maps the region in `memory`, sized here, and sets it up for a program
  // started with `flags`; `socket` is the bench's end of the socket pair.
  // Throws std::runtime_error with one line when it cannot.
  ChannelReader(int memory, int socket, uint32_t flags, const uint16_t biosCom[4]);
  ~ChannelReader();
  ChannelReader(const ChannelReader&) = delete;
  ChannelReader& operator=(const ChannelReader&) = delete;

  // The clock the program last published.
  int64_t clock() const { return region_->clock.load(std::memory_order_acquire); }

  // Takes the records appended since the last call.
  void takeRecords(std::vector<Record>& out);
  // How many records the program has appended that are not taken yet.
  uint64_t untakenRecords() const {
    return region_->head.load(std::memory_order_relaxed) - region_->tail.load(std::memory_order_relaxed);
  }

  // Takes the next `count` words of the trace (at most kTracedReads, which
  // the caller checks) and frees their slots.
  void takeTraceWords(uint32_t count, std::vector<TracedRead>& out) {
    for (uint32_t i = 0; i < count; ++i) out.push_back(region_->reads[readsTaken_++ % kTracedReads]);
    region_->readsTaken.store(readsTaken_, std::memory_order_release);
  }

  // Applies the next snapshot to `screen` and frees its slots, when it is
  // the one numbered `number` (the low 32 bits) and sound; false otherwise,
  // `screen` untouched.
  bool takeSnapshot(uint32_t number, platform::Screen& screen);
  // The screen as the program has drawn it so far, for a program that
  // ended without sending its last snapshot.
  const platform::Screen& liveScreen() const { return region_->screen; }

  // The reply to fill in before answer().
  Reply& reply() { return region_->reply; }
  // The program's request number `request` (counted from 1) is answered:
  // wakes it if it sleeps.
  void answer(uint64_t request);

  // Whether the program has asked something since this was last called.
  bool askedSinceLastLook() {
    const uint64_t asked = region_->asked.load(std::memory_order_acquire);
    const bool changed = asked != lastAsked_;
    lastAsked_ = asked;
    return changed;
  }
  // Whether the bench is awake and needs no wake-up byte.
  void setLooking(bool looking) { region_->looking.store(looking, std::memory_order_seq_cst); }

 private:
  Region* region_ = nullptr;
  int socket_;
  uint64_t lastAsked_ = 0;
  uint64_t readsTaken_ = 0;
  uint64_t snapshotsTaken_ = 0;
  uint64_t rowsTaken_ = 0;
};

}  // namespace benchlink
