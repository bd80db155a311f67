#pragma once
// The program's side of the shared region (channel.h): the one place in a
// program that touches it.
//
// Principles of operation:
// - Each ring this side fills (records, traced reads, snapshots and their
//   rows) is written at a count kept here. The shared count of records is
//   only written: the bench reads its cache line all the time, and loading
//   from it would wait for the line. What the bench has taken is looked at
//   only when a ring seems full, as looking takes the bench's cache line.
// - A ring line is taken for writing eight lines before it is written
//   (takeAhead), and a record or traced read is stored whole.
// - The last free slot of the records is for the Drain request that waits
//   for room; the other rings are waited on by their callers, who append
//   a Drain themselves.
// - The clock is written only when it moved, as each write waits for the
//   bench to give its line up.
// - waitForBench() publishes the clock, then asks as channel.h says: it
//   spins kSpinNs (up to kAwakeSpinNs while the bench is looking) before it
//   sleeps on the socket. The answer is in reply().
//
//   attach()             maps the channel named in the environment
//   flags(), clock(), biosCom(), screen(), reply()   what the bench gave
//   publishClock(t)      tells the bench how far the program has come
//   append(r, clock)     appends a record, draining a full ring first
//   waitForBench(t)      asks the bench and waits for its answer
//   traced(), traceHasRoom(n), trace(w)  the ring of traced reads
//   snapshotHasRoom(n), snapshot(rows, screen)       the rings of snapshots
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "console/screen.h"
#include "link/channel.h"

namespace benchlink {

// Whether the processor has PREFETCHW, which some early x86-64 ones do not.
extern const bool kPrefetchesForWrite;

// Takes a line of a ring for writing eight lines before it is written, once
// per line: the bench read it the last time round, and a store into it
// would wait until the line came back from the bench's cache.
template <class T, size_t N>
inline void takeAhead(T (&ring)[N], uint64_t slot) {
  static_assert(64 % sizeof(T) == 0, "slots fill whole cache lines");
  constexpr uint64_t kPerLine = 64 / sizeof(T);
  if (slot % kPerLine != 0) return;
  const T& ahead = ring[(slot + 8 * kPerLine) % N];
#if defined(__x86_64__)
  if (kPrefetchesForWrite) asm volatile("prefetchw %0" : : "m"(ahead));
#else
  __builtin_prefetch(&ahead, 1);
#endif
}

class ChannelWriter {
 public:
  // The channel named in the environment, which is taken out of it; nothing
  // when there is none or it is not a bench's.
  static std::optional<ChannelWriter> attach();

  uint32_t flags() const { return region_->flags; }
  int64_t clock() const { return published_; }  // the last clock published
  const uint16_t* biosCom() const { return region_->biosCom; }
  platform::Screen& screen() const { return region_->screen; }
  const Reply& reply() const { return region_->reply; }

  void publishClock(int64_t clock) {
    if (clock == published_) return;
    published_ = clock;
    region_->clock.store(clock, std::memory_order_release);
  }

  // By value: a record built field by field and loaded whole right after
  // would wait until each of its stores had reached the cache. A full ring
  // is drained first, with waitForBench(clock()); `clock` is called only then.
  template <class Clock>
  void append(Record record, Clock clock) {
    if (head_ - tail_ >= kRingRecords - 1) tail_ = region_->tail.load(std::memory_order_acquire);
    if (head_ - tail_ >= kRingRecords - 1) {
      region_->ring[head_ % kRingRecords] = {record.time, 0, 0, Op::Drain, 0};
      region_->head.store(++head_, std::memory_order_release);
      waitForBench(clock());
      tail_ = region_->tail.load(std::memory_order_acquire);
    }
    takeAhead(region_->ring, head_);
    region_->ring[head_ % kRingRecords] = record;
    region_->head.store(++head_, std::memory_order_release);
  }

  void waitForBench(int64_t clock);

  // The traced reads: words put into the ring so far.
  uint64_t traced() const { return traced_; }
  bool traceHasRoom(uint64_t count) {
    if (traced_ + count - tracedTaken_ > kTracedReads)
      tracedTaken_ = region_->readsTaken.load(std::memory_order_acquire);
    return traced_ + count - tracedTaken_ <= kTracedReads;
  }
  void trace(const TracedRead& word) {
    takeAhead(region_->reads, traced_);
    region_->reads[traced_++ % kTracedReads] = word;
  }
  // Takes back the words from number `count` on, which the bench has not
  // been told of.

  // Room for one more snapshot of `rows` rows.
  bool snapshotHasRoom(uint64_t rows) {
    if (snapshotsFull(rows)) {
      snapshotsTaken_ = region_->snapshotsTaken.load(std::memory_order_acquire);
      rowsTaken_ = region_->rowsTaken.load(std::memory_order_acquire);
    }
    return !snapshotsFull(rows);
  }
  // The screen's state and the rows `rows` (bit r-1 for row r) into the
  // slots; returns the snapshot's number, for the Screen record naming it.
  uint32_t snapshot(uint32_t rows, const platform::Screen& screen);

 private:
  ChannelWriter(Region* region, int socket);

  // Waiting for an answer spins this long before sleeping, and up to
  // kAwakeSpinNs while the bench is awake: it answers within microseconds
  // then, and a wake-up costs tens of them.
  static constexpr int64_t kSpinNs = 20'000;
  static constexpr int64_t kAwakeSpinNs = 1'000'000;

  bool snapshotsFull(uint64_t rows) const {
    return snapshots_ - snapshotsTaken_ >= kSnapshots || snapshotRows_ + rows - rowsTaken_ > kSnapshotRows;
  }

  Region* region_;
  int socket_;
  int64_t published_;
  uint64_t head_;                                // records appended
  uint64_t tail_ = 0;                            // records the bench had taken when last looked at
  uint64_t traced_ = 0, tracedTaken_ = 0;        // traced reads put, and taken
  uint64_t snapshots_ = 0, snapshotsTaken_ = 0;  // snapshots sent, and taken
  uint64_t snapshotRows_ = 0, rowsTaken_ = 0;    // and their rows
};

}  // namespace benchlink
